// VESSEL: status records, frames, forces, and the host's own scenario lines.
#include "finite_check.h"
#include "geometry.h"
#include "number_text.h"
#include "navmode.h"
#include "text.h"
#include "vessel_access.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

using varn::CheckFinite;
using varn::Self;
using varn::VesselRecord;
using varn::World;

namespace {
const double kDegree = M_PI / 180.0;

// Global position and rotation of a vessel whatever its status.
const VECTOR3& PositionOf(const VesselRecord& r) { return r.rpos; }

// The largest values of a free vessel's state that any flight of this world reaches: a position
// well past the planets, a speed far beyond escape, a spin far beyond any structure's. Larger
// numbers are typing or file damage, and would overflow the physics.
const double kMaxPosition = 1e12;  // m from the planet's centre
const double kMaxSpeed = 1e6;      // m/s
const double kMaxSpin = 1e5;       // degrees per second about each axis

// Scans exactly count finite numbers from text; false if any does not scan or is not finite,
// or if text is left over. A negative zero reads as zero.
bool ScanNumbers(const char* text, double* values, int count) {
  const char* cursor = text;
  for (int i = 0; i < count; ++i) {
    char* end = nullptr;
    values[i] = std::strtod(cursor, &end) + 0.0;
    if (end == cursor || !std::isfinite(values[i])) return false;
    cursor = end;
  }
  while (*cursor && std::isspace(static_cast<unsigned char>(*cursor))) ++cursor;
  return *cursor == '\0';
}

// Reports a host line whose values do not scan, naming where the line came from.
void ReportBadLine(const VesselRecord& r, const char* line, const char* what) {
  World& world = World::Current();
  std::string source;
  int number = 0;
  if (world.LineOrigin(line, source, number)) {
    world.Report("%s:%d: %s in vessel '%s': '%s'", source.c_str(), number, what, r.name.c_str(), line);
  } else {
    world.Report("vessel '%s': %s: '%s'", r.name.c_str(), what, line);
  }
}

const char* AfterKeyword(const char* line, const char* key) {
  const size_t n = std::strlen(key);
  if (strncasecmp(line, key, n) != 0) return nullptr;
  if (line[n] != '\0' && !std::isspace(static_cast<unsigned char>(line[n]))) return nullptr;
  return line + n;
}

// "idx:level idx:level ..." into a list of levels.
template <class Apply>
bool ScanLevels(const char* text, Apply apply) {
  const char* cursor = text;
  while (true) {
    while (*cursor && std::isspace(static_cast<unsigned char>(*cursor))) ++cursor;
    if (!*cursor) return true;
    char* end = nullptr;
    const long index = std::strtol(cursor, &end, 10);
    if (end == cursor || *end != ':') return false;
    cursor = end + 1;
    const double level = std::strtod(cursor, &end);
    if (end == cursor || !std::isfinite(level) || !apply(index, std::max(0.0, std::min(1.0, level)))) return false;
    cursor = end;
  }
}
// PRPLEVEL (propellant) or THLEVEL levels, kept until the vessel's clbkLoadStateEx returns:
// the tanks and thrusters they name may not exist yet.
void ReadLevels(const VesselRecord& r, const char* line, const char* levels, bool propellant) {
  World& world = World::Current();
  World::PendingLevel pending{r.slot, propellant, 0, 0, {}, 0};
  world.LineOrigin(line, pending.source, pending.line);
  const bool ok = ScanLevels(levels, [&](long index, double level) {
    pending.index = index, pending.level = level;
    world.pendingLevels.push_back(pending);
    return index >= 0;
  });
  if (!ok)
    ReportBadLine(r, line,
                  propellant ? "PRPLEVEL needs '<tank>:<level>' pairs" : "THLEVEL needs '<thruster>:<level>' pairs");
}

// "NAVMODE <name> ... [holdalt <altitude>]": the modes on, as SaveDefaultState writes them.
bool ReadNavmodes(VesselRecord& r, const char* text) {
  unsigned modes = 0;
  double holdAltitude = r.holdAltitude;
  const char* cursor = text;
  char word[32];
  int used = 0;
  while (std::sscanf(cursor, " %31s%n", word, &used) == 1) {
    cursor += used;
    const int mode = varn::NavmodeByName(word);
    if (!mode) return false;
    modes |= varn::NavmodeBit(mode);
    if (mode != NAVMODE_HOLDALT) continue;
    char* end = nullptr;
    holdAltitude = std::strtod(cursor, &end);
    if (end == cursor || !std::isfinite(holdAltitude)) return false;
    cursor = end;
  }
  if (!modes) return false;
  r.navmodes = modes;
  r.holdAltitude = holdAltitude;
  return true;
}
}  // namespace


void VESSEL::GetStatus(VESSELSTATUS& status) const {
  VesselRecord* r = Self(this, "GetStatus");
  status = VESSELSTATUS{};
  if (!r) return;
  status.rpos = r->rpos;
  status.rvel = r->rvel;
  status.vrot = r->vrot;
  status.arot = varn::EulerFromRotation(r->rot);
  status.status = r->landed ? 1 : 0;
  if (PROPELLANT_HANDLE tank = r->defaultPropellant) {
    varn::PropellantEntry* entry = World::Current().Propellant(tank, "GetStatus");
    if (entry && entry->maxMass > 0) status.fuel = entry->mass / entry->maxMass;
  }
}

void VESSEL::GetStatusEx(void* status) const {
  VesselRecord* r = Self(this, "GetStatusEx");
  auto* vs = static_cast<VESSELSTATUS2*>(status);
  if (!r || !vs) return;
  if (vs->version != 2) {
    World::Current().Report("GetStatusEx: vessel '%s' passed a status record of version %u; only 2 is known",
                            r->name.c_str(), static_cast<unsigned>(vs->version));
    return;
  }
  vs->status = r->landed ? 1 : 0;
  vs->rbody = nullptr;
  vs->rpos = r->rpos;
  vs->rvel = r->rvel;
  vs->vrot = r->vrot;
  vs->arot = varn::EulerFromRotation(r->rot);
  if (r->landed) {
    vs->surf_lng = r->lon, vs->surf_lat = r->lat, vs->surf_hdg = r->heading;
  } else {
    double altitude;
    varn::SurfaceCoordinates(r->rpos, vs->surf_lng, vs->surf_lat, altitude);
    vs->surf_hdg = varn::HeadingOf(r->rot, vs->surf_lng, vs->surf_lat);
  }
  vs->xpdr = 0;
}

void VESSEL::DefSetStateEx(const void* status) const {
  VesselRecord* r = Self(this, "DefSetStateEx");
  const auto* vs = static_cast<const VESSELSTATUS2*>(status);
  if (!r || !vs) return;
  if (vs->version != 2) {
    World::Current().Report("DefSetStateEx: vessel '%s' passed a status record of version %u; only 2 is known",
                            r->name.c_str(), static_cast<unsigned>(vs->version));
    return;
  }
  if (World::Current().ParentOf(*r)) return;  // an attached child goes where its parent takes it
  const bool finite = vs->status == 1 ? CheckFinite(r, "DefSetStateEx", {{"surf_lng", vs->surf_lng},
                                                                         {"surf_lat", vs->surf_lat},
                                                                         {"surf_hdg", vs->surf_hdg}})
                                      : CheckFinite(r, "DefSetStateEx", {{"rpos", vs->rpos}, {"rvel", vs->rvel},
                                                                         {"vrot", vs->vrot}, {"arot", vs->arot}});
  if (!finite) return;
  if (vs->status == 1) {
    r->lon = vs->surf_lng, r->lat = vs->surf_lat, r->heading = vs->surf_hdg;
    varn::PlaceLanded(*r);
  } else {
    r->landed = false;
    r->rpos = vs->rpos;
    r->rvel = vs->rvel;
    r->vrot = vs->vrot;
    r->rot = varn::RotationFromEuler(vs->arot);
    varn::SurfaceCoordinates(r->rpos, r->lon, r->lat, r->altitude);
  }
}

void VESSEL::GetRelativePos(OBJHANDLE hRef, VECTOR3& pos) const {
  World& world = World::Current();
  VesselRecord* r = Self(this, "GetRelativePos");
  VesselRecord* ref = world.Vessel(hRef, "GetRelativePos");
  pos = (r && ref) ? PositionOf(*r) - PositionOf(*ref) : _V(0, 0, 0);
}

void VESSEL::GetRelativeVel(OBJHANDLE hRef, VECTOR3& vel) const {
  World& world = World::Current();
  VesselRecord* r = Self(this, "GetRelativeVel");
  VesselRecord* ref = world.Vessel(hRef, "GetRelativeVel");
  vel = (r && ref) ? r->rvel - ref->rvel : _V(0, 0, 0);
}

void VESSEL::GetGlobalPos(VECTOR3& pos) const {
  VesselRecord* r = Self(this, "GetGlobalPos");
  pos = r ? varn::EarthCentre() + r->rpos : _V(0, 0, 0);
}

void VESSEL::GetGlobalVel(VECTOR3& vel) const {
  VesselRecord* r = Self(this, "GetGlobalVel");
  vel = r ? r->rvel : _V(0, 0, 0);
}

void VESSEL::Local2Global(const VECTOR3& local, VECTOR3& global) const {
  VesselRecord* r = Self(this, "Local2Global");
  global = r ? varn::EarthCentre() + r->rpos + mul(r->rot, local) : local;
}

void VESSEL::Global2Local(const VECTOR3& global, VECTOR3& local) const {
  VesselRecord* r = Self(this, "Global2Local");
  local = r ? tmul(r->rot, global - varn::EarthCentre() - r->rpos) : global;
}

void VESSEL::Local2Rel(const VECTOR3& local, VECTOR3& rel) const {
  VesselRecord* r = Self(this, "Local2Rel");
  rel = r ? r->rpos + mul(r->rot, local) : local;
}

void VESSEL::GlobalRot(const VECTOR3& rloc, VECTOR3& rglob) const {
  VesselRecord* r = Self(this, "GlobalRot");
  rglob = r ? mul(r->rot, rloc) : rloc;
}

double VESSEL::GetAltitude(AltitudeMode) const {
  // The planet is a smooth sphere: the ground is at the mean radius.
  VesselRecord* r = Self(this, "GetAltitude");
  return r ? length(r->rpos) - varn::kEarthRadius : 0;
}

double VESSEL::GetAirspeed() const {
  VesselRecord* r = Self(this, "GetAirspeed");
  return r ? length(r->rvel) : 0;
}

void VESSEL::AddForce(const VECTOR3& F, const VECTOR3& r) const {
  VesselRecord* record = Self(this, "AddForce");
  if (record && CheckFinite(record, "AddForce", {{"F", F}, {"r", r}})) {
    record->addedForce += F;
    record->addedTorque += crossp(r, F);
  }
}

bool VESSEL::ParseScenarioLineEx(char* line, void* status) const {
  VesselRecord* r = Self(this, "ParseScenarioLineEx");
  auto* vs = static_cast<VESSELSTATUS2*>(status);
  if (!r || !line || !vs) return false;
  World& world = World::Current();
  double v[3];
  if (const char* rest = AfterKeyword(line, "STATUS")) {
    char word[32] = {}, body[64] = {};
    if (std::sscanf(rest, "%31s %63s", word, body) != 2 || std::strcmp(body, "Earth") != 0 ||
        (strcasecmp(word, "Landed") != 0 && strcasecmp(word, "Orbiting") != 0)) {
      ReportBadLine(*r, line, "expected 'STATUS Landed Earth' or 'STATUS Orbiting Earth'");
    } else {
      vs->status = strcasecmp(word, "Landed") == 0 ? 1 : 0;
    }
  } else if (const char* pos = AfterKeyword(line, "POS")) {
    if (!ScanNumbers(pos, v, 2)) {
      ReportBadLine(*r, line, "POS needs longitude and latitude in degrees");
    } else if (std::fabs(v[1]) > 90) {
      ReportBadLine(*r, line, "POS latitude lies outside -90..90 degrees");
    } else {
      // Longitudes wrap into -180..180.
      const double lon = std::remainder(v[0], 360.0);
      vs->surf_lng = (lon == -180 ? 180 : lon) * kDegree, vs->surf_lat = v[1] * kDegree;
    }
  } else if (const char* heading = AfterKeyword(line, "HEADING")) {
    if (!ScanNumbers(heading, v, 1)) ReportBadLine(*r, line, "HEADING needs a number of degrees");
    else vs->surf_hdg = v[0] * kDegree;
  } else if (const char* rpos = AfterKeyword(line, "RPOS")) {
    if (!ScanNumbers(rpos, v, 3)) ReportBadLine(*r, line, "RPOS needs three numbers");
    else if (v[0] == 0 && v[1] == 0 && v[2] == 0) ReportBadLine(*r, line, "RPOS lies at the planet's centre");
    else if (length(_V(v[0], v[1], v[2])) > kMaxPosition) ReportBadLine(*r, line, "RPOS lies beyond 1e12 m");
    else vs->rpos = _V(v[0], v[1], v[2]);
  } else if (const char* rvel = AfterKeyword(line, "RVEL")) {
    if (!ScanNumbers(rvel, v, 3)) ReportBadLine(*r, line, "RVEL needs three numbers");
    else if (length(_V(v[0], v[1], v[2])) > kMaxSpeed) ReportBadLine(*r, line, "RVEL is a speed beyond 1e6 m/s");
    else vs->rvel = _V(v[0], v[1], v[2]);
  } else if (const char* arot = AfterKeyword(line, "AROT")) {
    if (!ScanNumbers(arot, v, 3)) ReportBadLine(*r, line, "AROT needs three angles in degrees");
    else vs->arot = _V(v[0], v[1], v[2]) * kDegree;
  } else if (const char* vrot = AfterKeyword(line, "VROT")) {
    if (!ScanNumbers(vrot, v, 3)) ReportBadLine(*r, line, "VROT needs three rates in degrees per second");
    else if (std::fabs(v[0]) > kMaxSpin || std::fabs(v[1]) > kMaxSpin || std::fabs(v[2]) > kMaxSpin)
      ReportBadLine(*r, line, "VROT is a spin beyond 1e5 degrees per second");
    else vs->vrot = _V(v[0], v[1], v[2]) * kDegree;
  } else if (const char* attached = AfterKeyword(line, "ATTACHED")) {
    World::PendingAttachment pending;
    char* end = nullptr;
    pending.childPoint = std::strtol(attached, &end, 10);
    bool ok = end != attached && *end == ':';
    const char* parentText = end + 1;
    if (ok) pending.parentPoint = std::strtol(parentText, &end, 10);
    ok = ok && end != parentText && *end == ',';
    if (ok) pending.parentName = varn::Trim(end + 1);  // a name of any length, the rest of the line
    // The blocks are read one after another: an earlier line of this block is the last one pending.
    const bool secondParent = !world.pendingAttachments.empty() && world.pendingAttachments.back().childSlot == r->slot;
    if (!ok || pending.parentName.empty()) {
      ReportBadLine(*r, line, "expected 'ATTACHED <child point>:<parent point>,<parent name>'");
    } else if (secondParent) {
      ReportBadLine(*r, line, "a vessel hangs on one parent; a second ATTACHED line");
    } else {
      pending.childSlot = r->slot;
      world.LineOrigin(line, pending.source, pending.line);
      world.pendingAttachments.push_back(pending);
    }
  } else if (const char* modes = AfterKeyword(line, "NAVMODE")) {
    if (!ReadNavmodes(*r, modes)) ReportBadLine(*r, line, "NAVMODE needs mode names, holdalt followed by its altitude");
  } else if (const char* levels = AfterKeyword(line, "PRPLEVEL")) {
    ReadLevels(*r, line, levels, true);
  } else if (const char* levels = AfterKeyword(line, "THLEVEL")) {
    ReadLevels(*r, line, levels, false);
  } else {
    return false;
  }
  // Outside a vessel's loading, levels apply at once.
  std::string error;
  if (world.slots[r->slot].lifecycle != varn::Lifecycle::Defined && !world.ApplyPendingLevels(*r, error))
    world.Report("%s", error.c_str());
  return true;
}

namespace {
// A longitude in degrees as the reader takes it back: within (-180, 180], and giving the same
// radians when read.
std::string LongitudeText(double lon) {
  std::string text = varn::FormatScaled(lon, kDegree);
  const double written = std::strtod(text.c_str(), nullptr);
  if (written > 180 || written <= -180) {
    const double wrapped = std::remainder(written, 360.0);
    text = varn::FormatScaled((wrapped == -180 ? 180 : wrapped) * kDegree, kDegree);
  }
  return text;
}
}  // namespace

void VESSEL::SaveDefaultState(FILEHANDLE scn) const {
  VesselRecord* r = Self(this, "SaveDefaultState");
  if (!r) return;
  World& world = World::Current();
  using varn::FormatScaled;
  using varn::FormatShortest;
  // Numbers are written in their shortest exact form, so that the state reads back as it was;
  // values kept in radians are written in degrees that give the same radians back.
  auto exact = [](const VECTOR3& v) {
    return FormatShortest(v.x) + " " + FormatShortest(v.y) + " " + FormatShortest(v.z);
  };
  auto degrees = [](const VECTOR3& v) {
    return FormatScaled(v.x, kDegree) + " " + FormatScaled(v.y, kDegree) + " " + FormatScaled(v.z, kDegree);
  };
  size_t childPoint = 0, parentPoint = 0;
  VesselRecord* parent = world.ParentOf(*r, &childPoint, &parentPoint);
  if (r->landed) {
    oapiWriteScenario_string(scn, "STATUS", "Landed Earth");
    const std::string pos = LongitudeText(r->lon) + " " + FormatScaled(r->lat, kDegree);
    oapiWriteScenario_string(scn, "POS", pos.c_str());
    oapiWriteScenario_string(scn, "HEADING", FormatScaled(r->heading, kDegree).c_str());
  } else {
    oapiWriteScenario_string(scn, "STATUS", "Orbiting Earth");
    oapiWriteScenario_string(scn, "RPOS", exact(r->rpos).c_str());
    oapiWriteScenario_string(scn, "RVEL", exact(r->rvel).c_str());
    // The attitude goes through a rotation matrix, which no text brings back to the last bit:
    // nine decimals of a degree keep it stable from one save to the next.
    const VECTOR3 arot = varn::EulerFromRotation(r->rot) / kDegree;
    const std::string angles =
        varn::FormatFixed(arot.x, 9) + " " + varn::FormatFixed(arot.y, 9) + " " + varn::FormatFixed(arot.z, 9);
    oapiWriteScenario_string(scn, "AROT", angles.c_str());
    oapiWriteScenario_string(scn, "VROT", degrees(r->vrot).c_str());
  }
  if (parent) {
    // Points are counted per side, as the ATTACHED line reads them.
    long childIndex = 0, parentIndex = 0;
    for (size_t i = 0; i < childPoint; ++i) childIndex += r->attachments[i].toParent ? 1 : 0;
    for (size_t i = 0; i < parentPoint; ++i) parentIndex += parent->attachments[i].toParent ? 0 : 1;
    const std::string attached = std::to_string(childIndex) + ":" + std::to_string(parentIndex) + "," + parent->name;
    oapiWriteScenario_string(scn, "ATTACHED", attached.c_str());
  }
  if (r->navmodes) {
    std::string modes;
    for (int mode = 1; mode <= varn::kNavmodeCount; ++mode) {
      if (!(r->navmodes & varn::NavmodeBit(mode))) continue;
      modes += (modes.empty() ? "" : " ") + std::string(varn::NavmodeName(mode));
      if (mode == NAVMODE_HOLDALT) modes += " " + varn::FormatShortest(r->holdAltitude);
    }
    oapiWriteScenario_string(scn, "NAVMODE", modes.c_str());
  }
  // A passive vessel loads back with what its class file gives it, which is no tanks and no
  // thrusters: the levels of those another vessel's module gave it during the run would name
  // tanks and thrusters it does not have then.
  if (r->moduleName.empty()) return;
  if (!r->propellants.empty()) {
    std::string levels;
    for (size_t i = 0; i < r->propellants.size(); ++i) {
      const auto& tank = r->propellants[i];
      levels += (i ? " " : "") + std::to_string(i) + ":" + (tank.maxMass > 0 ? FormatScaled(tank.mass, tank.maxMass) : "0");
    }
    oapiWriteScenario_string(scn, "PRPLEVEL", levels.c_str());
  }
  // Every live thruster's level, zero included: the module's set-up on load may light a thruster
  // that was off when the vessel was saved.
  std::string thrusterLevels;
  for (size_t i = 0; i < r->thrusters.size(); ++i) {
    if (!r->thrusters[i].alive) continue;
    thrusterLevels +=
        (thrusterLevels.empty() ? "" : " ") + std::to_string(i) + ":" + FormatShortest(r->thrusters[i].level);
  }
  if (!thrusterLevels.empty()) oapiWriteScenario_string(scn, "THLEVEL", thrusterLevels.c_str());
}
