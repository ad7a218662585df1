// Ground contact: how a vessel stands on the ground and when it touches down or lifts off.
// Called by the frame each step and by the host operations that place a landed vessel.
//
// A vessel rests on the plane of its first three touchdown points. The plane's normal,
// (p3 − p1) × (p2 − p1), is the vessel's "up" on the ground: points given front, left-rear,
// right-rear in a plane of constant y stand a vessel upright; points across the z axis stand
// it on its tail (a capsule on its heat shield). Its origin rests as high above the ground as
// it lies above that plane.
#pragma once

#include "flight_model.h"
#include "host_api.h"

#include <vector>

namespace varn {

struct Standing {
  MATRIX3 frame;  // vessel frame to the standing frame (x right, y up, z forward)
  double height;  // of the vessel's origin above the ground
};

Standing StandingOn(const std::vector<TOUCHDOWNVTX>& touchdown);

// A free vessel touches down when it is not climbing and its lowest touchdown point (its
// origin, without points) is at or below the ground.
bool TouchesDown(const VesselRecord& vessel, const FlightState& state);

// A landed vessel lifts off when the loads on it push it up harder than its weight.
bool LiftsOff(const FlightState& state, double mass, const Loads& loads);

}  // namespace varn
