// Navigation modes: the host's autopilots. They turn a free vessel with its own
// attitude thrusters (the rotation groups: pitch, yaw, bank) and hold its
// altitude with its hover thrusters. The VESSEL navmode calls and script lines
// switch them; the frame flies them for every vessel before the host's update.
//
// Each step, for the attitude modes: the turn from the vessel's attitude to the
// mode's target attitude (as a rotation vector e, vessel frame) sets a wanted
// rotation rate per axis, sign(e)·min(ω_max, √(α·|e|), |e| / τ), where α is the
// axis's angular acceleration from its weaker group (so the vessel can always
// stop in time, with a margin of two) and τ three steps; the rotation groups
// then give, as far as they can, the torque that reaches that rate within this
// step. Hold altitude sets the hover group to carry the weight less the
// centrifugal lift, plus a critically damped pull back to the held altitude.
#pragma once

#include "vessel_record.h"

namespace varn {

class World;

const int kNavmodeCount = 7;  // NAVMODE_KILLROT .. NAVMODE_HOLDALT

// Script and scenario names: "killrot", "hlevel", "prograde", "retrograde",
// "normal", "antinormal", "holdalt". NavmodeName gives null for an unknown
// mode, NavmodeByName 0 for an unknown name (any case).
const char* NavmodeName(int mode);
int NavmodeByName(const char* name);
inline bool IsNavmode(int mode) { return mode >= 1 && mode <= kNavmodeCount; }
inline unsigned NavmodeBit(int mode) { return 1u << mode; }

// Switches a mode on or off. An attitude mode switched on ends the other
// attitude modes; hold altitude takes the vessel's altitude now. Groups of a
// mode that ends are set to 0. Returns whether the vessel's modes changed.
bool SetNavmode(VesselRecord& vessel, int mode, bool on);

// Sets the rotation and hover group levels of one free vessel for a step of dt
// from its modes. Kill rotation ends itself once every axis turns slower than
// 0.01°/s.
void SteerNavmodes(VesselRecord& vessel, double dt);

// Every free vessel with a mode on, for this frame's step; modes that end
// themselves are recorded as events like those switched by a call.
void FlyNavmodes(World& world);

// Records an event "navmode <name> on|off" for each mode whose state differs
// between masks.
void RecordNavmodeChanges(World& world, const VesselRecord& vessel, unsigned before);

}  // namespace varn
