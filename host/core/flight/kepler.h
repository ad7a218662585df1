// Two-body motion around the planet: where a body on which only the planet's gravity acts is
// after a time, and how low its path goes on the way. Universal variables, so that one
// formula serves every conic: ellipse, parabola, hyperbola and the straight fall or climb of
// a body without angular momentum. Called by the flight model for vessels on which nothing
// else acts, and to foresee how deep into the air a step would take a vessel.
#pragma once

#include "host_api.h"

namespace varn {

struct KeplerArc {
  VECTOR3 pos{}, vel{};  // at the arc's end, relative to the planet's centre
  double lowest = 0;     // the least distance from the planet's centre along the arc
};

// Follows the two-body path from pos, vel for dt seconds (dt >= 0) around a centre of
// gravitational parameter mu.
KeplerArc KeplerPropagate(const VECTOR3& pos, const VECTOR3& vel, double mu, double dt);

}  // namespace varn
