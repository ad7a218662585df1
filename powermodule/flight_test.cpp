// The module through the host's physics: each attitude group turns it about one axis or pushes
// it along one, the ion engines accelerate it and draw the tank, and the wings keep facing the
// Sun while the module turns. Expected values come from textbook formulas: torque r × F,
// angular acceleration torque / moment of inertia, the rocket equation.
#include "ppb_test_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace ppbtest;

namespace {

const double kMass = 6300 + 1200;        // empty mass and a full tank
const double kAttitudeThrust = 250;
const double kIsp = 27000;
const double kIonThrust = 0.589;
const VECTOR3 kPmi = _V(8, 8, 6);        // per unit mass
const double kSeconds = 1;
const int kSteps = 50;                   // kSeconds at the default step length

struct Motion {
  VECTOR3 vrot, rvel;
  double tankMass;
};

// Runs the module in its orbit for kSeconds with a group at full level (none: type -1) and
// returns its angular velocity (vessel frame), velocity and tank.
Motion Fly(int groupType, const std::vector<std::string>& ownLines = {}, int steps = kSteps) {
  auto sim = LoadOrbiting(ownLines);
  if (groupType >= 0) sim->Interface(kName)->SetThrusterGroupLevel(static_cast<THGROUP_TYPE>(groupType), 1);
  Steps(*sim, steps);
  const varn::VesselRecord& r = Record(*sim);
  EXPECT_TRUE(sim->Errors().empty());
  return Motion{r.vrot, r.rvel, r.propellants.at(0).mass};
}

// Net torque of thrusters of 250 N, each at its position pushing along its direction.
VECTOR3 Torque(const std::vector<std::pair<VECTOR3, VECTOR3>>& thrusters) {
  VECTOR3 torque = _V(0, 0, 0);
  for (const auto& t : thrusters) torque += crossp(t.first, t.second * kAttitudeThrust);
  return torque;
}

const VECTOR3 kFR = _V(6, 0, 10), kFL = _V(-6, 0, 10), kRR = _V(6, 0, -10), kRL = _V(-6, 0, -10);
const VECTOR3 kUp = _V(0, 1, 0), kDown = _V(0, -1, 0), kFwd = _V(0, 0, 1), kBack = _V(0, 0, -1);

// Each rotation group spins the module up about its one axis, in its sense, at torque over the
// principal moment of inertia (PMI × mass), and leaves its path alone.
TEST(PpbFlight, RotationGroupsTurnAboutOneAxis) {
  const Motion still = Fly(-1);
  const struct {
    THGROUP_TYPE type;
    VECTOR3 torque;
    VECTOR3 axis;  // the table's axis and sense
  } cases[] = {
      {THGROUP_ATT_PITCHUP, Torque({{kFR, kUp}, {kFL, kUp}, {kRR, kDown}, {kRL, kDown}}), _V(-1, 0, 0)},
      {THGROUP_ATT_PITCHDOWN, Torque({{kFR, kDown}, {kFL, kDown}, {kRR, kUp}, {kRL, kUp}}), _V(1, 0, 0)},
      {THGROUP_ATT_YAWRIGHT, Torque({{kFL, kFwd}, {kRL, kFwd}, {kFR, kBack}, {kRR, kBack}}), _V(0, 1, 0)},
      {THGROUP_ATT_YAWLEFT, Torque({{kFR, kFwd}, {kRR, kFwd}, {kFL, kBack}, {kRL, kBack}}), _V(0, -1, 0)},
      {THGROUP_ATT_BANKRIGHT, Torque({{kFR, kDown}, {kFL, kUp}, {kRR, kDown}, {kRL, kUp}}), _V(0, 0, -1)},
      {THGROUP_ATT_BANKLEFT, Torque({{kFR, kUp}, {kFL, kDown}, {kRR, kUp}, {kRL, kDown}}), _V(0, 0, 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    varn::ExpectVectorNear(unit(c.torque), c.axis, 0, "the reference torque's axis");
    const VECTOR3 alpha = _V(c.torque.x / (kPmi.x * kMass), c.torque.y / (kPmi.y * kMass), c.torque.z / (kPmi.z * kMass));
    const Motion m = Fly(c.type);
    varn::ExpectVectorNear(m.vrot, alpha * kSeconds, length(alpha) * kSeconds * 1e-4, "rotation");
    varn::ExpectVectorNear(m.rvel, still.rvel, 1e-9, "velocity");
  }
}

// Each translation group pushes the module along its one axis (the module's axes lie along the
// global ones here) at the members' thrust over the mass, and does not turn it.
TEST(PpbFlight, TranslationGroupsPushWithoutTurning) {
  const Motion still = Fly(-1);
  const struct {
    THGROUP_TYPE type;
    VECTOR3 direction;
    int members;
  } cases[] = {{THGROUP_ATT_RIGHT, _V(1, 0, 0), 2},   {THGROUP_ATT_LEFT, _V(-1, 0, 0), 2},
               {THGROUP_ATT_UP, _V(0, 1, 0), 4},      {THGROUP_ATT_DOWN, _V(0, -1, 0), 4},
               {THGROUP_ATT_FORWARD, _V(0, 0, 1), 4}, {THGROUP_ATT_BACK, _V(0, 0, -1), 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    const Motion m = Fly(c.type);
    const double gain = c.members * kAttitudeThrust / kMass * kSeconds;
    varn::ExpectVectorNear(m.rvel - still.rvel, c.direction * gain, gain * 1e-4, "velocity gained");
    varn::ExpectVectorNear(m.vrot, _V(0, 0, 0), 1e-12, "rotation");
    EXPECT_NEAR(kMass - 1200 + m.tankMass, kMass - c.members * kAttitudeThrust / kIsp * kSeconds, 1e-9);
  }
}

// The main engines of each configuration push along +z at (4 - eng_conf) × 0.589 N and burn
// thrust / Isp: the velocity gained is the rocket equation's Isp ln(m0 / m1).
TEST(PpbFlight, IonEnginesOfEachConfiguration) {
  const int steps = 500;  // 10 s
  const double seconds = steps * 0.02;
  const Motion still = Fly(-1, {}, steps);
  for (int conf = 0; conf < 4; ++conf) {
    SCOPED_TRACE(conf);
    const Motion m = Fly(THGROUP_MAIN, {"eng_conf " + std::to_string(conf)}, steps);
    const double thrust = (4 - conf) * kIonThrust;
    const double burnt = thrust / kIsp * seconds;
    EXPECT_NEAR(1200 - m.tankMass, burnt, 1e-9);  // the tank's rounding, step by step
    const double gain = kIsp * std::log(kMass / (kMass - burnt));
    varn::ExpectVectorNear(m.rvel - still.rvel, _V(0, 0, gain), gain * 1e-3, "velocity gained");
    varn::ExpectVectorNear(m.vrot, _V(0, 0, 0), 1e-15, "rotation");
  }
}

// Turning slowly, the module keeps its wings on the Sun: after each step they face it to within
// the turn of one step.
TEST(PpbFlight, WingsFollowTheSunWhileTheModuleTurns) {
  const double oneStepTurn = 2 * M_PI * 0.04 * 0.02;
  for (const VECTOR3& vrot : {_V(0, 3, 0), _V(0, -6, 0), _V(0.4, 2, -0.3)}) {
    SCOPED_TRACE(std::to_string(vrot.x) + " " + std::to_string(vrot.y) + " " + std::to_string(vrot.z));
    auto sim = LoadModule(OrbitingLines({"SOLP 0 0 1 0.5"}, _V(10, 0, 0), vrot));
    Steps(*sim, 800);  // catching up takes at most 12.5 s
    double worst = 0, turned = 0;
    VECTOR3 start = SunDirection(*sim);
    for (int i = 0; i < 1000; ++i) {
      sim->Step();
      worst = std::max(worst, std::fabs(AngleInXZ(SunDirection(*sim), WingFacing(*sim, 112))));
    }
    turned = std::fabs(AngleInXZ(start, SunDirection(*sim)));
    EXPECT_LE(worst, oneStepTurn);
    EXPECT_GT(turned, 0.5);  // the Sun moved well round in the module's frame meanwhile
  }
}

}  // namespace
