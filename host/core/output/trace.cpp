#include "trace.h"

#include "flight_model.h"
#include "world.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace varn {

namespace {

const double kDegree = M_PI / 180.0;
const size_t kNumberRoom = 330;  // "-", 309 digits, ".", 9 decimals and the end
const double kPowersOfTen[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};

// How each kind of field is named in the rows: prefix, then the index where there is one, then suffix.
struct FieldName {
  const char* prefix;
  bool indexed;
  const char* suffix;
};
const FieldName kFieldNames[] = {
    {"landed", false, ""},      {"lon", false, ""},        {"lat", false, ""},       {"heading", false, ""},
    {"altitude", false, ""},    {"anim", true, ""},        {"mesh", true, ".offset"}, {"mesh", true, ".visibility"},
    {"attach", true, ""},       {"light", true, ""},       {"beacon", true, ""},      {"propellant", true, ""},
    {"thruster", true, ""},     {"hud", true, ""},         {"keydown", false, ""},    {"airspeed", false, ""},
    {"mass", false, ""},        {"vrot", false, ""},       {"event", false, ""},
};

// The value in units of its last written decimal (an integer), as printf's "%.Nf" rounds it, or
// kNegativeZero where it rounds to "-0.00..."; false where the rounding could go either way or
// the value is too large: there only printf itself tells.
const double kNegativeZero = -0.5;
bool RoundedUnits(double value, int decimals, double& units) {
  const double scaled = value * kPowersOfTen[decimals];
  const double whole = std::floor(scaled), fraction = scaled - whole;
  units = fraction < 0.5 ? whole : whole + 1;
  if (units == 0 && scaled < 0) units = kNegativeZero;
  // The product is within a few units of its last binary place of the exact one.
  return std::fabs(scaled) < 1e15 && std::fabs(fraction - 0.5) > 1e-9 + std::fabs(scaled) * 1e-15;
}

// Writes the value with `decimals` decimals as printf's "%.Nf" does (an exact zero of either
// sign as 0); returns the length. Needs room for kNumberRoom characters, enough for any double.
size_t WriteNumber(char* out, double value, int decimals) {
  double units = 0;
  if (value == 0) value = 0;
  if (!RoundedUnits(value, decimals, units))
    return static_cast<size_t>(std::snprintf(out, kNumberRoom, "%.*f", decimals, value));
  long long magnitude = static_cast<long long>(std::fabs(units == kNegativeZero ? 0 : units));
  char digits[24];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude || n <= decimals);
  size_t length = 0;
  if (units < 0) out[length++] = '-';
  for (int i = n - 1; i >= 0; --i) {
    out[length++] = digits[i];
    if (i == decimals && decimals > 0) out[length++] = '.';
  }
  return length;
}

// Whether two short lists of numbers are the same bit for bit.
bool SameBits(const double* a, const double* b, int count) {
  for (int i = 0; i < count; ++i) {
    std::uint64_t x, y;
    std::memcpy(&x, a + i, sizeof x);
    std::memcpy(&y, b + i, sizeof y);
    if (x != y) return false;
  }
  return true;
}

// Writes a CSV field: as it is, or in double quotes with its quotes doubled where it holds a
// comma, a quote or a line break. Needs room for twice the length and two; returns the end.
char* WriteCsvField(char* out, const char* text, size_t length) {
  bool plain = true;
  for (size_t i = 0; i < length && plain; ++i)
    plain = text[i] != ',' && text[i] != '"' && text[i] != '\r' && text[i] != '\n';
  if (plain) {
    std::memcpy(out, text, length);
    return out + length;
  }
  *out++ = '"';
  for (size_t i = 0; i < length; ++i) {
    if (text[i] == '"') *out++ = '"';
    *out++ = text[i];
  }
  *out++ = '"';
  return out;
}

}  // namespace

TraceRecorder::TraceRecorder(double interval) : interval(interval) {
  // Room for a long run's rows from the start: pages not used are never touched.
  rows.reserve(1 << 16);
  values.reserve(1 << 20);
}

inline TraceRecorder::VesselChannels& TraceRecorder::ChannelsOf(const VesselRecord& record) {
  if (bySlot.size() <= record.slot) bySlot.resize(record.slot + 1, {0, nullptr});
  auto& cached = bySlot[record.slot];
  if (!cached.second || cached.first != record.generation) cached = {record.generation, &byName[record.name]};
  return *cached.second;
}

inline std::uint32_t TraceRecorder::ChannelOf(VesselChannels& vessel, const std::string& vesselName, Field field,
                                              size_t index) {
  std::vector<std::uint32_t>& ids = vessel.ids[field];
  if (ids.size() <= index) ids.resize(index + 1, kNone);
  if (ids[index] == kNone) {
    const FieldName& name = kFieldNames[field];
    Channel channel;
    channel.text = field == Landed || field == Attach || field == Light || field == Beacon || field == Hud ||
                   field == KeyDownField || field == EventField;
    channel.rowStart.resize(2 * vesselName.size() + 2);
    channel.rowStart.resize(
        static_cast<size_t>(WriteCsvField(&channel.rowStart[0], vesselName.data(), vesselName.size()) -
                            channel.rowStart.data()));
    channel.rowStart += ',' + std::string(name.prefix) + (name.indexed ? std::to_string(index) : "") + name.suffix + ',';
    ids[index] = static_cast<std::uint32_t>(channels.size());
    channels.push_back(std::move(channel));
  }
  return ids[index];
}

inline void TraceRecorder::Append(std::uint32_t id, const char* text, size_t length, bool always) {
  Channel& channel = channels[id];
  if (channel.lastRow != kNone && !always) {
    const Row& last = rows[channel.lastRow];
    if (last.valueLength == length && std::memcmp(values.data() + last.valueStart, text, length) == 0) return;
  }
  channel.lastRow = static_cast<std::uint32_t>(rows.size());
  rows.push_back(Row{time, id, static_cast<std::uint32_t>(values.size()), static_cast<std::uint32_t>(length)});
  values.append(text, length);
}

inline void TraceRecorder::Numbers(VesselChannels& vessel, const VesselRecord& record, Field field, size_t index,
                            const double* raw, int count, int decimals) {
  const std::uint32_t id = ChannelOf(vessel, record.name, field, index);
  Channel& channel = channels[id];
  if (channel.lastRow != kNone && SameBits(channel.raw, raw, count)) return;
  std::memcpy(channel.raw, raw, sizeof(double) * count);
  // Most changes do not reach the written decimals: the value is the same number of units of
  // the last decimal as before.
  bool sameUnits = channel.lastRow != kNone;
  for (int i = 0; i < count; ++i) {
    double units = std::nan("");
    sameUnits = RoundedUnits(raw[i], decimals, units) && sameUnits && units == channel.units[i];
    channel.units[i] = units;
  }
  if (sameUnits) return;
  char text[3 * kNumberRoom];
  size_t length = 0;
  for (int i = 0; i < count; ++i) {
    if (i) text[length++] = ' ';
    length += WriteNumber(text + length, raw[i], decimals);
  }
  Append(id, text, length);
}

inline void TraceRecorder::Text(VesselChannels& vessel, const VesselRecord& record, Field field, size_t index,
                         const char* text) {
  Append(ChannelOf(vessel, record.name, field, index), text, std::strlen(text));
}

void TraceRecorder::Sample(World& world, bool force) {
  if (!force && world.simTime + 1e-9 < nextSample) return;
  time = world.simTime;
  while (nextSample <= time + 1e-9 && interval > 0) nextSample += interval;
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
    for (size_t k = 0; k < r.animations.size(); ++k) Numbers(v, r, Anim, k, &r.animations[k].state, 1, 6);
    for (size_t k = 0; k < r.meshes.size(); ++k) {
      Numbers(v, r, MeshOffset, k, r.meshes[k].offset.data, 3, 4);
      const double visibility = r.meshes[k].visibility;
      Numbers(v, r, MeshVisibility, k, &visibility, 1, 0);
    }
    for (size_t k = 0; k < r.attachments.size(); ++k) {
      const VesselRecord* other = world.Vessel(r.attachments[k].other);
      Text(v, r, Attach, k, other ? other->name.c_str() : "-");
    }
    for (size_t k = 0; k < r.lights.size(); ++k) Text(v, r, Light, k, r.lights[k]->IsActive() ? "on" : "off");
    for (size_t k = 0; k < r.beacons.size(); ++k) Text(v, r, Beacon, k, r.beacons[k]->active ? "on" : "off");
    for (size_t k = 0; k < r.propellants.size(); ++k) Numbers(v, r, Propellant, k, &r.propellants[k].mass, 1, 3);
    for (size_t k = 0; k < r.thrusters.size(); ++k) Numbers(v, r, Thruster, k, &r.thrusters[k].level, 1, 6);
    for (size_t k = 0; k < r.hudCount; ++k) Text(v, r, Hud, k, r.hud[k].text);
  }
}

void TraceRecorder::KeyDown(const World& world, const VesselRecord& target, DWORD key, bool consumed) {
  time = world.simTime;
  char text[48];
  std::snprintf(text, sizeof text, "%lu %s", static_cast<unsigned long>(key), consumed ? "consumed" : "passed");
  Text(ChannelsOf(target), target, KeyDownField, 0, text);
}

void TraceRecorder::Event(const World& world, const std::string& vessel, const char* event) {
  time = world.simTime;
  Append(ChannelOf(byName[vessel], vessel, EventField, 0), event, std::strlen(event), true);
}

std::string TraceRecorder::Csv() const {
  // Written straight into the text, which grows (rarely) when a row might not fit.
  std::string out = "time,vessel,field,value\n";
  size_t size = out.size();
  out.resize(size + values.size() + rows.size() * 40);
  char time[kNumberRoom + 1];  // rows of one sample share their time
  double lastTime = 0;
  size_t timeLength = 0;
  for (const Row& row : rows) {
    if (row.time != lastTime || !timeLength) {
      lastTime = row.time;
      timeLength = WriteNumber(time, row.time, 4);
      time[timeLength++] = ',';
    }
    const Channel& channel = channels[row.channel];
    const size_t most = timeLength + channel.rowStart.size() + 2 * row.valueLength + 3;
    if (size + most > out.size()) out.resize(std::max(2 * out.size(), size + most));
    char* at = &out[size];
    std::memcpy(at, time, timeLength);
    at += timeLength;
    std::memcpy(at, channel.rowStart.data(), channel.rowStart.size());
    at += channel.rowStart.size();
    const char* value = values.data() + row.valueStart;
    if (channel.text) {
      at = WriteCsvField(at, value, row.valueLength);
    } else {
      std::memcpy(at, value, row.valueLength);
      at += row.valueLength;
    }
    *at++ = '\n';
    size = static_cast<size_t>(at - out.data());
  }
  out.resize(size);
  return out;
}

}  // namespace varn
