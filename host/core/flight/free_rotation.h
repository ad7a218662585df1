// The rotation of a rigid body on which no torque acts. Called by the flight model for every
// vessel whose step has no torque, at any step length.
//
// The body's energy is split into an axially symmetric part, which turns exactly (a steady
// precession about the angular momentum and a steady turn about the symmetry axis), and the
// rest, a turn about one axis; the two are composed symmetrically, to fourth order. The symmetric part pairs
// the two closest principal moments, so a body with two equal moments turns exactly in one
// go, and any other keeps its angular momentum exactly and its energy to within a small
// bound that does not grow with time, with sub-steps that keep the rest's turn small.
#pragma once

#include "host_api.h"

namespace varn {

// Turns the attitude rot (vessel frame to global) and the angular velocity vrot (vessel
// frame, rad/s) of a body with the principal moments inertia on by dt seconds. Returns the
// number of sub-steps taken. A body with a moment that is not positive keeps its angular
// velocity and turns steadily with it.
int RotateFreely(MATRIX3& rot, VECTOR3& vrot, const VECTOR3& inertia, double dt);

}  // namespace varn
