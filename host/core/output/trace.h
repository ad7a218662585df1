// Telemetry of a run: after every sample, one row "time,vessel,field,value" for each field of each
// vessel whose written value changed since that field's last row.
//
// Sampling is cheap so that tracing a run costs little: each field has a channel found by index,
// not by name; a field whose raw value is bit for bit the last one is skipped at once, and a
// changed number is compared with the last row in units of its last decimal, not as text. A row
// keeps its numbers (as those units where the rounding is clear), not text; all rows are
// formatted as CSV in one pass, only when asked for, at the end of the run.
#pragma once

#include "trace_numbers.h"
#include "vessel_record.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace varn {

class World;
struct HostError;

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
  // What failed the run, as its last row: field "failure", the vessel it names ("-" for none),
  // the message as the value, at the time the run stopped.
  void Failure(const World& world, const HostError& error);

  // The rows so far as CSV text with its header line; names and texts with a comma, a quote or a
  // line break are quoted as CSV quotes them.
  std::string Csv() const;

 private:
  enum Field { Landed, Lon, Lat, Heading, Altitude, Anim, MeshOffset, MeshVisibility, Attach, Light, Beacon,
               Propellant, Thruster, Hud, KeyDownField, Airspeed, Mass, Vrot, EventField, FailureField, kFieldCount };
  struct Channel {
    std::string rowStart;  // "vessel,field," as the rows write it
    bool text = false;     // values are texts, which may need quoting; numbers never do
    NumberChannel numbers{1, 0};
    std::uint32_t lastRow = kNone;  // texts: the channel's last row
  };
  struct Row {
    std::uint32_t time;        // in times
    std::uint32_t channel;
    std::uint32_t valueStart;   // numbers: in numbers; texts: in texts
    std::uint32_t valueLength;  // texts: the length; numbers: 1 if kept in units of the last decimal, 0 if raw
  };
  struct VesselChannels {
    std::vector<std::uint32_t> ids[kFieldCount];  // per field kind, by index
  };
  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

  VesselChannels& ChannelsOf(const VesselRecord& record);
  // The channel of a field, made on first use (numbers: `count` of them with `decimals`).
  std::uint32_t ChannelOf(VesselChannels& vessel, const std::string& vesselName, Field field, size_t index,
                          int count = 1, int decimals = 0) {
    const std::vector<std::uint32_t>& ids = vessel.ids[field];
    if (index < ids.size() && ids[index] != kNone) return ids[index];
    return NewChannel(vessel, vesselName, field, index, count, decimals);
  }
  std::uint32_t NewChannel(VesselChannels& vessel, const std::string& vesselName, Field field, size_t index,
                           int count, int decimals);
  void Numbers(VesselChannels& vessel, const VesselRecord& record, Field field, size_t index, const double* raw,
               int count, int decimals);
  void NumbersChanged(std::uint32_t id, const double* raw);
  void Text(VesselChannels& vessel, const VesselRecord& record, Field field, size_t index, const char* text);
  void TextChanged(std::uint32_t id, const char* text);  // adds a row
  // Adds a row at the present time; its value is at valueStart in numbers or texts.
  void AddRow(std::uint32_t channel, std::uint32_t valueStart, std::uint32_t valueLength);

  double interval, nextSample = 0, time = 0;
  std::vector<Channel> channels;
  std::vector<Row> rows;
  std::vector<double> times;    // the distinct times of the rows, in order
  std::vector<double> numbers;  // the numbers of the rows
  std::string texts;            // the texts of the rows
  std::map<std::string, VesselChannels> byName;
  std::vector<std::pair<std::uint32_t, VesselChannels*>> bySlot;  // generation and channels, per slot
};

}  // namespace varn
