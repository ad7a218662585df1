#include "flight_model.h"

#include "free_rotation.h"
#include "handles.h"
#include "kepler.h"
#include "planet.h"

#include <algorithm>
#include <cmath>

namespace varn {

namespace {

// A sub-step is at most this fraction of the vessel's fastest drag or damping time,
const double kSubStepFraction = 0.5;
// this fraction of the orbital period at the lowest point of the step's path,
const double kOrbitFraction = 1.0 / 500;
// and turns the vessel by at most this many radians.
const double kMaxTurn = 0.1;
// Air so thin that its drag is below this fraction of gravity only nudges a two-body path: the
// step follows the path in sub-steps of at most kThinAirOrbitFraction of the orbital period,
// each an exact arc between two half nudges.
const double kThinAir = 1e-4;
const double kThinAirOrbitFraction = 1.0 / 100;
// and only above this altitude, well clear of the ground.
const double kThinAirFloor = 100000;
const double kAirlessFloor = 1000;  // m: a vessel the air does not act on flies arcs down to here

struct Quaternion {
  double w = 1, x = 0, y = 0, z = 0;
};

Quaternion FromMatrix(const MATRIX3& m) {
  Quaternion q;
  const double trace = m.m11 + m.m22 + m.m33;
  if (trace > 0) {
    const double s = 2 * std::sqrt(trace + 1);
    q = {0.25 * s, (m.m32 - m.m23) / s, (m.m13 - m.m31) / s, (m.m21 - m.m12) / s};
  } else if (m.m11 > m.m22 && m.m11 > m.m33) {
    const double s = 2 * std::sqrt(1 + m.m11 - m.m22 - m.m33);
    q = {(m.m32 - m.m23) / s, 0.25 * s, (m.m12 + m.m21) / s, (m.m13 + m.m31) / s};
  } else if (m.m22 > m.m33) {
    const double s = 2 * std::sqrt(1 + m.m22 - m.m11 - m.m33);
    q = {(m.m13 - m.m31) / s, (m.m12 + m.m21) / s, 0.25 * s, (m.m23 + m.m32) / s};
  } else {
    const double s = 2 * std::sqrt(1 + m.m33 - m.m11 - m.m22);
    q = {(m.m21 - m.m12) / s, (m.m13 + m.m31) / s, (m.m23 + m.m32) / s, 0.25 * s};
  }
  return q;
}

MATRIX3 ToMatrix(const Quaternion& q) {
  MATRIX3 m;
  m.m11 = 1 - 2 * (q.y * q.y + q.z * q.z), m.m12 = 2 * (q.x * q.y - q.z * q.w), m.m13 = 2 * (q.x * q.z + q.y * q.w);
  m.m21 = 2 * (q.x * q.y + q.z * q.w), m.m22 = 1 - 2 * (q.x * q.x + q.z * q.z), m.m23 = 2 * (q.y * q.z - q.x * q.w);
  m.m31 = 2 * (q.x * q.z - q.y * q.w), m.m32 = 2 * (q.y * q.z + q.x * q.w), m.m33 = 1 - 2 * (q.x * q.x + q.y * q.y);
  return m;
}

Quaternion Normalised(const Quaternion& q) {
  const double n = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
  return {q.w / n, q.x / n, q.y / n, q.z / n};
}

// What RK4 integrates, and its rate of change.
struct Motion {
  VECTOR3 pos{}, vel{};
  Quaternion q;
  VECTOR3 vrot{};
  double mass = 0;
};

bool IsZero(const Loads& loads) {
  return dotp(loads.force, loads.force) == 0 && dotp(loads.torque, loads.torque) == 0;
}

Motion Advanced(const Motion& s, const Motion& rate, double h) {
  Motion out;
  out.pos = s.pos + rate.pos * h;
  out.vel = s.vel + rate.vel * h;
  out.q = {s.q.w + rate.q.w * h, s.q.x + rate.q.x * h, s.q.y + rate.q.y * h, s.q.z + rate.q.z * h};
  out.vrot = s.vrot + rate.vrot * h;
  out.mass = s.mass + rate.mass * h;
  return out;
}

// Everything that stays fixed over a stretch of the step: the thrust (while no tank runs dry)
// and the loads the modules added.
struct StepInputs {
  const VesselRecord* vessel;
  double massFlow;  // kg/s the thrusters burn
  Loads fixed;      // thrust and applied loads, vessel frame
};

Motion Rate(const Motion& s, const StepInputs& in) {
  const Quaternion q = Normalised(s.q);
  FlightState state;
  state.pos = s.pos, state.vel = s.vel, state.rot = ToMatrix(q), state.vrot = s.vrot;
  Loads loads = in.fixed;
  loads += AeroLoads(*in.vessel, state, AirAt(length(s.pos) - kEarthRadius));

  Motion rate;
  rate.pos = s.vel;
  rate.vel = Gravity(s.pos);
  rate.mass = -in.massFlow;
  if (s.mass > 0) rate.vel += mul(state.rot, loads.force) / s.mass;
  // Euler's equations with the moments of the mass at this instant; an axis without inertia
  // keeps its rate.
  const VECTOR3 inertia = in.vessel->pmi * s.mass;
  const VECTOR3& w = s.vrot;
  const VECTOR3 momentum = _V(inertia.x * w.x, inertia.y * w.y, inertia.z * w.z);
  const VECTOR3 net = loads.torque - crossp(w, momentum);
  rate.vrot = _V(inertia.x > 0 ? net.x / inertia.x : 0, inertia.y > 0 ? net.y / inertia.y : 0,
                 inertia.z > 0 ? net.z / inertia.z : 0);
  // dq/dt = ½ q ⊗ (0, ω) with ω in the vessel frame.
  rate.q = {-0.5 * (q.x * w.x + q.y * w.y + q.z * w.z), 0.5 * (q.w * w.x + q.y * w.z - q.z * w.y),
            0.5 * (q.w * w.y + q.z * w.x - q.x * w.z), 0.5 * (q.w * w.z + q.x * w.y - q.y * w.x)};
  return rate;
}

Motion Rk4(const Motion& s, const StepInputs& in, double h) {
  const Motion k1 = Rate(s, in);
  const Motion k2 = Rate(Advanced(s, k1, h / 2), in);
  const Motion k3 = Rate(Advanced(s, k2, h / 2), in);
  const Motion k4 = Rate(Advanced(s, k3, h), in);
  Motion out;
  out.pos = s.pos + (k1.pos + k2.pos * 2 + k3.pos * 2 + k4.pos) * (h / 6);
  out.vel = s.vel + (k1.vel + k2.vel * 2 + k3.vel * 2 + k4.vel) * (h / 6);
  out.vrot = s.vrot + (k1.vrot + k2.vrot * 2 + k3.vrot * 2 + k4.vrot) * (h / 6);
  out.mass = s.mass + (k1.mass + k2.mass * 2 + k3.mass * 2 + k4.mass) * (h / 6);
  out.q.w = s.q.w + (k1.q.w + 2 * k2.q.w + 2 * k3.q.w + k4.q.w) * (h / 6);
  out.q.x = s.q.x + (k1.q.x + 2 * k2.q.x + 2 * k3.q.x + k4.q.x) * (h / 6);
  out.q.y = s.q.y + (k1.q.y + 2 * k2.q.y + 2 * k3.q.y + k4.q.y) * (h / 6);
  out.q.z = s.q.z + (k1.q.z + 2 * k2.q.z + 2 * k3.q.z + k4.q.z) * (h / 6);
  out.q = Normalised(out.q);
  return out;
}

double AirfoilArea(const VesselRecord& vessel, const AirfoilEntry& airfoil) {
  return airfoil.area > 0 ? airfoil.area : vessel.crossSections.z;
}

double Size3(const VesselRecord& vessel) { return vessel.size * vessel.size * vessel.size; }

// The most CW·A the vessel's body and airfoils can show the flow, for bounds on its drag.
double DragArea(const VesselRecord& vessel) {
  double area = std::max(vessel.cw[0], vessel.cw[1]) * vessel.crossSections.z +
                vessel.cw[2] * vessel.crossSections.x + vessel.cw[3] * vessel.crossSections.y;
  for (const auto& airfoil : vessel.airfoils) area += 2 * AirfoilArea(vessel, airfoil);
  return std::fabs(area);
}

// How many sub-steps keep a step of dt sound: each short against the local orbital period
// at the lowest point the path reaches, against the vessel's turn, and against its fastest
// aerodynamic time (the drag's ρ·v·ΣCW·A / m, the rotation drag's and the period of the
// turning moments) in the densest air and at the highest speed the path meets. Not capped.
double SubStepCount(const VesselRecord& vessel, const FlightState& state, double mass, double lowestRadius,
                    double dt) {
  const double lowest = std::max(lowestRadius, kEarthRadius);
  double rate = 1 / (kOrbitFraction * 2 * M_PI * std::sqrt(lowest * lowest * lowest / kEarthGM));
  rate = std::max(rate, length(state.vrot) / kMaxTurn);
  const Atmosphere air = AirAt(lowest - kEarthRadius);
  // The speed at the lowest point, from the energy of the two-body path.
  const double speed2 = dotp(state.vel, state.vel) + 2 * kEarthGM * (1 / lowest - 1 / length(state.pos));
  const double speed = std::sqrt(std::max(dotp(state.vel, state.vel), speed2));
  if (air.density > 0 && speed > 0 && mass > 0) {
    const VECTOR3 inertia = vessel.pmi * mass;
    double aero = air.density * speed * DragArea(vessel) / mass;
    const double q = 0.5 * air.density * speed * speed;
    const double damping = 0.5 * air.density * speed * vessel.size * Size3(vessel);
    const double rotDrag[3] = {vessel.rotDrag.x, vessel.rotDrag.y, vessel.rotDrag.z};
    const double moments[3] = {inertia.x, inertia.y, inertia.z};
    for (int axis = 0; axis < 3; ++axis)
      if (moments[axis] > 0) aero = std::max(aero, std::fabs(rotDrag[axis]) * damping / moments[axis]);
    const double turning = q * Size3(vessel);
    if (inertia.x > 0) aero = std::max(aero, std::sqrt(std::fabs(vessel.pitchMomentScale) * turning / inertia.x));
    if (inertia.y > 0) aero = std::max(aero, std::sqrt(std::fabs(vessel.bankMomentScale) * turning / inertia.y));
    rate = std::max(rate, aero / kSubStepFraction);
  }
  return std::max(1.0, std::ceil(rate * dt));
}

// One thruster's output at an ambient pressure, from its tank (index) while the tank holds
// propellant; nothing otherwise.
ThrusterOutput FiringThruster(const VesselRecord& vessel, const ThrusterEntry& thruster,
                              const std::vector<PropellantEntry>& tanks, double pressure, int& index) {
  index = TankIndex(vessel, thruster);
  if (index < 0 || static_cast<size_t>(index) >= tanks.size() || !(tanks[static_cast<size_t>(index)].mass > 0))
    return {};
  return ThrusterAt(thruster, tanks[static_cast<size_t>(index)].efficiency, pressure);
}

// The thrust of every thruster with propellant at an ambient pressure, the propellant they
// burn per second, and how long until the first tank they draw on runs dry.
Loads Thrust(const VesselRecord& vessel, double pressure, const std::vector<PropellantEntry>& tanks, double& massFlow,
             double& firstDry) {
  Loads loads;
  massFlow = 0, firstDry = HUGE_VAL;
  for (const ThrusterEntry& thruster : vessel.thrusters) {
    int index = -1;
    const ThrusterOutput out = FiringThruster(vessel, thruster, tanks, pressure, index);
    if (!(out.massFlow > 0)) continue;
    loads += out.loads;
    massFlow += out.massFlow;
  }
  // A tank runs dry when its content has gone at the flow of every thruster drawing on it.
  for (size_t tank = 0; tank < tanks.size() && massFlow > 0; ++tank) {
    double tankFlow = 0;
    for (const ThrusterEntry& thruster : vessel.thrusters) {
      int index = -1;
      const double flow = FiringThruster(vessel, thruster, tanks, pressure, index).massFlow;
      if (index == static_cast<int>(tank) && flow > 0) tankFlow += flow;
    }
    if (tankFlow > 0) firstDry = std::min(firstDry, tanks[tank].mass / tankFlow);
  }
  return loads;
}

// The least distance from the planet's centre along the two-body path over a step of dt. A
// step short against the orbit's time needs no Kepler solution: the radius then runs close to
// the parabola r0 + vr·t + ½(vt²/r0 - g)·t².
double LowestRadius(const FlightState& state, double dt) {
  const double r0 = length(state.pos);
  const double orbitTime = std::sqrt(r0 * r0 * r0 / kEarthGM);
  if (dt > 0.01 * orbitTime) return KeplerPropagate(state.pos, state.vel, kEarthGM, dt).lowest;
  const double vr = dotp(state.vel, state.pos) / r0;
  const double curve = (dotp(state.vel, state.vel) - vr * vr) / r0 - kEarthGM / (r0 * r0);
  const double end = r0 + vr * dt + 0.5 * curve * dt * dt;
  double lowest = std::min(r0, end);
  if (curve > 0 && vr < 0 && -vr / curve < dt) lowest = std::min(lowest, r0 - 0.5 * vr * vr / curve);
  return lowest;
}

// Where the path runs between two states a sub-step of h apart, at a fraction u of it: the
// cubic through both positions and velocities, the attitude and the rest in proportion.
Motion Between(const Motion& a, const Motion& b, double h, double u) {
  const double u2 = u * u, u3 = u2 * u;
  Motion m;
  m.pos = a.pos * (2 * u3 - 3 * u2 + 1) + a.vel * (h * (u3 - 2 * u2 + u)) + b.pos * (-2 * u3 + 3 * u2) +
          b.vel * (h * (u3 - u2));
  m.vel = a.vel + (b.vel - a.vel) * u;
  m.q = Normalised({a.q.w + (b.q.w - a.q.w) * u, a.q.x + (b.q.x - a.q.x) * u, a.q.y + (b.q.y - a.q.y) * u,
                    a.q.z + (b.q.z - a.q.z) * u});
  m.vrot = a.vrot + (b.vrot - a.vrot) * u;
  m.mass = a.mass + (b.mass - a.mass) * u;
  return m;
}

double Height(const VesselRecord& vessel, const Motion& m) { return TouchdownHeight(vessel, m.pos, ToMatrix(m.q)); }

// Whether the path from a to b (a sub-step of h) meets the ground, where the vessel's lowest
// touchdown point comes down to it; at is then the state there, found by bisection.
bool MeetsGround(const VesselRecord& vessel, const Motion& a, const Motion& b, double h, double reach, Motion& at,
                 double& fraction) {
  // Far above the ground at the end and halfway (a path that dips through), nothing to find.
  const VECTOR3 halfway = (a.pos + b.pos) * 0.5 + (a.vel - b.vel) * (h / 8);
  if (length(halfway) - kEarthRadius > reach && length(b.pos) - kEarthRadius > reach) return false;
  double end = 1;
  if (Height(vessel, Between(a, b, h, 0.5)) <= 0) end = 0.5;
  else if (Height(vessel, b) > 0) return false;
  if (Height(vessel, a) <= 0) {
    // Under the ground already: it lands here unless it is climbing out.
    if (dotp(a.vel, a.pos) > 0) return false;
    at = a, fraction = 0;
    return true;
  }
  double lo = 0, hi = end;
  for (int k = 0; k < 60 && hi - lo > 1e-12; ++k) {
    const double u = (lo + hi) / 2;
    (Height(vessel, Between(a, b, h, u)) > 0 ? lo : hi) = u;
  }
  at = Between(a, b, h, hi), fraction = hi;
  return true;
}

// The drag a vessel would feel at the lowest point and highest speed of its path over a step,
// against gravity there: below kThinAir, the air only nudges the path.
bool InThinAir(const VesselRecord& vessel, const FlightState& state, double mass, double lowestRadius) {
  const double air = AirAt(lowestRadius - kEarthRadius).density;
  if (!(air > 0)) return true;
  const double speed2 = dotp(state.vel, state.vel) + 2 * kEarthGM * (1 / lowestRadius - 1 / length(state.pos));
  const double drag = 0.5 * air * speed2 * DragArea(vessel) / mass;
  return mass > 0 && drag < kThinAir * kEarthGM / (lowestRadius * lowestRadius);
}

// A nudge of the air over a time: its force changes the velocity, its torque the body's
// angular momentum (and so its rate).
void Nudge(FlightState& state, const Loads& loads, double mass, const VECTOR3& inertia, double t) {
  state.vel += mul(state.rot, loads.force) * (t / mass);
  const VECTOR3 rate = _V(inertia.x > 0 ? loads.torque.x / inertia.x : 0,
                          inertia.y > 0 ? loads.torque.y / inertia.y : 0,
                          inertia.z > 0 ? loads.torque.z / inertia.z : 0);
  state.vrot += rate * t;
}

// The arcs of a step through thin air: kThinAirOrbitFraction of the orbital period each, at most.
int ThinAirSubSteps(const FlightState& state, double dt) {
  const double r = length(state.pos);
  const double period = 2 * M_PI * std::sqrt(r * r * r / kEarthGM);
  return std::max(1, static_cast<int>(std::ceil(dt / (kThinAirOrbitFraction * period))));
}

// A step through thin air: half a nudge, the exact two-body arc and torque-free turn, half a
// nudge, in sub-steps short enough to follow the air's density along the path. The loads at a
// sub-step's end serve the next one's start.
FlightState FlyThroughThinAir(const VesselRecord& vessel, const FlightState& start, double mass, double dt) {
  const VECTOR3 inertia = vessel.pmi * mass;
  const double r = length(start.pos);
  const int n = ThinAirSubSteps(start, dt);
  const double h = dt / n;
  FlightState s = start;
  Loads loads = AeroLoads(vessel, s, AirAt(r - kEarthRadius));
  for (int k = 0; k < n; ++k) {
    Nudge(s, loads, mass, inertia, h / 2);
    const KeplerArc arc = KeplerPropagate(s.pos, s.vel, kEarthGM, h);
    s.pos = arc.pos, s.vel = arc.vel;
    RotateFreely(s.rot, s.vrot, inertia, h);
    loads = AeroLoads(vessel, s, AirAt(length(s.pos) - kEarthRadius));
    Nudge(s, loads, mass, inertia, h / 2);
  }
  s.rot = ToMatrix(Normalised(FromMatrix(s.rot)));
  return s;
}

}  // namespace

VECTOR3 Gravity(const VECTOR3& pos) {
  const double distance = length(pos);
  if (distance <= 0) return _V(0, 0, 0);
  return pos * (-kEarthGM / (distance * distance * distance));
}

double VesselMass(const VesselRecord& vessel) {
  double mass = vessel.emptyMass;
  for (const auto& tank : vessel.propellants) mass += tank.mass;
  return mass;
}

bool FeelsTheAir(const VesselRecord& vessel) {
  const VECTOR3& area = vessel.crossSections;
  const bool drag = ((vessel.cw[0] != 0 || vessel.cw[1] != 0) && area.z != 0) || (vessel.cw[2] != 0 && area.x != 0) ||
                    (vessel.cw[3] != 0 && area.y != 0);
  const VECTOR3& rot = vessel.rotDrag;
  return drag || !vessel.airfoils.empty() || rot.x != 0 || rot.y != 0 || rot.z != 0 || vessel.pitchMomentScale != 0 ||
         vessel.bankMomentScale != 0;
}

namespace {

// Down to this altitude a vessel without thrust flies its two-body arc: the top of the air for a
// vessel the air acts on; for one it does not act on, a height clear of the ground.
double ClearAltitude(const VesselRecord& vessel) { return FeelsTheAir(vessel) ? kAtmosphereTop : kAirlessFloor; }

}  // namespace

Loads AeroLoads(const VesselRecord& vessel, const FlightState& state, const Atmosphere& air) {
  Loads loads;
  const VECTOR3 v = tmul(state.rot, state.vel);  // the vessel's motion through the air, vessel frame
  const double speed = length(v);
  if (air.density <= 0 || speed <= 0) return loads;
  const double q = 0.5 * air.density * speed * speed;

  // Drag of the body, against the flow: each face's CW·A counts by the square of the share of
  // the flow that meets it square on (v_i²/|v|²), as the pressure on a face grows with the
  // square of the flow across it. Along the flow this is the drag of each axis's own flow, and
  // nothing acts across it: a tilted body sinks straight down.
  const double cwZ = v.z >= 0 ? vessel.cw[0] : vessel.cw[1];
  const VECTOR3& area = vessel.crossSections;
  const double cwArea =
      (vessel.cw[2] * area.x * v.x * v.x + vessel.cw[3] * area.y * v.y * v.y + cwZ * area.z * v.z * v.z) /
      (speed * speed);
  loads.force = v * (-0.5 * air.density * speed * cwArea);

  // Airfoils, each in the flow at its own point (the body's rotation adds ω × r there): the angle
  // of attack in the airfoil's plane (vertical: y-z, horizontal: x-z).
  for (const auto& airfoil : vessel.airfoils) {
    if (!airfoil.coeff) continue;
    const VECTOR3 local = v + crossp(state.vrot, airfoil.ref);
    const double localSpeed = length(local);
    if (localSpeed <= 0) continue;
    const bool vertical = airfoil.align == LIFT_VERTICAL;
    const double across = vertical ? local.y : local.x;
    const double aoa = std::atan2(-across, local.z);
    const double mach = air.speedOfSound > 0 ? localSpeed / air.speedOfSound : 0;
    const double reynolds = air.viscosity > 0 ? air.density * localSpeed * airfoil.chord / air.viscosity : 0;
    double cl = 0, cm = 0, cd = 0;
    airfoil.coeff(aoa, mach, reynolds, &cl, &cm, &cd);
    const double qs = 0.5 * air.density * localSpeed * localSpeed * AirfoilArea(vessel, airfoil);
    VECTOR3 force = local * (-qs * cd / localSpeed);
    const double inPlane = std::sqrt(across * across + local.z * local.z);
    if (inPlane > 0) {
      const VECTOR3 liftDirection =
          vertical ? _V(0, local.z, -local.y) / inPlane : _V(local.z, 0, -local.x) / inPlane;
      force += liftDirection * (qs * cl);
    }
    loads.force += force;
    loads.torque += crossp(airfoil.ref, force);
    // A positive moment coefficient raises the angle of attack.
    const double moment = qs * airfoil.chord * cm;
    if (vertical) loads.torque.x -= moment;
    else loads.torque.y += moment;
  }

  // Turning into the flow (nose first for a positive scale, tail first for a negative one), by
  // the sine of the flow's angle in the pitch (y-z) and yaw (x-z) planes, taken from the flow's
  // components without going through the angle.
  const double pitchPlane = std::sqrt(v.y * v.y + v.z * v.z), yawPlane = std::sqrt(v.x * v.x + v.z * v.z);
  const double sinPitch = pitchPlane > 0 ? -v.y / pitchPlane : 0, sinYaw = yawPlane > 0 ? -v.x / yawPlane : 0;
  loads.torque.x += vessel.pitchMomentScale * q * Size3(vessel) * sinPitch;
  loads.torque.y -= vessel.bankMomentScale * q * Size3(vessel) * sinYaw;

  // Rotation drag.
  const double damping = 0.5 * air.density * speed * vessel.size * Size3(vessel);
  const VECTOR3& w = state.vrot;
  loads.torque -= _V(vessel.rotDrag.x * w.x, vessel.rotDrag.y * w.y, vessel.rotDrag.z * w.z) * damping;
  return loads;
}

bool IspGivesThrust(double isp) { return isp > 0 && std::isfinite(isp); }

ThrusterOutput ThrusterAt(const ThrusterEntry& thruster, double tankEfficiency, double ambientPressure) {
  ThrusterOutput out;
  const double dirLength = length(thruster.dir);
  if (!(thruster.level > 0) || !(thruster.maxThrust > 0) || !IspGivesThrust(thruster.isp) || !(tankEfficiency > 0) ||
      !(dirLength > 0) || !std::isfinite(thruster.maxThrust * tankEfficiency * dirLength))
    return out;
  double isp = thruster.isp;
  if (thruster.ispRef > 0 && thruster.pRef > 0)
    isp = std::max(0.0, isp - (isp - thruster.ispRef) * ambientPressure / thruster.pRef);
  const double flow = thruster.level * thruster.maxThrust / thruster.isp;
  out.massFlow = flow / tankEfficiency;
  out.loads.force = thruster.dir * (flow * isp / dirLength);
  out.loads.torque = crossp(thruster.pos, out.loads.force);
  return out;
}

int TankIndex(const VesselRecord& vessel, const ThrusterEntry& thruster) {
  HandleParts parts;
  if (!thruster.tank || !UnpackHandle(thruster.tank, parts) ||
      (vessel.propellantGen & kHandleGenerationMask) != parts.kindGeneration ||
      parts.index >= vessel.propellants.size())
    return -1;
  return static_cast<int>(parts.index);
}

Loads ThrustNow(const VesselRecord& vessel, double ambientPressure) {
  double massFlow = 0, firstDry = 0;
  return Thrust(vessel, ambientPressure, vessel.propellants, massFlow, firstDry);
}

void Burn(const VesselRecord& vessel, double ambientPressure, double t, std::vector<PropellantEntry>& tanks) {
  for (const ThrusterEntry& thruster : vessel.thrusters) {
    int index = -1;
    const double burn = FiringThruster(vessel, thruster, tanks, ambientPressure, index).massFlow * t;
    if (!(burn > 0)) continue;
    PropellantEntry& tank = tanks[static_cast<size_t>(index)];
    tank.mass = burn >= tank.mass * (1 - 1e-9) ? 0 : tank.mass - burn;
  }
}

FlightStep StepFreeFlight(const VesselRecord& vessel, const FlightState& state, const Loads& applied, double dt,
                          std::vector<PropellantEntry>& tanks) {
  FlightStep step;
  double mass = vessel.emptyMass;
  for (const auto& tank : tanks) mass += tank.mass;
  double massFlow = 0, firstDry = 0;
  const double startPressure = vessel.thrusters.empty() ? 0 : AirAt(length(state.pos) - kEarthRadius).pressure;
  const Loads thrust = Thrust(vessel, startPressure, tanks, massFlow, firstDry);

  // Gravity alone, out of the air for the whole step: the two-body arc, and the rotation of a
  // body without torque.
  const bool free = massFlow == 0 && IsZero(thrust) && IsZero(applied);
  const double clear = ClearAltitude(vessel);
  const bool above = length(state.pos) - kEarthRadius >= clear;
  const KeplerArc arc = free && above ? KeplerPropagate(state.pos, state.vel, kEarthGM, dt) : KeplerArc{};
  if (free && above && arc.lowest - kEarthRadius >= clear) {
    step.next.pos = arc.pos, step.next.vel = arc.vel, step.next.rot = state.rot, step.next.vrot = state.vrot;
    RotateFreely(step.next.rot, step.next.vrot, vessel.pmi * mass, dt);
    step.next.rot = ToMatrix(Normalised(FromMatrix(step.next.rot)));
    return step;
  }

  // Gravity and thin air, high enough that the path stays clear of the ground: nudged arcs.
  const double lowest = free && above ? arc.lowest : LowestRadius(state, dt);
  if (free && lowest > kEarthRadius + kThinAirFloor && InThinAir(vessel, state, mass, lowest)) {
    step.next = FlyThroughThinAir(vessel, state, mass, dt);
    step.subSteps = ThinAirSubSteps(state, dt);
    return step;
  }

  const double count = SubStepCount(vessel, state, mass, lowest, dt);
  step.subSteps = count;
  if (count > kMaxSubSteps) {  // no step within reach is sound: the caller fails the run
    step.next = state;
    return step;
  }
  double reach = 0;  // of the touchdown points from the origin
  for (const auto& point : vessel.touchdown) reach = std::max(reach, length(point.pos));
  const double longest = dt / count;
  Motion s;
  s.pos = state.pos, s.vel = state.vel, s.q = Normalised(FromMatrix(state.rot)), s.vrot = state.vrot, s.mass = mass;
  StepInputs in{&vessel, 0, {}};
  // Stretches of the step in which the thrust holds: they end where a tank runs dry.
  for (double left = dt; left > 0 && !step.touchedDown;) {
    const double pressure = vessel.thrusters.empty() ? 0 : AirAt(length(s.pos) - kEarthRadius).pressure;
    in.fixed = Thrust(vessel, pressure, tanks, in.massFlow, firstDry);
    in.fixed += applied;
    const double stretch = firstDry < left ? firstDry : left;
    const int n = std::max(1, static_cast<int>(std::ceil(stretch / longest * (1 - 1e-12))));
    const double h = stretch / n;
    double flown = 0;
    for (int k = 0; k < n; ++k) {
      const Motion next = Rk4(s, in, h);
      Motion at;
      double fraction = 1;
      if (MeetsGround(vessel, s, next, h, reach, at, fraction)) {
        s = at;
        flown += h * fraction;
        step.touchedDown = true;
        break;
      }
      s = next;
      flown += h;
    }
    Burn(vessel, pressure, step.touchedDown ? flown : stretch, tanks);
    left -= stretch;
  }
  step.next.pos = s.pos, step.next.vel = s.vel, step.next.rot = ToMatrix(s.q), step.next.vrot = s.vrot;
  return step;
}

double SubStepsNeeded(const VesselRecord& vessel, const FlightState& state, double dt) {
  double massFlow = 0, firstDry = 0;
  const Loads thrust =
      Thrust(vessel, AirAt(length(state.pos) - kEarthRadius).pressure, vessel.propellants, massFlow, firstDry);
  const double lowest = LowestRadius(state, dt), mass = VesselMass(vessel);
  const bool free = massFlow == 0 && IsZero(thrust);
  if (free && lowest - kEarthRadius >= ClearAltitude(vessel)) return 1;
  if (free && lowest > kEarthRadius + kThinAirFloor && InThinAir(vessel, state, mass, lowest))
    return ThinAirSubSteps(state, dt);
  return SubStepCount(vessel, state, mass, lowest, dt);
}

double TouchdownHeight(const VesselRecord& vessel, const VECTOR3& pos, const MATRIX3& rot) {
  double lowest = length(pos);
  for (const auto& point : vessel.touchdown) lowest = std::min(lowest, length(pos + mul(rot, point.pos)));
  return lowest - kEarthRadius;
}

}  // namespace varn
