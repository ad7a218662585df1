// The flight model alone, against textbook results: Kepler's period, terminal speed, the
// rocket equation, a couple's spin, Euler's equations.
#include "atmosphere.h"
#include "flight_model.h"
#include "handles.h"
#include "planet.h"
#include "testkit.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using varn::FlightState;
using varn::VesselRecord;

MATRIX3 Identity() {
  MATRIX3 m{};
  m.m11 = m.m22 = m.m33 = 1;
  return m;
}

// A free vessel at an altitude above the point (R, 0, 0), moving with the given velocity.
FlightState At(double altitude, const VECTOR3& vel) {
  FlightState state;
  state.pos = _V(varn::kEarthRadius + altitude, 0, 0);
  state.vel = vel;
  state.rot = Identity();
  return state;
}

PROPELLANT_HANDLE AddTank(VesselRecord& vessel, double mass) {
  vessel.propellants.push_back(varn::PropellantEntry{mass, mass, 1});
  const auto index = static_cast<std::uint32_t>(vessel.propellants.size() - 1);
  return varn::MakeHandle<PROPELLANT_HANDLE>(0, 0, vessel.propellantGen, index);
}

void AddThruster(VesselRecord& vessel, PROPELLANT_HANDLE tank, const VECTOR3& pos, const VECTOR3& dir, double thrust,
                 double isp) {
  varn::ThrusterEntry thruster;
  thruster.pos = pos, thruster.dir = dir, thruster.maxThrust = thrust, thruster.isp = isp, thruster.ispRef = 0;
  thruster.tank = tank, thruster.level = 1;
  vessel.thrusters.push_back(thruster);
}

// Steps the vessel for a time; returns the state at its end.
FlightState Fly(VesselRecord& vessel, FlightState state, double seconds, double dt) {
  for (double t = 0; t < seconds - 1e-9; t += dt)
    state = varn::StepFreeFlight(vessel, state, {}, dt, vessel.propellants).next;
  return state;
}

double Angle(const VECTOR3& a, const VECTOR3& b) {
  return std::atan2(length(crossp(a, b)), dotp(a, b));
}

class CircularOrbit : public testing::TestWithParam<double> {};

TEST_P(CircularOrbit, KeepsItsRadiusAndKeplersPeriod) {
  const double dt = 0.02 * GetParam();  // the step at this time acceleration
  const double a = varn::kEarthRadius + 400000;
  const double period = 2 * M_PI * std::sqrt(a * a * a / varn::kEarthGM);
  VesselRecord vessel;
  vessel.emptyMass = 1000;
  FlightState state = At(400000, _V(0, 0, std::sqrt(varn::kEarthGM / a)));
  const VECTOR3 start = state.pos;
  double swept = 0, t = 0, worst = 0;
  while (true) {
    const FlightState next = varn::StepFreeFlight(vessel, state, {}, dt, vessel.propellants).next;
    const double step = Angle(state.pos, next.pos);
    worst = std::max(worst, std::fabs(length(next.pos) - a) / a);
    if (swept + step >= 2 * M_PI) {
      t += dt * (2 * M_PI - swept) / step;  // where within the step the circle closed
      break;
    }
    swept += step, t += dt, state = next;
  }
  EXPECT_LT(worst, 1e-3);
  EXPECT_NEAR(t, period, period * 1e-3);
  EXPECT_GT(Angle(start, state.pos), 0);
}

INSTANTIATE_TEST_SUITE_P(TimeAcceleration, CircularOrbit, testing::Values(1.0, 100.0));

// A body falling along its z axis: drag ½ρv²·CW·A along z only.
VesselRecord Faller(double mass, double cw, double area) {
  VesselRecord vessel;
  vessel.emptyMass = mass;
  vessel.size = 2;
  vessel.cw[0] = vessel.cw[1] = cw;
  vessel.crossSections = _V(0, 0, area);
  vessel.pmi = _V(1, 1, 1);
  return vessel;
}

// Vessel z along global +x, which is "up" at the starting point.
FlightState Falling(double altitude, double speed) {
  FlightState state = At(altitude, _V(-speed, 0, 0));
  state.rot.m11 = 0, state.rot.m13 = 1, state.rot.m31 = -1, state.rot.m33 = 0;
  return state;
}

double TerminalSpeed(double mass, double cw, double area, double altitude) {
  const double r = varn::kEarthRadius + altitude;
  const double g = varn::kEarthGM / (r * r);
  return std::sqrt(2 * mass * g / (varn::AirAt(altitude).density * cw * area));
}

TEST(FreeFall, ReachesTheTerminalSpeedOfTheStandardAir) {
  VesselRecord vessel = Faller(100, 1, 1);
  FlightState state = Falling(3000, 0);
  while (length(state.pos) - varn::kEarthRadius > 1000) state = Fly(vessel, state, 0.02, 0.02);
  const double altitude = length(state.pos) - varn::kEarthRadius;
  EXPECT_NEAR(length(state.vel), TerminalSpeed(100, 1, 1, altitude), TerminalSpeed(100, 1, 1, altitude) * 0.02);
}

TEST(FreeFall, AParachuteAtTimeAccelerationTenSettlesWithoutOscillating) {
  // CW 2, 2000 m², 10 t, 60 m/s down into its chute, 0.2 s steps.
  VesselRecord vessel = Faller(10000, 2, 2000);
  FlightState state = Falling(3000, 60);
  double previous = length(state.vel);
  for (int k = 0; k < 600; ++k) {
    const varn::FlightStep step = varn::StepFreeFlight(vessel, state, {}, 0.2, vessel.propellants);
    state = step.next;
    const double speed = length(state.vel);
    ASSERT_TRUE(std::isfinite(speed));
    EXPECT_LE(speed, previous + 1e-9) << "step " << k;  // slows down and never swings back
    previous = speed;
  }
  const double altitude = length(state.pos) - varn::kEarthRadius;
  EXPECT_NEAR(previous, TerminalSpeed(10000, 2, 2000, altitude), TerminalSpeed(10000, 2, 2000, altitude) * 0.01);
}

TEST(Thrust, EmptiesTheTankInMassTimesIspOverThrust) {
  // 10 kN at Isp 3000 m/s on 100 kg: 30 s, then the burn matches the rocket equation.
  const double thrust = 10000, isp = 3000, propellant = 100, dry = 900, dt = 0.1;
  VesselRecord burner;
  burner.emptyMass = dry;
  AddThruster(burner, AddTank(burner, propellant), _V(0, 0, 0), _V(0, 0, 1), thrust, isp);
  VesselRecord coaster;
  coaster.emptyMass = dry + propellant;
  // Prograde in a 400 km orbit (the vessel's z along the velocity).
  const double a = varn::kEarthRadius + 400000;
  FlightState state = At(400000, _V(0, 0, std::sqrt(varn::kEarthGM / a)));
  FlightState burning = state, coasting = state;
  double emptyAt = -1;
  for (int k = 1; k <= 400; ++k) {
    burning = varn::StepFreeFlight(burner, burning, {}, dt, burner.propellants).next;
    coasting = varn::StepFreeFlight(coaster, coasting, {}, dt, coaster.propellants).next;
    if (emptyAt < 0 && burner.propellants[0].mass <= 0) emptyAt = k * dt;
  }
  EXPECT_NEAR(emptyAt, propellant * isp / thrust, dt + 1e-9);
  const double expected = isp * std::log((dry + propellant) / dry);
  EXPECT_NEAR(length(burning.vel - coasting.vel), expected, expected * 0.01);
}

// Two 100 N thrusters 1 m either side of the centre, opposite: a pure torque of 200 N·m about
// -y; the propellant is so efficient that the mass stays put.
void MakeSpinner(VesselRecord& vessel, bool firing) {
  vessel.emptyMass = 500 - 1e-6;
  vessel.pmi = _V(2, 4, 3);
  const PROPELLANT_HANDLE tank = AddTank(vessel, 1e-6);
  if (!firing) return;
  AddThruster(vessel, tank, _V(1, 0, 0), _V(0, 0, 1), 100, 1e15);
  AddThruster(vessel, tank, _V(-1, 0, 0), _V(0, 0, -1), 100, 1e15);
}

TEST(Rotation, ACoupleSpinsTheVesselAndLeavesItsCentreWhereItWas) {
  const double pmiY = 4, mass = 500, torque = 200, seconds = 10;
  VesselRecord spinner, still;
  MakeSpinner(spinner, true);
  MakeSpinner(still, false);
  const FlightState start = At(400000, _V(0, 0, 7000));
  const FlightState spun = Fly(spinner, start, seconds, 0.02);
  const FlightState coasted = Fly(still, start, seconds, 0.02);
  const double rate = torque * seconds / (pmiY * mass);
  EXPECT_NEAR(spun.vrot.y, -rate, rate * 0.01);
  EXPECT_NEAR(spun.vrot.x, 0, 1e-12);
  EXPECT_NEAR(spun.vrot.z, 0, 1e-12);
  EXPECT_LT(length(spun.pos - coasted.pos), 1e-6);
}

TEST(Rotation, AVesselGivenARateKeepsTurningAtIt) {
  // About each principal axis in turn: the angle turned is rate × time, the rate unchanged.
  const VECTOR3 axes[] = {_V(1, 0, 0), _V(0, 1, 0), _V(0, 0, 1)};
  for (const VECTOR3& axis : axes) {
    VesselRecord vessel;
    vessel.emptyMass = 100;
    vessel.pmi = _V(1, 2, 3);
    FlightState state = At(400000, _V(0, 0, 7000));
    state.vrot = axis * 0.1;
    const FlightState turned = Fly(vessel, state, 10, 0.02);
    const VECTOR3 across = axis.z != 0 ? _V(1, 0, 0) : _V(0, 0, 1);
    EXPECT_NEAR(Angle(across, mul(turned.rot, across)), 1.0, 1e-6);
    EXPECT_NEAR(length(turned.vrot - axis * 0.1), 0, 1e-12);
    // The attitude stays a rotation.
    const MATRIX3& m = turned.rot;
    EXPECT_NEAR(length(_V(m.m11, m.m21, m.m31)), 1, 1e-12);
    EXPECT_NEAR(dotp(_V(m.m11, m.m21, m.m31), _V(m.m12, m.m22, m.m32)), 0, 1e-12);
  }
}

// Airfoil coefficients: a constant lift, moment and drag.
void ConstantCoefficients(double, double, double, double* cl, double* cm, double* cd) {
  *cl = 0.5, *cm = 0.1, *cd = 0.2;
}

TEST(Aerodynamics, AirfoilsLiftAcrossTheFlowAndDragAlongIt) {
  VesselRecord vessel;
  vessel.size = 4;
  vessel.crossSections = _V(0, 0, 10);  // wing area 0 takes the cross-section along z
  varn::AirfoilEntry wing;
  wing.align = LIFT_VERTICAL, wing.coeff = ConstantCoefficients, wing.chord = 2, wing.area = 0;
  vessel.airfoils.push_back(wing);
  varn::AirfoilEntry fin = wing;
  fin.align = LIFT_HORIZONTAL, fin.area = 5;
  const varn::Atmosphere air = varn::AirAt(0);
  FlightState state = At(0, _V(0, 0, 100));
  state.rot = Identity();
  const double q = 0.5 * air.density * 100 * 100;

  varn::Loads loads = varn::AeroLoads(vessel, state, air);
  varn::ExpectVectorNear(loads.force, _V(0, q * 10 * 0.5, -q * 10 * 0.2), 1e-6, "wing force");
  EXPECT_NEAR(loads.torque.x, -q * 10 * 2 * 0.1, 1e-6);  // a positive moment raises the nose

  vessel.airfoils[0] = fin;
  loads = varn::AeroLoads(vessel, state, air);
  varn::ExpectVectorNear(loads.force, _V(q * 5 * 0.5, 0, -q * 5 * 0.2), 1e-6, "fin force");
  EXPECT_NEAR(loads.torque.y, q * 5 * 2 * 0.1, 1e-6);
}

TEST(Aerodynamics, MomentScalesTurnTheVesselIntoTheFlowAndRotationDragDampsIt) {
  VesselRecord vessel;
  vessel.size = 5;
  const varn::Atmosphere air = varn::AirAt(0);
  FlightState noseUp = At(0, _V(0, -20, 100));  // flying with the nose 11° above the flow
  vessel.pitchMomentScale = 1e-4;
  EXPECT_GT(varn::AeroLoads(vessel, noseUp, air).torque.x, 0);  // nose down, into the flow
  vessel.pitchMomentScale = -1e-4;
  EXPECT_LT(varn::AeroLoads(vessel, noseUp, air).torque.x, 0);  // tail first
  vessel.pitchMomentScale = 0;
  FlightState yawed = At(0, _V(20, 0, 100));  // nose left of the flow
  vessel.bankMomentScale = 1e-4;
  EXPECT_GT(varn::AeroLoads(vessel, yawed, air).torque.y, 0);  // turns right, into the flow
  vessel.bankMomentScale = 0;
  vessel.rotDrag = _V(0.5, 0.5, 0.5);
  FlightState spinning = At(0, _V(0, 0, 100));
  spinning.vrot = _V(0.1, -0.2, 0.3);
  const VECTOR3 torque = varn::AeroLoads(vessel, spinning, air).torque;
  EXPECT_LT(torque.x, 0);
  EXPECT_GT(torque.y, 0);
  EXPECT_LT(torque.z, 0);
}

}  // namespace
