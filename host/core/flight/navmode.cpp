#include "navmode.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "flight_model.h"
#include "geometry.h"
#include "handles.h"
#include "planet.h"
#include "world.h"

namespace varn {

namespace {

const char* const kNames[kNavmodeCount + 1] = {nullptr,      "killrot", "hlevel",     "prograde",
                                               "retrograde", "normal",  "antinormal", "holdalt"};

const unsigned kAttitudeModes = NavmodeBit(NAVMODE_KILLROT) | NavmodeBit(NAVMODE_HLEVEL) |
                                NavmodeBit(NAVMODE_PROGRADE) | NavmodeBit(NAVMODE_RETROGRADE) |
                                NavmodeBit(NAVMODE_NORMAL) | NavmodeBit(NAVMODE_ANTINORMAL);

// The rotation groups of each vessel axis (x pitch, y yaw, z bank); which of
// the pair turns which way is read from the thrusters themselves.
const THGROUP_TYPE kRotationGroups[3][2] = {{THGROUP_ATT_PITCHUP, THGROUP_ATT_PITCHDOWN},
                                            {THGROUP_ATT_YAWLEFT, THGROUP_ATT_YAWRIGHT},
                                            {THGROUP_ATT_BANKLEFT, THGROUP_ATT_BANKRIGHT}};

const double kMaxTurnRate = 0.1;               // rad/s the modes turn a vessel at most
const double kKilledRate = 0.01 * M_PI / 180;  // rad/s: kill rotation is done below this on every axis
const double kRateDeadband = 2e-4;             // rad/s of rate error left alone, so a held attitude rests
const double kSettleSteps = 3;                 // τ of the final approach, in steps

ThrusterEntry* ThrusterOf(VesselRecord& vessel, THRUSTER_HANDLE handle) {
  HandleParts parts;
  if (!UnpackHandle(handle, parts) || parts.slot != vessel.slot ||
      parts.kindGeneration != (vessel.thrusterGen & kHandleGenerationMask) || parts.index >= vessel.thrusters.size())
    return nullptr;
  ThrusterEntry& thruster = vessel.thrusters[parts.index];
  return thruster.alive ? &thruster : nullptr;
}

const ThrusterGroupEntry* GroupOf(const VesselRecord& vessel, THGROUP_TYPE type) {
  for (auto it = vessel.groups.rbegin(); it != vessel.groups.rend(); ++it)
    if (it->alive && it->type == type) return &*it;
  return nullptr;
}

void SetLevel(VesselRecord& vessel, const ThrusterGroupEntry* group, double level) {
  if (!group) return;
  for (THRUSTER_HANDLE handle : group->thrusters)
    if (ThrusterEntry* thruster = ThrusterOf(vessel, handle)) thruster->level = level;
}

// Force of a thruster at full level, vessel frame.
VECTOR3 FullForce(const ThrusterEntry& thruster) {
  const double dirLength = length(thruster.dir);
  return dirLength > 0 ? thruster.dir * (thruster.maxThrust / dirLength) : _V(0, 0, 0);
}

// Torque of a group at full level about the vessel's origin, vessel frame.
VECTOR3 GroupTorque(VesselRecord& vessel, const ThrusterGroupEntry* group) {
  VECTOR3 torque{};
  if (!group) return torque;
  for (THRUSTER_HANDLE handle : group->thrusters)
    if (const ThrusterEntry* thruster = ThrusterOf(vessel, handle))
      torque += crossp(thruster->pos, FullForce(*thruster));
  return torque;
}

double Component(const VECTOR3& v, int axis) { return v.data[axis]; }

// The rotation vector (axis × angle, radians) of a rotation matrix, also near a
// half turn.
VECTOR3 RotationVector(const MATRIX3& m) {
  const VECTOR3 skew = _V(m.m32 - m.m23, m.m13 - m.m31, m.m21 - m.m12) * 0.5;  // sin θ · axis
  const double sine = length(skew);
  const double cosine = std::max(-1.0, std::min(1.0, (m.m11 + m.m22 + m.m33 - 1) / 2));
  const double angle = std::atan2(sine, cosine);
  if (sine > 1e-6) return skew * (angle / sine);
  if (cosine > 0) return skew;  // no turn, or a tiny one
  // A half turn: R + I = 2·axis·axisᵀ, so its longest column lies along the
  // axis.
  const VECTOR3 columns[3] = {_V(m.m11 + 1, m.m21, m.m31), _V(m.m12, m.m22 + 1, m.m32), _V(m.m13, m.m23, m.m33 + 1)};
  const VECTOR3* longest = &columns[0];
  for (const VECTOR3& column : columns)
    if (length(column) > length(*longest)) longest = &column;
  return unit(*longest) * angle;
}

// The attitude whose z axis is along forward and whose y axis lies towards up;
// false if the two are parallel.
bool FrameOf(const VECTOR3& forward, const VECTOR3& up, MATRIX3& frame) {
  const VECTOR3 z = unit(forward);
  const VECTOR3 y = up - z * dotp(up, z);
  if (length(y) < 1e-9) return false;
  frame = FromColumns(crossp(unit(y), z), unit(y), z);
  return true;
}

// The attitude the active attitude mode turns the vessel to; false for kill
// rotation, or where the mode has no direction (no motion, flying straight up).
bool TargetAttitude(const VesselRecord& vessel, MATRIX3& target) {
  const VECTOR3 up = unit(vessel.rpos);
  const VECTOR3 forward = _V(vessel.rot.m13, vessel.rot.m23, vessel.rot.m33);
  const VECTOR3 normal = crossp(vessel.rpos, vessel.rvel);
  const bool moving = length(vessel.rvel) > 1e-6;
  const unsigned modes = vessel.navmodes;
  if (modes & NavmodeBit(NAVMODE_HLEVEL)) {
    // Level: up along the local vertical, the nose kept on its heading.
    const VECTOR3 level = forward - up * dotp(forward, up);
    const VECTOR3 right = _V(vessel.rot.m11, vessel.rot.m21, vessel.rot.m31);
    return FrameOf(length(level) > 1e-9 ? level : crossp(right, up), up, target);
  }
  if (modes & NavmodeBit(NAVMODE_PROGRADE)) return moving && FrameOf(vessel.rvel, up, target);
  if (modes & NavmodeBit(NAVMODE_RETROGRADE)) return moving && FrameOf(-vessel.rvel, up, target);
  if (modes & NavmodeBit(NAVMODE_NORMAL)) return length(normal) > 0 && FrameOf(normal, up, target);
  if (modes & NavmodeBit(NAVMODE_ANTINORMAL)) return length(normal) > 0 && FrameOf(-normal, up, target);
  return false;
}

void SteerAttitude(VesselRecord& vessel, double dt) {
  const double mass = VesselMass(vessel);
  const VECTOR3 inertia = vessel.pmi * mass;
  VECTOR3 turn{};  // rotation vector to the target, vessel frame
  MATRIX3 target;
  const bool aiming = TargetAttitude(vessel, target);
  if (aiming) turn = RotationVector(Multiply(Transpose(vessel.rot), target));
  if ((vessel.navmodes & NavmodeBit(NAVMODE_KILLROT)) && std::fabs(vessel.vrot.x) < kKilledRate &&
      std::fabs(vessel.vrot.y) < kKilledRate && std::fabs(vessel.vrot.z) < kKilledRate) {
    SetNavmode(vessel, NAVMODE_KILLROT, false);
    return;
  }
  double levels[3][2] = {};
  for (int axis = 0; axis < 3; ++axis) {
    const double moment = Component(inertia, axis);
    const ThrusterGroupEntry* groups[2] = {GroupOf(vessel, kRotationGroups[axis][0]),
                                           GroupOf(vessel, kRotationGroups[axis][1])};
    const double torques[2] = {Component(GroupTorque(vessel, groups[0]), axis),
                               Component(GroupTorque(vessel, groups[1]), axis)};
    if (moment <= 0) continue;
    // The rate the axis can still be stopped from, whichever way it turns.
    const double weaker = std::min(std::fabs(torques[0]), std::fabs(torques[1]));
    const double alpha = weaker / moment;
    const double error = Component(turn, axis);
    const double wanted = std::copysign(
        std::min({kMaxTurnRate, std::sqrt(alpha * std::fabs(error)), std::fabs(error) / (kSettleSteps * dt)}), error);
    const double change = wanted - Component(vessel.vrot, axis);
    if (std::fabs(change) < kRateDeadband || dt <= 0) continue;
    const double torque = moment * change / dt;
    // The group that turns this way with the most torque.
    int best = -1;
    for (int g = 0; g < 2; ++g)
      if (torques[g] * torque > 0 && (best < 0 || std::fabs(torques[g]) > std::fabs(torques[best]))) best = g;
    if (best >= 0) levels[axis][best] = std::min(1.0, torque / torques[best]);
  }
  for (int axis = 0; axis < 3; ++axis)
    for (int g = 0; g < 2; ++g) SetLevel(vessel, GroupOf(vessel, kRotationGroups[axis][g]), levels[axis][g]);
}

void HoldAltitude(VesselRecord& vessel, double dt) {
  const ThrusterGroupEntry* hover = GroupOf(vessel, THGROUP_HOVER);
  if (!hover || dt <= 0) return;
  const double radius = length(vessel.rpos);
  const VECTOR3 up = vessel.rpos / radius;
  const double climb = dotp(vessel.rvel, up);
  const double across = std::sqrt(std::max(0.0, dotp(vessel.rvel, vessel.rvel) - climb * climb));
  // Weight less the centrifugal lift of the motion across, and a critically
  // damped pull back.
  const double omega = std::min(0.5, 0.2 / dt);
  const double pull = -2 * omega * climb - omega * omega * (radius - kEarthRadius - vessel.holdAltitude);
  const double needed = VesselMass(vessel) * (kEarthGM / (radius * radius) - across * across / radius + pull);
  double lift = 0;  // upward force of the group at full level
  for (THRUSTER_HANDLE handle : hover->thrusters)
    if (const ThrusterEntry* thruster = ThrusterOf(vessel, handle))
      lift += dotp(mul(vessel.rot, FullForce(*thruster)), up);
  SetLevel(vessel, hover, lift > 0 ? std::max(0.0, std::min(1.0, needed / lift)) : 0);
}

}  // namespace

const char* NavmodeName(int mode) { return IsNavmode(mode) ? kNames[mode] : nullptr; }

int NavmodeByName(const char* name) {
  for (int mode = 1; mode <= kNavmodeCount; ++mode)
    if (strcasecmp(name, kNames[mode]) == 0) return mode;
  return 0;
}

bool SetNavmode(VesselRecord& vessel, int mode, bool on) {
  if (!IsNavmode(mode)) return false;
  const unsigned before = vessel.navmodes;
  unsigned after = before & ~NavmodeBit(mode);
  if (on) {
    if (mode != NAVMODE_HOLDALT) after &= ~kAttitudeModes;
    after |= NavmodeBit(mode);
    if (mode == NAVMODE_HOLDALT && !(before & NavmodeBit(mode))) vessel.holdAltitude = vessel.altitude;
  }
  vessel.navmodes = after;
  // What ends leaves its thrusters at rest.
  if ((before & kAttitudeModes) && !(after & kAttitudeModes))
    for (const auto& pair : kRotationGroups)
      for (THGROUP_TYPE type : pair) SetLevel(vessel, GroupOf(vessel, type), 0);
  if ((before & NavmodeBit(NAVMODE_HOLDALT)) && !(after & NavmodeBit(NAVMODE_HOLDALT)))
    SetLevel(vessel, GroupOf(vessel, THGROUP_HOVER), 0);
  return after != before;
}

void SteerNavmodes(VesselRecord& vessel, double dt) {
  if (vessel.navmodes & kAttitudeModes) SteerAttitude(vessel, dt);
  if (vessel.navmodes & NavmodeBit(NAVMODE_HOLDALT)) HoldAltitude(vessel, dt);
}

void FlyNavmodes(World& world) {
  for (std::uint32_t slot : world.order) {
    VesselRecord& vessel = *world.slots[slot].record;
    if (!vessel.navmodes || vessel.deleted || vessel.landed || world.ParentOf(vessel)) continue;
    const unsigned before = vessel.navmodes;
    SteerNavmodes(vessel, world.simStep);
    if (vessel.navmodes != before) RecordNavmodeChanges(world, vessel, before);
  }
}

void RecordNavmodeChanges(World& world, const VesselRecord& vessel, unsigned before) {
  for (int mode = 1; mode <= kNavmodeCount; ++mode) {
    const bool was = before & NavmodeBit(mode), is = vessel.navmodes & NavmodeBit(mode);
    if (was == is) continue;
    char event[32];
    std::snprintf(event, sizeof event, "navmode %s %s", kNames[mode], is ? "on" : "off");
    world.RecordEvent(event, vessel.name, vessel.className);
  }
}

}  // namespace varn
