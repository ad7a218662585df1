/*
 * Works out how a vessel stands on the ground from its first three touchdown points, and decides
 * touchdown and lift-off from its state and loads. StandingOn takes the points' plane normal and
 * turns it onto +y with RotationOntoUp; the two predicates stand alone.
 */
#include "ground_contact.h"

#include "planet.h"

#include <algorithm>
#include <cmath>

namespace varn {

namespace {

MATRIX3 IdentityMatrix() {
  MATRIX3 m{};
  m.m11 = m.m22 = m.m33 = 1;
  return m;
}

// The smallest rotation that takes the unit vector n onto +y.
MATRIX3 RotationOntoUp(const VECTOR3& n) {
  const VECTOR3 up = _V(0, 1, 0);
  const VECTOR3 v = crossp(n, up);
  const double c = dotp(n, up);
  // When n lies along ±y the cross product is zero and Rodrigues' form cannot be used; at c = -1
  // its 1/(1+c) would divide by zero.
  if (v.x == 0 && v.y == 0 && v.z == 0) {
    MATRIX3 m = IdentityMatrix();
    if (c < 0) m.m22 = m.m33 = -1;  // upside down: half a turn about x
    return m;
  }
  // Rodrigues: I + [v]x + [v]x² / (1 + c).
  const double k = 1 / (1 + c);
  MATRIX3 m;
  m.m11 = 1 - k * (v.y * v.y + v.z * v.z), m.m12 = -v.z + k * v.x * v.y, m.m13 = v.y + k * v.x * v.z;
  m.m21 = v.z + k * v.x * v.y, m.m22 = 1 - k * (v.x * v.x + v.z * v.z), m.m23 = -v.x + k * v.y * v.z;
  m.m31 = -v.y + k * v.x * v.z, m.m32 = v.x + k * v.y * v.z, m.m33 = 1 - k * (v.x * v.x + v.y * v.y);
  return m;
}

}  // namespace

Standing StandingOn(const std::vector<TOUCHDOWNVTX>& touchdown) {
  Standing standing{IdentityMatrix(), 0};
  // Fewer than three points: identity frame and height 0.
  if (touchdown.size() < 3) return standing;
  const VECTOR3& p1 = touchdown[0].pos;
  const VECTOR3 normal = crossp(touchdown[2].pos - p1, touchdown[1].pos - p1);
  const double size = length(normal);
  if (!(size > 0)) {  // points in a line: stand upright on the lowest one
    double lowest = p1.y;
    for (const auto& point : touchdown) lowest = std::min(lowest, point.pos.y);
    standing.height = -lowest;
    return standing;
  }
  const VECTOR3 up = normal / size;
  standing.frame = RotationOntoUp(up);
  // The origin's height above the plane: points at y = -2 with up +y give 2 m.
  standing.height = -dotp(p1, up);
  return standing;
}

bool TouchesDown(const VesselRecord& vessel, const FlightState& state) {
  // The radial-speed test keeps a vessel that is climbing away from the ground from counting as
  // touching down.
  return dotp(state.vel, state.pos) <= 0 && TouchdownHeight(vessel, state.pos, state.rot) <= 0;
}

bool LiftsOff(const FlightState& state, double mass, const Loads& loads) {
  const VECTOR3 up = state.pos / length(state.pos);
  // The force is in the vessel frame; turned to global and taken along the local vertical, it is
  // compared with mass times gravity.
  const double lift = dotp(mul(state.rot, loads.force), up);
  return lift > mass * length(Gravity(state.pos));
}

}  // namespace varn
