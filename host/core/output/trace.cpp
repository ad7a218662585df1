/*
 * Records telemetry rows for each vessel field and turns them into CSV text. Sample, KeyDown,
 * Event and Failure each set the present time, find a field's channel through ChannelsOf and
 * ChannelOf (NewChannel makes it on first use), and pass the value to Numbers or Text, which skip
 * it when it would be written the same as the channel's last row. Otherwise NumbersChanged or
 * TextChanged append a Row through AddRow. A row only points into the shared times, numbers and
 * texts stores, and Csv formats all rows in one pass.
 */
#include "trace.h"

#include "flight_model.h"
#include "world.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace varn {

namespace {

// Radians per degree: dividing a record's angle by it gives degrees, so π/2 becomes 90.
const double kDegree = M_PI / 180.0;

// How each kind of field is named in the rows: prefix, then the index where there is one, then suffix.
struct FieldName {
  const char* prefix;
  bool indexed;
  const char* suffix;
};
// Indexed by Field, so its order must match the enum's: MeshOffset with index 2 is named
// "mesh2.offset".
const FieldName kFieldNames[] = {
    {"landed", false, ""},      {"lon", false, ""},        {"lat", false, ""},       {"heading", false, ""},
    {"altitude", false, ""},    {"anim", true, ""},        {"mesh", true, ".offset"}, {"mesh", true, ".visibility"},
    {"attach", true, ""},       {"light", true, ""},       {"beacon", true, ""},      {"propellant", true, ""},
    {"thruster", true, ""},     {"hud", true, ""},         {"keydown", false, ""},    {"airspeed", false, ""},
    {"mass", false, ""},        {"vrot", false, ""},       {"event", false, ""},      {"failure", false, ""},
};

// Writes a CSV field: as it is, or in double quotes with its quotes doubled where it holds a
// comma, a quote or a line break. Needs room for twice the length and two; returns the end.
char* WriteCsvField(char* out, const char* text, size_t length) {
  // A first pass decides whether any character forces quoting, and stops at the first such
  // character.
  bool plain = true;
  for (size_t i = 0; i < length && plain; ++i)
    plain = text[i] != ',' && text[i] != '"' && text[i] != '\r' && text[i] != '\n';
  if (plain) {
    std::memcpy(out, text, length);
    return out + length;
  }
  *out++ = '"';
  // Each quote is written twice, so a"b becomes "a""b" inside the outer quotes; at worst every
  // character doubles, hence the room of twice the length plus two.
  for (size_t i = 0; i < length; ++i) {
    if (text[i] == '"') *out++ = '"';
    *out++ = text[i];
  }
  *out++ = '"';
  return out;
}

}  // namespace

// With a zero or negative interval, Sample never advances nextSample, so every call with a time at
// or past zero samples.
TraceRecorder::TraceRecorder(double interval) : interval(interval) {
  // Room for a long run's rows from the start: pages not used are never touched.
  rows.reserve(1 << 16);
  times.reserve(1 << 15);
  numbers.reserve(1 << 16);
  texts.reserve(1 << 16);
}

// Caches, per world slot, the record's generation and a pointer into byName, so the lookup by name
// runs only when a slot is new or holds another generation; std::map entries keep their addresses
// as others are added, which the cached pointer relies on.
inline TraceRecorder::VesselChannels& TraceRecorder::ChannelsOf(const VesselRecord& record) {
  if (bySlot.size() <= record.slot) bySlot.resize(record.slot + 1, {0, nullptr});
  auto& cached = bySlot[record.slot];
  if (!cached.second || cached.first != record.generation) cached = {record.generation, &byName[record.name]};
  return *cached.second;
}

// Grows the vessel's id list with kNone up to the index, then stores the new channel's position in
// channels as its id.
std::uint32_t TraceRecorder::NewChannel(VesselChannels& vessel, const std::string& vesselName, Field field,
                                        size_t index, int count, int decimals) {
  std::vector<std::uint32_t>& ids = vessel.ids[field];
  if (ids.size() <= index) ids.resize(index + 1, kNone);
  const FieldName& name = kFieldNames[field];
  Channel channel;
  // These field kinds hold texts; every other kind holds numbers.
  channel.text = field == Landed || field == Attach || field == Light || field == Beacon || field == Hud ||
                 field == KeyDownField || field == EventField || field == FailureField;
  channel.numbers = NumberChannel(count, decimals);
  // Sized for WriteCsvField's worst case, then shrunk to what it wrote: the name a,b becomes
  // "a,b", 5 characters in room for 8.
  channel.rowStart.resize(2 * vesselName.size() + 2);
  channel.rowStart.resize(static_cast<size_t>(WriteCsvField(&channel.rowStart[0], vesselName.data(),
                                                            vesselName.size()) - channel.rowStart.data()));
  // Field name and trailing comma: vessel Ship with MeshOffset index 2 gives "Ship,mesh2.offset,".
  channel.rowStart += ',' + std::string(name.prefix) + (name.indexed ? std::to_string(index) : "") + name.suffix + ',';
  ids[index] = static_cast<std::uint32_t>(channels.size());
  channels.push_back(std::move(channel));
  return ids[index];
}

inline void TraceRecorder::AddRow(std::uint32_t channel, std::uint32_t valueStart, std::uint32_t valueLength) {
  // A time entry is added only when the time differs from the last one, so all rows of one sample
  // share one entry and Csv formats it once.
  if (times.empty() || times.back() != time) times.push_back(time);
  rows.push_back(Row{static_cast<std::uint32_t>(times.size() - 1), channel, valueStart, valueLength});
}

inline void TraceRecorder::Numbers(VesselChannels& vessel, const VesselRecord& record, Field field, size_t index,
                                   const double* raw, int count, int decimals) {
  const std::uint32_t id = ChannelOf(vessel, record.name, field, index, count, decimals);
  // The bitwise check is inline and cheap; only values that moved at all reach NumbersChanged,
  // which compares them as they would be written.
  if (!channels[id].numbers.Unchanged(raw)) NumbersChanged(id, raw);
}

void TraceRecorder::NumbersChanged(std::uint32_t id, const double* raw) {
  NumberChannel& channel = channels[id].numbers;
  // Changed returns false when the written text would stay the same, and then there is no row.
  if (!channel.Changed(raw)) return;
  // valueLength is 1 when the row keeps units of the last decimal and 0 when it keeps raw values;
  // Csv passes this on to Write.
  AddRow(id, static_cast<std::uint32_t>(numbers.size()), channel.RowInUnits());
  const double* kept = channel.RowNumbers();
  for (int i = 0; i < channel.Count(); ++i) numbers.push_back(kept[i]);
}

inline void TraceRecorder::Text(VesselChannels& vessel, const VesselRecord& record, Field field, size_t index,
                                const char* text) {
  const std::uint32_t id = ChannelOf(vessel, record.name, field, index);
  // Texts are short: compared in place with the last row's, up to the end of either.
  if (const std::uint32_t lastRow = channels[id].lastRow; lastRow != kNone) {
    const Row& last = rows[lastRow];
    const char* lastText = texts.data() + last.valueStart;
    size_t same = 0;
    while (same < last.valueLength && text[same] == lastText[same]) ++same;
    // The text is the same only when all of the last text matched and the new one ends right
    // there: last "on", new "ons" matches two characters but gives a row. A channel without a last
    // row always gets one.
    if (same == last.valueLength && text[same] == '\0') return;
  }
  TextChanged(id, text);
}

void TraceRecorder::TextChanged(std::uint32_t id, const char* text) {
  const size_t length = std::strlen(text);
  // The row's index is rows.size() before AddRow appends it. Event and Failure call this directly,
  // so each of their calls gives a row.
  channels[id].lastRow = static_cast<std::uint32_t>(rows.size());
  AddRow(id, static_cast<std::uint32_t>(texts.size()), static_cast<std::uint32_t>(length));
  texts.append(text, length);
}

void TraceRecorder::Sample(World& world, bool force) {
  // The 1e-9 tolerance lets a time that falls a hair short of the due time through floating-point
  // sums still sample.
  if (!force && world.simTime + 1e-9 < nextSample) return;
  time = world.simTime;
  while (nextSample <= time + 1e-9 && interval > 0) nextSample += interval;
  // Vessels are visited in world.order, so the rows of a sample follow that order.
  for (std::uint32_t slot : world.order) {
    const VesselRecord& r = *world.slots[slot].record;
    VesselChannels& v = ChannelsOf(r);
    Text(v, r, Landed, 0, r.landed ? "1" : "0");
    const double lon = r.lon / kDegree, lat = r.lat / kDegree, heading = r.heading / kDegree;
    Numbers(v, r, Lon, 0, &lon, 1, 9);
    Numbers(v, r, Lat, 0, &lat, 1, 9);
    Numbers(v, r, Heading, 0, &heading, 1, 6);
    Numbers(v, r, Altitude, 0, &r.altitude, 1, 4);
    const double airspeed = length(r.rvel), mass = VesselMass(r);
    const VECTOR3 vrot = r.vrot / kDegree;
    Numbers(v, r, Airspeed, 0, &airspeed, 1, 3);
    Numbers(v, r, Mass, 0, &mass, 1, 3);
    Numbers(v, r, Vrot, 0, vrot.data, 3, 4);
    // Indexed fields get one channel per index; an index first seen in a later sample gets its
    // channel then.
    for (size_t k = 0; k < r.animations.size(); ++k) Numbers(v, r, Anim, k, &r.animations[k].state, 1, 6);
    for (size_t k = 0; k < r.meshes.size(); ++k) {
      Numbers(v, r, MeshOffset, k, r.meshes[k].offset.data, 3, 4);
      const double visibility = r.meshes[k].visibility;
      Numbers(v, r, MeshVisibility, k, &visibility, 1, 0);
    }
    for (size_t k = 0; k < r.attachments.size(); ++k) {
      const VesselRecord* other = world.Vessel(r.attachments[k].other);
      // An attachment whose other vessel world.Vessel does not give is written "-".
      Text(v, r, Attach, k, other ? other->name.c_str() : "-");
    }
    for (size_t k = 0; k < r.lights.size(); ++k) Text(v, r, Light, k, r.lights[k]->IsActive() ? "on" : "off");
    for (size_t k = 0; k < r.beacons.size(); ++k) Text(v, r, Beacon, k, r.beacons[k]->active ? "on" : "off");
    for (size_t k = 0; k < r.propellants.size(); ++k) Numbers(v, r, Propellant, k, &r.propellants[k].mass, 1, 3);
    for (size_t k = 0; k < r.thrusters.size(); ++k) Numbers(v, r, Thruster, k, &r.thrusters[k].level, 1, 6);
    for (size_t k = 0; k < r.hudCount; ++k) Text(v, r, Hud, k, r.hud[k].text);
  }
}

// Sets the time itself because it runs between samples; a key-down with the same text as the
// vessel's last key-down row gives no row.
void TraceRecorder::KeyDown(const World& world, const VesselRecord& target, DWORD key, bool consumed) {
  time = world.simTime;
  char text[48];
  // Key 78, consumed, gives "78 consumed".
  std::snprintf(text, sizeof text, "%lu %s", static_cast<unsigned long>(key), consumed ? "consumed" : "passed");
  Text(ChannelsOf(target), target, KeyDownField, 0, text);
}

void TraceRecorder::Event(const World& world, const std::string& vessel, const char* event) {
  time = world.simTime;
  // Finds the vessel's channels by name instead of by slot, so only the name is needed.
  TextChanged(ChannelOf(byName[vessel], vessel, EventField, 0), event);  // every event is a row
}

void TraceRecorder::Failure(const World& world, const HostError& error) {
  time = world.simTime;
  // Errors that name no vessel go to a channel under the name "-".
  const std::string vessel = error.vessel.empty() ? "-" : error.vessel;
  TextChanged(ChannelOf(byName[vessel], vessel, FailureField, 0), error.message.c_str());
}

std::string TraceRecorder::Csv() const {
  // Rows are written into a buffer that goes to the text in large pieces: the text is written
  // once, never zero-filled first, and what it reserves beyond its end is never touched.
  std::string out = "time,vessel,field,value\n";
  // About 64 characters per row, plus room for every text quoted at its longest.
  out.reserve(out.size() + rows.size() * 64 + 2 * texts.size());
  std::vector<char> buffer(1 << 16);
  size_t used = 0;
  char time[kFixedRoom + 1];  // rows of one sample share their time
  size_t timeLength = 0;
  std::uint32_t timeIndex = kNone;
  for (const Row& row : rows) {
    // A time is formatted only when the row's time index changes: 4 decimals and a comma, as in
    // "12.5000,".
    if (row.time != timeIndex) {
      timeIndex = row.time;
      timeLength = WriteFixed(time, times[row.time], 4);
      time[timeLength++] = ',';
    }
    const Channel& channel = channels[row.channel];
    const size_t valueRoom =
        channel.text ? 2 * row.valueLength + 2 : channel.numbers.Count() * (kFixedRoom + 1);
    // The longest this row can be: its time, rowStart, its value at its longest (a text doubled
    // plus two quotes, or each number's kFixedRoom plus a separator) and the newline.
    const size_t most = timeLength + channel.rowStart.size() + valueRoom + 1;
    // When the row might not fit, the buffer goes to out first; a row longer than the whole buffer
    // makes it grow.
    if (used + most > buffer.size()) {
      out.append(buffer.data(), used);
      used = 0;
      if (most > buffer.size()) buffer.resize(most);
    }
    char* at = buffer.data() + used;
    std::memcpy(at, time, timeLength);
    at += timeLength;
    std::memcpy(at, channel.rowStart.data(), channel.rowStart.size());
    at += channel.rowStart.size();
    // Texts are quoted where needed; numbers are written from units or raw values as the row's
    // valueLength says.
    if (channel.text) at = WriteCsvField(at, texts.data() + row.valueStart, row.valueLength);
    else at += channel.numbers.Write(at, numbers.data() + row.valueStart, row.valueLength != 0);
    *at++ = '\n';
    used = static_cast<size_t>(at - buffer.data());
  }
  // The rows still in the buffer.
  out.append(buffer.data(), used);
  return out;
}

}  // namespace varn
