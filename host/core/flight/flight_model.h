// The flight model: one step of a free vessel around the one planet. The frame calls it for
// every vessel that is neither landed nor attached; tests call it alone.
//
// In: the vessel's definition (its record: mass, tanks, thrusters, drag, airfoils, inertia),
// its state, the forces modules added for this step, the step length. Out: the new state, the
// forces and torques of the step, and the propellant each tank gave. Nothing else is read or
// written: no globals, no clock, no allocation.
//
// Forces, in the vessel frame about its origin (the centre of mass):
//   - gravity of the planet (point mass);
//   - drag against the airflow, never across it: -½ρ|v| v (CW·A)_eff, each axis's CW_i A_i
//     weighted by v_i²/|v|², with CW z+ or z- by the sign of the flow;
//   - airfoils, each in the flow at its own point (v + ω × r): lift perpendicular to that flow
//     in the airfoil's plane, drag along it, both q·S·c, and the moment q·S·chord·cm about the
//     airfoil's axis, from the module's function;
//   - the pitch and bank moment scales, turning the vessel towards flying along the flow (a
//     negative scale: tail first), and the rotation drag damping rotation, both growing with
//     the air's density and the airspeed;
//   - thrust at ambient pressure (ThrusterAt): each thruster's chamber burns a fixed flow,
//     level × maximum thrust / vacuum Isp, and the back pressure lowers what that flow gives;
//   - the forces modules added (AddForce) for this step.
// Motion: Newton's law for the centre of mass, Euler's equations for the rotation with the
// principal moments of inertia (PMI × mass), attitude as a unit quaternion; see
// StepFreeFlight for how a step is integrated.
#pragma once

#include "atmosphere.h"
#include "host_api.h"
#include "vessel_record.h"

#include <vector>

namespace varn {

// A free vessel's state. Positions relative to the planet's centre keep their precision.
struct FlightState {
  VECTOR3 pos{};   // m, relative to the planet's centre, global axes
  VECTOR3 vel{};   // m/s, relative to the planet (and to its non-rotating air)
  MATRIX3 rot{};   // vessel frame to global axes, orthonormal
  VECTOR3 vrot{};  // angular velocity in the vessel frame, rad/s
};

// A force and its torque about the centre of mass, both in the vessel frame.
struct Loads {
  VECTOR3 force{}, torque{};
  Loads& operator+=(const Loads& other) {
    force += other.force;
    torque += other.torque;
    return *this;
  }
};

struct FlightStep {
  FlightState next;
  double subSteps = 1;       // 1 on a two-body arc
  bool touchedDown = false;  // next is where the path met the ground, within the step
};

// More sub-steps than this in one step mean a state no step can follow soundly: the step is
// not taken (subSteps says how many it would need) and the run fails.
const double kMaxSubSteps = 1e6;

// The vessel's mass now: empty mass plus its propellant.
double VesselMass(const VesselRecord& vessel);

// What one thruster gives now, at its level and the ambient pressure, drawing on a tank of the
// given efficiency that still holds propellant. Its chamber burns the fixed flow level × maximum
// thrust / vacuum Isp; the thrust is that flow times the Isp at the ambient pressure, which falls
// linearly from the vacuum Isp to the reference Isp at the reference pressure (a reference Isp of
// 0: the same at every pressure) and not below 0. A tank's efficiency is the share of the
// propellant's impulse it delivers: the rated thrust stays, the flow is divided by it. A thruster
// whose Isp, thrust, direction or tank efficiency cannot give a sound thrust gives nothing and
// burns nothing. Pure: the integrator may ask at any instant of a step.
struct ThrusterOutput {
  Loads loads;          // force along the thruster's direction and its torque, vessel frame
  double massFlow = 0;  // kg/s from its tank
};
ThrusterOutput ThrusterAt(const ThrusterEntry& thruster, double tankEfficiency, double ambientPressure);

// The index of a thruster's tank among the vessel's tanks; -1 where it has none or a stale one.
int TankIndex(const VesselRecord& vessel, const ThrusterEntry& thruster);

// Whether a thruster's vacuum Isp can give thrust at all (above 0 and finite).
bool IspGivesThrust(double isp);

// Whether the air can act on the vessel at all: it has drag area, an airfoil, rotation drag or
// a moment scale. AeroLoads of a vessel that does not is zero in any air.
bool FeelsTheAir(const VesselRecord& vessel);

// Aerodynamic loads on a vessel flying at the given state through the given air.
Loads AeroLoads(const VesselRecord& vessel, const FlightState& state, const Atmosphere& air);

// Thrust loads of every firing thruster with propellant, now, at an ambient pressure.
Loads ThrustNow(const VesselRecord& vessel, double ambientPressure);

// Takes from tanks (the vessel's, in and out) what its thrusters burn in t seconds at an
// ambient pressure; a tank that the burn empties is left empty.
void Burn(const VesselRecord& vessel, double ambientPressure, double t, std::vector<PropellantEntry>& tanks);

// One step of free flight. applied: the loads modules added for this step. tanks: the vessel's
// tanks (usually vessel.propellants), reduced by what the thrusters burn.
//
// Where only gravity acts (no thrust, no added load) and the two-body path stays out of the
// air for the whole step, the vessel follows that path exactly and turns without torque (see
// kepler.h, free_rotation.h), at any step length. Where the only other load is the drag of
// air so thin that it is below 1e-4 of gravity (and the path stays 100 km up), the step is a
// chain of such arcs, each between two half nudges of the air's loads, a hundred or more an
// orbit, so a low orbit decays at any acceleration. Otherwise the step is cut into RK4
// sub-steps, as many as SubStepsNeeded says; the mass is part of the integrated state and
// falls as the thrusters burn, and a sub-step ends where a tank runs dry. Where the path
// meets the ground the step ends there (touchedDown).
FlightStep StepFreeFlight(const VesselRecord& vessel, const FlightState& state, const Loads& applied, double dt,
                          std::vector<PropellantEntry>& tanks);

// The sub-steps a step of dt from this state needs, with the thrusters as they are set and no
// added loads: 1 on a two-body arc out of the air; otherwise enough that every sub-step is a
// small fraction of the local orbital period (at the lowest point the path would reach), turns
// the vessel by a small angle, and is short against its fastest drag or damping time in the
// densest air the path would enter.
double SubStepsNeeded(const VesselRecord& vessel, const FlightState& state, double dt);

// The height above the ground of a vessel's lowest touchdown point (of its origin, without
// points) at a position and attitude.
double TouchdownHeight(const VesselRecord& vessel, const VECTOR3& pos, const MATRIX3& rot);

// Gravitational acceleration of the planet at a position relative to its centre.
VECTOR3 Gravity(const VECTOR3& pos);

}  // namespace varn
