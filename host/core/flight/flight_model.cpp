#include "flight_model.h"

#include "handles.h"
#include "planet.h"

#include <algorithm>
#include <cmath>

namespace varn {

namespace {

// A sub-step is at most this fraction of the vessel's fastest drag or damping time.
const double kSubStepFraction = 0.5;
const int kMaxSubSteps = 1000;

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
};

Motion Advanced(const Motion& s, const Motion& rate, double h) {
  Motion out;
  out.pos = s.pos + rate.pos * h;
  out.vel = s.vel + rate.vel * h;
  out.q = {s.q.w + rate.q.w * h, s.q.x + rate.q.x * h, s.q.y + rate.q.y * h, s.q.z + rate.q.z * h};
  out.vrot = s.vrot + rate.vrot * h;
  return out;
}

// Everything that stays fixed over one step.
struct StepInputs {
  const VesselRecord* vessel;
  double mass;
  VECTOR3 inertia;  // principal moments, kg·m²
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
  if (in.mass > 0) rate.vel += mul(state.rot, loads.force) / in.mass;
  // Euler's equations; an axis without inertia keeps its rate.
  const VECTOR3& w = s.vrot;
  const VECTOR3 momentum = _V(in.inertia.x * w.x, in.inertia.y * w.y, in.inertia.z * w.z);
  const VECTOR3 net = loads.torque - crossp(w, momentum);
  rate.vrot = _V(in.inertia.x > 0 ? net.x / in.inertia.x : 0, in.inertia.y > 0 ? net.y / in.inertia.y : 0,
                 in.inertia.z > 0 ? net.z / in.inertia.z : 0);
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

// How many sub-steps keep every sub-step short against the vessel's fastest aerodynamic time:
// the drag's (ρ·v·ΣCW·A / m), the rotation drag's and the period of the turning moments.
int SubSteps(const VesselRecord& vessel, const FlightState& state, double mass, const VECTOR3& inertia,
             const Atmosphere& air, double dt) {
  const double speed = length(state.vel);
  if (air.density <= 0 || speed <= 0 || mass <= 0) return 1;
  double dragArea = std::max(vessel.cw[0], vessel.cw[1]) * vessel.crossSections.z +
                    vessel.cw[2] * vessel.crossSections.x + vessel.cw[3] * vessel.crossSections.y;
  for (const auto& airfoil : vessel.airfoils) dragArea += 2 * AirfoilArea(vessel, airfoil);
  double rate = air.density * speed * std::fabs(dragArea) / mass;
  const double q = 0.5 * air.density * speed * speed;
  const double damping = 0.5 * air.density * speed * vessel.size * Size3(vessel);
  const double rotDrag[3] = {vessel.rotDrag.x, vessel.rotDrag.y, vessel.rotDrag.z};
  const double moments[3] = {inertia.x, inertia.y, inertia.z};
  for (int axis = 0; axis < 3; ++axis)
    if (moments[axis] > 0) rate = std::max(rate, std::fabs(rotDrag[axis]) * damping / moments[axis]);
  const double turning = q * Size3(vessel);
  if (inertia.x > 0) rate = std::max(rate, std::sqrt(std::fabs(vessel.pitchMomentScale) * turning / inertia.x));
  if (inertia.y > 0) rate = std::max(rate, std::sqrt(std::fabs(vessel.bankMomentScale) * turning / inertia.y));
  const double count = std::ceil(rate * dt / kSubStepFraction);
  if (!(count > 1)) return 1;
  return count > kMaxSubSteps ? kMaxSubSteps : static_cast<int>(count);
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

  // Turning into the flow (nose first for a positive scale, tail first for a negative one).
  const double pitchAngle = std::atan2(-v.y, v.z), yawAngle = std::atan2(-v.x, v.z);
  loads.torque.x += vessel.pitchMomentScale * q * Size3(vessel) * std::sin(pitchAngle);
  loads.torque.y -= vessel.bankMomentScale * q * Size3(vessel) * std::sin(yawAngle);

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

Loads ThrustLoads(const VesselRecord& vessel, double ambientPressure, double dt, std::vector<PropellantEntry>& tanks) {
  Loads loads;
  for (const ThrusterEntry& thruster : vessel.thrusters) {
    const int index = TankIndex(vessel, thruster);
    if (index < 0 || static_cast<size_t>(index) >= tanks.size()) continue;
    PropellantEntry& tank = tanks[static_cast<size_t>(index)];
    if (tank.mass <= 0) continue;
    const ThrusterOutput out = ThrusterAt(thruster, tank.efficiency, ambientPressure);
    double share = 1;  // of the step the tank lasts
    const double burn = out.massFlow * dt;
    if (burn >= tank.mass) {
      share = tank.mass / burn;
      tank.mass = 0;
    } else {
      tank.mass -= burn;
    }
    loads.force += out.loads.force * share;
    loads.torque += out.loads.torque * share;
  }
  return loads;
}

FlightStep StepFreeFlight(const VesselRecord& vessel, const FlightState& state, const Loads& applied, double dt,
                          std::vector<PropellantEntry>& tanks) {
  FlightStep step;
  StepInputs in;
  in.vessel = &vessel;
  in.mass = vessel.emptyMass;
  for (const auto& tank : tanks) in.mass += tank.mass;
  in.inertia = vessel.pmi * in.mass;
  const Atmosphere air = AirAt(length(state.pos) - kEarthRadius);
  step.thrust = ThrustLoads(vessel, air.pressure, dt, tanks);
  step.aero = AeroLoads(vessel, state, air);
  step.airspeed = length(state.vel);
  in.fixed = step.thrust;
  in.fixed += applied;

  step.subSteps = SubSteps(vessel, state, in.mass, in.inertia, air, dt);
  const double h = dt / step.subSteps;
  Motion s;
  s.pos = state.pos, s.vel = state.vel, s.q = Normalised(FromMatrix(state.rot)), s.vrot = state.vrot;
  for (int k = 0; k < step.subSteps; ++k) s = Rk4(s, in, h);
  step.next.pos = s.pos, step.next.vel = s.vel, step.next.rot = ToMatrix(s.q), step.next.vrot = s.vrot;
  return step;
}

}  // namespace varn
