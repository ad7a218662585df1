// The step at every time acceleration the host accepts, against closed forms worked out here:
// two-body conics, torque-free rotation, the rocket equation, and where a path meets the
// ground.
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

const double kMu = varn::kEarthGM;
const double kFrame = 0.02;  // the host's step length, times the time acceleration below

MATRIX3 Identity() {
  MATRIX3 m{};
  m.m11 = m.m22 = m.m33 = 1;
  return m;
}

FlightState Start(const VECTOR3& pos, const VECTOR3& vel) {
  FlightState state;
  state.pos = pos, state.vel = vel, state.rot = Identity();
  return state;
}

FlightState Fly(const VesselRecord& vessel, FlightState state, double seconds, double dt,
                const varn::Loads& applied = {}) {
  std::vector<varn::PropellantEntry> tanks = vessel.propellants;
  for (int k = 0; k < static_cast<int>(std::lround(seconds / dt)); ++k)
    state = varn::StepFreeFlight(vessel, state, applied, dt, tanks).next;
  return state;
}

// Kepler's equation for each conic, solved by plain Newton iteration: the position at time t
// after periapsis of a body whose periapsis lies along +x at radius rp and which moves along +z
// there, with eccentricity e.
VECTOR3 ConicPosition(double rp, double e, double t) {
  if (std::fabs(e - 1) < 1e-12) {  // Barker's equation: t = ½√(p³/mu)(D + D³/3), D = tan(ν/2)
    const double p = 2 * rp, k = 2 * t / std::sqrt(p * p * p / kMu);
    double d = 0;
    for (int i = 0; i < 100; ++i) d -= (d + d * d * d / 3 - k) / (1 + d * d);
    const double nu = 2 * std::atan(d), r = p / (1 + std::cos(nu));
    return _V(r * std::cos(nu), 0, r * std::sin(nu));
  }
  const double a = rp / std::fabs(1 - e), n = std::sqrt(kMu / (a * a * a)), m = n * t;
  if (e < 1) {
    double big = m;
    for (int i = 0; i < 100; ++i) big -= (big - e * std::sin(big) - m) / (1 - e * std::cos(big));
    return _V(a * (std::cos(big) - e), 0, a * std::sqrt(1 - e * e) * std::sin(big));
  }
  double big = std::asinh(m / e);
  for (int i = 0; i < 100; ++i) big -= (e * std::sinh(big) - big - m) / (e * std::cosh(big) - 1);
  return _V(a * (e - std::cosh(big)), 0, a * std::sqrt(e * e - 1) * std::sinh(big));
}

// From periapsis 1500 km up, well above the air, stepped at time acceleration 100000 (a step
// of 2000 s) and at 1000.
struct ConicCase {
  double e, seconds, dt;
};

class TwoBodyArc : public testing::TestWithParam<ConicCase> {};

TEST_P(TwoBodyArc, FollowsTheConicWhateverTheStep) {
  const ConicCase c = GetParam();
  const double rp = varn::kEarthRadius + 1500000;
  VesselRecord vessel;
  vessel.emptyMass = 1000;
  const FlightState end = Fly(vessel, Start(_V(rp, 0, 0), _V(0, 0, std::sqrt(kMu * (1 + c.e) / rp))), c.seconds, c.dt);
  const VECTOR3 expected = ConicPosition(rp, c.e, c.seconds);
  EXPECT_LT(length(end.pos - expected), 1e-9 * length(expected)) << "e " << c.e;
}

INSTANTIATE_TEST_SUITE_P(Conics, TwoBodyArc,
                         testing::Values(ConicCase{0.5, 30000, 2000}, ConicCase{0.5, 30000, 20},
                                         ConicCase{1.0, 30000, 2000}, ConicCase{2.0, 30000, 2000},
                                         ConicCase{0.9, 100000, 2000}));

TEST(TwoBodyArc, AnEccentricOrbitAtTimeAccelerationHundredThousandKeepsItsEnergyAndApsides) {
  const double rp = varn::kEarthRadius + 1500000, e = 0.5, a = rp / (1 - e);
  const double period = 2 * M_PI * std::sqrt(a * a * a / kMu);
  VesselRecord vessel;
  vessel.emptyMass = 1000;
  FlightState state = Start(_V(rp, 0, 0), _V(0, 0, std::sqrt(kMu * (1 + e) / rp)));
  const double dt = kFrame * 100000;
  double lowest = rp, highest = rp;
  for (double t = dt; t <= 100 * period; t += dt) {
    state = Fly(vessel, state, dt, dt);
    lowest = std::min(lowest, length(state.pos)), highest = std::max(highest, length(state.pos));
  }
  const double energy = dotp(state.vel, state.vel) / 2 - kMu / length(state.pos);
  EXPECT_NEAR(energy, -kMu / (2 * a), 1e-9 * kMu / (2 * a));
  // The apsides of the orbit the final state is on.
  const VECTOR3 h = crossp(state.pos, state.vel);
  const double p = dotp(h, h) / kMu, ecc = std::sqrt(1 - p / a);
  EXPECT_NEAR(a * (1 - ecc), rp, 1e-9 * rp);
  EXPECT_NEAR(a * (1 + ecc), a * (1 + e), 1e-9 * a);
  EXPECT_GE(lowest, rp * (1 - 1e-9));  // sampled once a step: never below the periapsis
  EXPECT_LE(highest, a * (1 + e) * (1 + 1e-9));
}

TEST(TwoBodyArc, AStraightClimbStopsAtItsClosedFormHeightAndTime) {
  // No angular momentum: up at 5 km/s, to the apex of the degenerate ellipse of a = 1/(2/r0 - v²/mu).
  const double r0 = varn::kEarthRadius + 1500000, v0 = 5000;
  const double a = 1 / (2 / r0 - v0 * v0 / kMu);
  const double big = std::acos(1 - r0 / a);  // r = a(1 - cos E), t = √(a³/mu)(E - sin E)
  const double toApex = std::sqrt(a * a * a / kMu) * (M_PI - big + std::sin(big));
  VesselRecord vessel;
  vessel.emptyMass = 1000;
  const FlightState apex = Fly(vessel, Start(_V(r0, 0, 0), _V(v0, 0, 0)), toApex, toApex / 7);
  EXPECT_NEAR(apex.pos.x, 2 * a, 1e-9 * a);
  EXPECT_NEAR(length(apex.vel), 0, 1e-3);
}

TEST(TwoBodyArc, ALowCircularOrbitKeepsKeplersPeriodAtEveryTimeAcceleration) {
  const double a = varn::kEarthRadius + 400000;
  const double period = 2 * M_PI * std::sqrt(a * a * a / kMu);
  VesselRecord vessel;
  vessel.emptyMass = 1000;
  for (double acceleration : {1000.0, 10000.0, 100000.0}) {
    const double dt = kFrame * acceleration;
    FlightState state = Start(_V(a, 0, 0), _V(0, 0, std::sqrt(kMu / a)));
    // Ten revolutions, flown a step at a time, then the rest of the way in one short step.
    const int steps = static_cast<int>(10 * period / dt);
    state = Fly(vessel, state, steps * dt, dt);
    state = Fly(vessel, state, 10 * period - steps * dt, 10 * period - steps * dt);
    EXPECT_LT(length(state.pos - _V(a, 0, 0)), 10) << "x" << acceleration;
  }
}

// A circular orbit 1500 km up, above the air all the way round.
FlightState HighOrbit() {
  const double radius = varn::kEarthRadius + 1500000;
  return Start(_V(radius, 0, 0), _V(0, 0, std::sqrt(kMu / radius)));
}

TEST(ThinAir, AnOrbitDecaysAsDragOnACircleGivesWhateverTheStep) {
  // 180 km up, a ball of CW·A / m = 0.001 m²/kg whichever way it faces: each revolution takes
  // 2π·ρ·(CW·A/m)·a² off the semi-major axis, the drag being ½ρv²·CW·A against the motion.
  const double a = varn::kEarthRadius + 180000, perMass = 0.001;
  const double density = varn::AirAt(a - varn::kEarthRadius).density;
  ASSERT_GT(density, 0);
  const double period = 2 * M_PI * std::sqrt(a * a * a / kMu);
  VesselRecord vessel;
  vessel.emptyMass = 10000;
  vessel.pmi = _V(1, 1, 1);
  vessel.cw[0] = vessel.cw[1] = vessel.cw[2] = vessel.cw[3] = 1;
  vessel.crossSections = _V(1, 1, 1) * (perMass * vessel.emptyMass);
  for (double acceleration : {1000.0, 100000.0}) {
    const double dt = kFrame * acceleration;
    const int steps = static_cast<int>(std::lround(period / dt));
    const FlightState end = Fly(vessel, Start(_V(a, 0, 0), _V(0, 0, std::sqrt(kMu / a))), steps * dt, dt);
    const double after = 1 / (2 / length(end.pos) - dotp(end.vel, end.vel) / kMu);
    const double expected = 2 * M_PI * density * perMass * a * a * steps * dt / period;
    EXPECT_NEAR(a - after, expected, 0.02 * expected) << "x" << acceleration;
  }
}

// Angular momentum in global axes, and the rotational energy.
VECTOR3 Momentum(const FlightState& s, const VECTOR3& inertia) {
  return mul(s.rot, _V(inertia.x * s.vrot.x, inertia.y * s.vrot.y, inertia.z * s.vrot.z));
}
double Energy(const FlightState& s, const VECTOR3& inertia) {
  return 0.5 * (inertia.x * s.vrot.x * s.vrot.x + inertia.y * s.vrot.y * s.vrot.y + inertia.z * s.vrot.z * s.vrot.z);
}

TEST(TorqueFree, ATumbleAtTimeAccelerationTenThousandKeepsItsEnergyAndAngularMomentum) {
  VesselRecord vessel;
  vessel.emptyMass = 1000;
  vessel.pmi = _V(1, 2, 3.5);
  const VECTOR3 inertia = vessel.pmi * 1000;
  // Near the intermediate axis, where a tumble is most sensitive to errors.
  FlightState state = HighOrbit();
  state.vrot = _V(0.01, 0.2, 0.02);
  const VECTOR3 momentum = Momentum(state, inertia);
  const double energy = Energy(state, inertia);
  const double dt = kFrame * 10000;
  for (int k = 0; k < 500; ++k) {
    state = Fly(vessel, state, dt, dt);
    ASSERT_LT(length(Momentum(state, inertia) - momentum), 1e-9 * length(momentum)) << "step " << k;
    ASSERT_NEAR(Energy(state, inertia), energy, 1e-6 * energy) << "step " << k;
  }
}

TEST(TorqueFree, AnAxisymmetricBodyPrecessesAtTheRateOfEulersEquations) {
  // I1 = I2 = 2, I3 = 1 (per kg): the body rate across the axis turns at λ = (I3 - I1)·ω3 / I1
  // (ω1 = A cos λt, ω2 = A sin λt), while the axis circles the angular momentum at |L| / I1.
  // Flown without torque (the two-body arc) and with a force through the centre (RK4).
  VesselRecord vessel;
  vessel.emptyMass = 100;
  vessel.pmi = _V(2, 2, 1);
  const double w3 = 0.5, across = 0.2, lambda = (1.0 - 2.0) * w3 / 2.0;
  const VECTOR3 inertia = vessel.pmi * 100;
  varn::Loads push;
  push.force = _V(0, 0, 1);
  struct Case {
    double dt;
    varn::Loads applied;
  };
  for (const Case& c : {Case{kFrame * 10000, {}}, Case{kFrame * 100, push}}) {
    FlightState state = HighOrbit();
    state.vrot = _V(across, 0, w3);
    const VECTOR3 momentum = Momentum(state, inertia);
    const double t = 10 * c.dt;
    state = Fly(vessel, state, t, c.dt, c.applied);
    varn::ExpectVectorNear(state.vrot, _V(across * std::cos(lambda * t), across * std::sin(lambda * t), w3), 1e-6,
                           "body rate");
    // The symmetry axis, started at +z, on its cone about the angular momentum.
    const VECTOR3 k = unit(momentum), axis = mul(state.rot, _V(0, 0, 1));
    const VECTOR3 along = k * dotp(_V(0, 0, 1), k), radial = _V(0, 0, 1) - along;
    const double angle = length(momentum) / (2 * 100) * t;
    const VECTOR3 expected = along + radial * std::cos(angle) + crossp(k, radial) * std::sin(angle);
    varn::ExpectVectorNear(axis, expected, 1e-6, "symmetry axis");
  }
}

PROPELLANT_HANDLE AddTank(VesselRecord& vessel, double mass) {
  vessel.propellants.push_back(varn::PropellantEntry{mass, mass, 1});
  return varn::MakeHandle<PROPELLANT_HANDLE>(0, 0, vessel.propellantGen,
                                             static_cast<std::uint32_t>(vessel.propellants.size() - 1));
}

TEST(Burn, TheDeltaVOfTheRocketEquationWhateverTheStepAndATanksLastPartialBurn) {
  // 10 kN at Isp 3000 m/s from 100 kg on 900 kg: 30 s of burn, far out where gravity is weak.
  const double thrust = 10000, isp = 3000, propellant = 100, dry = 900, flow = thrust / isp;
  for (double acceleration : {100.0, 1000.0}) {
    const double dt = kFrame * acceleration;  // 2 s: the tank runs dry at a step's end; 20 s: within one
    VesselRecord vessel;
    vessel.emptyMass = dry;
    varn::ThrusterEntry engine;
    engine.dir = _V(0, 0, 1), engine.maxThrust = thrust, engine.isp = isp, engine.ispRef = 0, engine.level = 1;
    engine.tank = AddTank(vessel, propellant);
    vessel.thrusters.push_back(engine);
    FlightState state = Start(_V(1e10, 0, 0), _V(0, 0, 0));
    double t = 0;
    while (t < 40) {
      state = varn::StepFreeFlight(vessel, state, {}, dt, vessel.propellants).next;
      t += dt;
      const double burnt = std::min(flow * t, propellant);
      const double expected = isp * std::log((dry + propellant) / (dry + propellant - burnt));
      const double gravity = kMu / 1e20 * t;
      ASSERT_NEAR(length(state.vel), expected, 1e-6 * expected + gravity) << "x" << acceleration << " at " << t;
      ASSERT_NEAR(vessel.propellants[0].mass, propellant - burnt, 1e-9) << "x" << acceleration << " at " << t;
    }
  }
}

// A body with three touchdown points 2 m below its origin (along -x, the local down where it
// starts above (R, 0, 0)), skimming in at 200 m/s from 50 m up, without drag.
VesselRecord Skimmer() {
  VesselRecord vessel;
  vessel.emptyMass = 1000;
  vessel.pmi = _V(1, 1, 1);
  for (const VECTOR3& p : {_V(-2, 0, 1), _V(-2, -1, -1), _V(-2, 1, -1)}) {
    TOUCHDOWNVTX point{};
    point.pos = p;
    vessel.touchdown.push_back(point);
  }
  return vessel;
}

TEST(GroundCrossing, AVesselLandsWhereItsPathMeetsTheGroundWhateverTheStep) {
  const VesselRecord vessel = Skimmer();
  const FlightState start = Start(_V(varn::kEarthRadius + 50, 0, 0), _V(-1, 0, 200));
  // The conic of the origin, where it comes down to 2 m above the ground.
  const VECTOR3 h = crossp(start.pos, start.vel);
  const VECTOR3 eVector = (start.pos * (dotp(start.vel, start.vel) - kMu / length(start.pos)) -
                           start.vel * dotp(start.pos, start.vel)) / kMu;
  const double p = dotp(h, h) / kMu, e = length(eVector), r = varn::kEarthRadius + 2;
  const double nu = -std::acos((p / r - 1) / e);  // before the periapsis: coming down
  const VECTOR3 ex = eVector / e, ey = crossp(unit(h), ex);
  const VECTOR3 crossing = (ex * std::cos(nu) + ey * std::sin(nu)) * r;
  for (double acceleration : {1.0, 100.0, 1000.0, 100000.0}) {
    const double dt = kFrame * acceleration;
    FlightState state = start;
    varn::FlightStep step;
    std::vector<varn::PropellantEntry> tanks;
    for (int k = 0; k < 100000 && !step.touchedDown; ++k) state = (step = varn::StepFreeFlight(vessel, state, {}, dt, tanks)).next;
    ASSERT_TRUE(step.touchedDown) << "x" << acceleration;
    EXPECT_LT(length(state.pos - crossing), 1.0) << "x" << acceleration;
    EXPECT_NEAR(varn::TouchdownHeight(vessel, state.pos, state.rot), 0, 1e-3) << "x" << acceleration;
  }
}

TEST(GroundCrossing, NothingPassesThroughThePlanet) {
  // An orbit whose periapsis lies 20 km under the ground, met at time acceleration 100000: the
  // step ends on the ground, on the way down.
  const VesselRecord vessel = Skimmer();
  const double rp = varn::kEarthRadius - 20000, ra = varn::kEarthRadius + 150000, a = (rp + ra) / 2;
  FlightState state = Start(_V(ra, 0, 0), _V(0, 0, std::sqrt(kMu * (2 / ra - 1 / a))));
  std::vector<varn::PropellantEntry> tanks;
  varn::FlightStep step;
  for (int k = 0; k < 10 && !step.touchedDown; ++k)
    state = (step = varn::StepFreeFlight(vessel, state, {}, kFrame * 100000, tanks)).next;
  ASSERT_TRUE(step.touchedDown);
  EXPECT_NEAR(varn::TouchdownHeight(vessel, state.pos, state.rot), 0, 1e-3);
  EXPECT_LT(dotp(state.pos, state.vel), 0);
}

}  // namespace
