// Telemetry of a run: after every sample, one row "time,vessel,field,value" for each field of each
// vessel whose written value changed since that field's last row.
//
// Sampling is cheap so that tracing a run costs little: each field has a channel found by index,
// not by name (the helpers are inline, so that no call goes through the library's symbol
// table); a field whose raw value is bit for bit the last one is skipped without formatting;
// a changed value is formatted once into one growing text, and the rows are turned into CSV only
// when asked for, at the end of the run.
#pragma once

#include "vessel_record.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace varn {

class World;

class TraceRecorder {
 public:
  // Samples every `interval` simulated seconds; 0 samples after every frame.
  explicit TraceRecorder(double interval);

  // The fields of every vessel, if a sample is due at the world's present time (always if forced).
  void Sample(World& world, bool force = false);
  // A key-down delivered to a vessel, at the moment it is delivered.
  void KeyDown(const World& world, const VesselRecord& target, DWORD key, bool consumed);
  // A vessel created, refused or deleted during the run, at the moment it happens.
  void Event(const World& world, const std::string& vessel, const char* event);

  // The rows so far as CSV text with its header line; names and texts with a comma, a quote or a
  // line break are quoted as CSV quotes them.
  std::string Csv() const;

 private:
  enum Field { Landed, Lon, Lat, Heading, Altitude, Anim, MeshOffset, MeshVisibility, Attach, Light, Beacon,
               Propellant, Thruster, Hud, KeyDownField, Airspeed, Mass, Vrot, EventField, kFieldCount };
  struct Channel {
    std::string rowStart;         // "vessel,field," as the rows write it
    bool text = false;            // values are texts, which may need quoting; numbers never do
    double raw[3] = {0, 0, 0};    // numbers: the raw value last sampled
    double units[3] = {0, 0, 0};  // and its number of units of the last written decimal; nan if unclear
    std::uint32_t lastRow = kNone;
  };
  struct Row {
    double time;
    std::uint32_t channel;
    std::uint32_t valueStart, valueLength;  // in values
  };
  struct VesselChannels {
    std::vector<std::uint32_t> ids[kFieldCount];  // per field kind, by index
  };
  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

  VesselChannels& ChannelsOf(const VesselRecord& record);
  std::uint32_t ChannelOf(VesselChannels& vessel, const std::string& name, Field field, size_t index);
  void Numbers(VesselChannels& vessel, const VesselRecord& record, Field field, size_t index, const double* raw,
               int count, int decimals);
  void Text(VesselChannels& vessel, const VesselRecord& record, Field field, size_t index, const char* text);
  // Adds a row unless the value is the channel's last (or always, for events).
  void Append(std::uint32_t id, const char* text, size_t length, bool always = false);

  double interval, nextSample = 0, time = 0;
  std::vector<Channel> channels;
  std::vector<Row> rows;
  std::string values;
  std::map<std::string, VesselChannels> byName;
  std::vector<std::pair<std::uint32_t, VesselChannels*>> bySlot;  // generation and channels, per slot
};

}  // namespace varn
