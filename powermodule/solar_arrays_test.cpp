// The solar arrays: the three stages with their interlocks and timings, the deploy state, and
// the wings tracking the Sun or locking.
#include "ppb_test_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ppbtest;

namespace {

const double kDt = 0.02;                   // the tests' step length (the host's default)
const double kTurnPerStep = 0.04 * kDt;    // tracking position per step
const double kTiming = kDt + 1e-9;         // motions end on the step that passes their time

// Steps until the animation reaches state, for at most limit seconds; returns the time taken.
double StepsUntil(varn::Simulation& sim, AnimationIndex animation, double state, double limit) {
  const double start = sim.Time();
  while (Animation(sim, animation) != state && sim.Time() - start < limit) sim.Step();
  return sim.Time() - start;
}

// From a new vessel: K twice opens PANEL1 (the first press only settles it to Closed); once the
// wings are out, 1 twice unfolds the panels and runs the end stage. The arrays count as deployed
// on the step in which PANELEXT comes to rest Open, and tracking starts on that step.
TEST(PpbSolarArrays, DeployFromKeysInOrderWithTheirTimings) {
  auto sim = LoadOrbiting();
  sim->Step();
  EXPECT_EQ(Press(*sim, OAPI_KEY_K), 1);
  sim->Step();
  EXPECT_EQ(SavedMechanism(*sim, "PANEL1").status, MECH_CLOSED);
  EXPECT_EQ(Animation(*sim, kPanel1), 0);
  Press(*sim, OAPI_KEY_K);
  EXPECT_NEAR(StepsUntil(*sim, kPanel1, 1, 12), 10, kTiming);

  // PANELEXT rests Open at 0 from the start: PANEL1 at its end only began the deployment.
  Steps(*sim, 100);
  EXPECT_EQ(SavedSolar(*sim).deployState, kDeploying);
  EXPECT_EQ(SavedSolar(*sim).trackingMode, kIdle);
  EXPECT_EQ(Animation(*sim, kPanelExt), 0);

  Press(*sim, OAPI_KEY_1);
  sim->Step();
  Press(*sim, OAPI_KEY_1);
  const double start = sim->Time();
  EXPECT_NEAR(StepsUntil(*sim, kPanelEnd, 1, 12), 1 / 0.15, kTiming);
  StepsUntil(*sim, kPanelExt, 1, 12);
  EXPECT_NEAR(sim->Time() - start, 10, kTiming);
  // At its end PANELEXT is still Opening; the next step sets it Open and deploys the arrays.
  EXPECT_EQ(SavedMechanism(*sim, "PANELEXT").status, MECH_OPENING);
  EXPECT_EQ(SavedSolar(*sim).deployState, kDeploying);
  const double wingBefore = Animation(*sim, kWingRotation);
  sim->Step();
  EXPECT_EQ(SavedMechanism(*sim, "PANELEXT").status, MECH_OPEN);
  EXPECT_EQ(SavedSolar(*sim).deployState, kDeployed);
  EXPECT_EQ(SavedSolar(*sim).trackingMode, kTracking);
  EXPECT_NE(Animation(*sim, kWingRotation), wingBefore);

  // Folding the panels again leaves the arrays deployed and tracking; swinging the wings in
  // stows them: they stop turning, and the display offers the deployment again.
  Press(*sim, OAPI_KEY_1);
  Steps(*sim, 600);
  EXPECT_EQ(Animation(*sim, kPanelExt), 0);
  EXPECT_EQ(SavedSolar(*sim).deployState, kDeployed);
  EXPECT_EQ(SavedSolar(*sim).trackingMode, kTracking);
  Press(*sim, OAPI_KEY_K);
  StepsUntil(*sim, kPanel1, 0, 12);
  sim->Step();
  EXPECT_EQ(SavedMechanism(*sim, "PANEL1").status, MECH_CLOSED);
  EXPECT_EQ(SavedSolar(*sim).deployState, kUndeployed);
  EXPECT_EQ(SavedSolar(*sim).trackingMode, kIdle);
  const double stowedAngle = Animation(*sim, kWingRotation);
  Record(*sim).vrot = _V(0, 0.05, 0);  // the Sun moves round the module: stowed wings stay
  Steps(*sim, 200);
  EXPECT_EQ(Animation(*sim, kWingRotation), stowedAngle);
  EXPECT_STREQ(HudLines(*sim).at(1).text, "V = Deploy Solar Panels");
  EXPECT_EQ(HudLines(*sim).size(), 2u);
  // And deploy again, back to tracking.
  EXPECT_EQ(Press(*sim, OAPI_KEY_V), 1);
  sim->Step();
  EXPECT_STREQ(HudLines(*sim).at(1).text, "Solar Panels Deploying");
  Steps(*sim, 1100);
  EXPECT_EQ(SavedSolar(*sim).deployState, kDeployed);
  EXPECT_EQ(SavedSolar(*sim).trackingMode, kTracking);
}

// V sets all three stages opening at once; the interlocks run them in order, so the whole
// deployment takes 20 s.
TEST(PpbSolarArrays, KeyVDeploysInOneGo) {
  auto sim = LoadOrbiting();
  EXPECT_EQ(Press(*sim, OAPI_KEY_V), 1);
  for (const char* key : {"PANEL1", "PANELEXT", "PANELEND"}) EXPECT_EQ(SavedMechanism(*sim, key).status, 3) << key;
  EXPECT_NEAR(StepsUntil(*sim, kPanel1, 1, 12), 10, kTiming);
  EXPECT_NEAR(Animation(*sim, kPanelEnd), 0.15 * kDt, 1e-12);  // started on PANEL1's last step
  StepsUntil(*sim, kPanelExt, 1, 12);
  EXPECT_NEAR(sim->Time(), 20, 2 * kTiming);
  sim->Step();
  EXPECT_EQ(SavedSolar(*sim).deployState, kDeployed);
}

// Closing PANEL1 waits for PANELEXT at exactly 0; the unfolding waits for PANEL1 at exactly 1.
TEST(PpbSolarArrays, InterlocksHoldEachStageUntilTheOtherIsAtItsEnd) {
  auto sim = LoadOrbiting({"PANEL1 1 1.0000", "PANELEXT 3 0.2900", "PANELEND 1 1.0000"});
  Steps(*sim, 50);  // PANELEXT on to 0.39
  Press(*sim, OAPI_KEY_K);
  Steps(*sim, 50);
  EXPECT_EQ(SavedMechanism(*sim, "PANEL1").status, MECH_CLOSING);
  EXPECT_EQ(Animation(*sim, kPanel1), 1);
  EXPECT_NEAR(Animation(*sim, kPanelExt), 0.49, 1e-9);

  Press(*sim, OAPI_KEY_1);  // PANELEXT and PANELEND close
  const double folding = StepsUntil(*sim, kPanelExt, 0, 10);
  EXPECT_NEAR(folding, 4.9, kTiming);
  EXPECT_EQ(Animation(*sim, kPanel1), 1);  // PANEL1 steps after PANELEXT reached 0
  sim->Step();
  EXPECT_NEAR(Animation(*sim, kPanel1), 1 - 0.1 * kDt, 1e-12);
  // With the wings no longer fully out, PANELEND stops where it is.
  const double endStage = Animation(*sim, kPanelEnd);
  Steps(*sim, 50);
  EXPECT_EQ(Animation(*sim, kPanelEnd), endStage);
  EXPECT_EQ(SavedMechanism(*sim, "PANELEND").status, MECH_CLOSING);

  // Pressing 1 before the wings are out sets both unfolding stages moving at once; they start on
  // the step on which PANEL1 reaches its end.
  sim.reset();
  auto fresh = LoadOrbiting({"PANEL1 3 0.5000", "PANELEXT 0 0.0000", "PANELEND 0 0.0000"});
  Press(*fresh, OAPI_KEY_1);
  EXPECT_EQ(SavedMechanism(*fresh, "PANELEXT").status, MECH_OPENING);
  EXPECT_EQ(SavedMechanism(*fresh, "PANELEND").status, MECH_OPENING);
  StepsUntil(*fresh, kPanel1, 1, 6);
  EXPECT_NEAR(Animation(*fresh, kPanelExt), 0.1 * kDt, 1e-12);
  EXPECT_NEAR(Animation(*fresh, kPanelEnd), 0.15 * kDt, 1e-12);
}

// K and 1 pressed while their stages move turn them back from where they are.
TEST(PpbSolarArrays, StagesTurnBackMidTravel) {
  const struct {
    std::vector<std::string> lines;
    DWORD key;
    std::vector<const char*> stages;
    std::vector<AnimationIndex> animations;
  } cases[] = {
      {{"PANEL1 3 0.5000", "PANELEXT 0 0.0000"}, OAPI_KEY_K, {"PANEL1"}, {kPanel1}},
      {{"PANEL1 1 1.0000", "PANELEXT 3 0.5000", "PANELEND 3 0.5000"},
       OAPI_KEY_1,
       {"PANELEXT", "PANELEND"},
       {kPanelExt, kPanelEnd}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stages[0]);
    auto sim = LoadOrbiting(c.lines);
    Steps(*sim, 2);  // on its way out
    EXPECT_EQ(Press(*sim, c.key), 1);
    for (const char* stage : c.stages) EXPECT_EQ(SavedMechanism(*sim, stage).status, MECH_CLOSING) << stage;
    std::vector<double> from;
    for (AnimationIndex a : c.animations) from.push_back(Animation(*sim, a));
    Steps(*sim, 50);
    EXPECT_NEAR(Animation(*sim, c.animations[0]), from[0] - 0.1, 1e-9);
    if (c.animations.size() > 1) {
      EXPECT_NEAR(Animation(*sim, c.animations[1]), from[1] - 0.15, 1e-9);
    }
  }
}

// A scenario may load the unfolding Open without deploying; the deploy state comes from "SOLP".
TEST(PpbSolarArrays, LoadedOpenStagesDoNotDeployByThemselves) {
  auto sim = LoadOrbiting({"PANEL1 1 1.0000", "PANELEXT 1 1.0000", "PANELEND 1 1.0000"});
  Steps(*sim, 100);
  EXPECT_EQ(SavedSolar(*sim).deployState, kUndeployed);
  EXPECT_EQ(SavedSolar(*sim).trackingMode, kIdle);
  EXPECT_EQ(Press(*sim, OAPI_KEY_2), 1);  // consumed, and nothing changes before deployment
  Steps(*sim, 10);
  EXPECT_EQ(SavedSolar(*sim).trackingMode, kIdle);
  EXPECT_EQ(Animation(*sim, kWingRotation), 0);
}

// Deployed and tracking: the wing root turns so that the face the mesh models towards +z looks
// at the Sun, whatever the module's attitude. The Sun's direction comes from the host's record.
TEST(PpbSolarArrays, TrackingTurnsTheWingsToFaceTheSun) {
  const VECTOR3 attitudes[] = {_V(0, 0, 0), _V(0, 90, 0), _V(0, -135, 0), _V(30, 20, 10), _V(-60, 170, 45)};
  for (const VECTOR3& arot : attitudes) {
    SCOPED_TRACE(std::to_string(arot.x) + " " + std::to_string(arot.y) + " " + std::to_string(arot.z));
    auto sim = LoadModule(OrbitingLines({"SOLP 0 0 1 0.1"}, arot));
    Steps(*sim, 700);  // half a turn takes 12.5 s
    const VECTOR3 sun = SunDirection(*sim);
    EXPECT_NEAR(AngleInXZ(sun, WingFacing(*sim, 112)), 0, 1e-6);
    EXPECT_NEAR(AngleInXZ(sun, WingFacing(*sim, 111)), 0, 1e-6);
    const double p = Animation(*sim, kWingRotation);
    EXPECT_GE(p, 0);
    EXPECT_LE(p, 1);
    EXPECT_EQ(SavedSolar(*sim).trackingMode, kTracking);
  }
}

// The wings turn the shorter way, by 0.04 turn per second of the previous step: not at all on
// the first step after loading. With the Sun exactly half a turn away they turn up.
TEST(PpbSolarArrays, TurnsByThePreviousStepTheShorterWay) {
  // Falling straight at the planet with the module's axes along the global ones: the Sun lies
  // exactly along -x, which is tracking position 0.75.
  auto sim = LoadModule({"SOLP 0 0 1 0.25", "STATUS Orbiting Earth", "RPOS -6771010 0 0", "RVEL 0 0 0",
                         "AROT 0 0 0", "VROT 0 0 0"});
  sim->Step();
  EXPECT_EQ(Animation(*sim, kWingRotation), 0.25);
  sim->Step();
  EXPECT_NEAR(Animation(*sim, kWingRotation), 0.25 + kTurnPerStep, 1e-12);
  sim.reset();

  const struct {
    double from, to;  // loaded position, expected after the second step
  } cases[] = {{0.7, 0.7 + kTurnPerStep}, {0.8, 0.8 - kTurnPerStep}, {0.1, 0.1 - kTurnPerStep},
               {0.3, 0.3 + kTurnPerStep}, {0.7498, 0.75},             {0.7504, 0.75}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from);
    auto other = LoadModule({"SOLP 0 0 1 " + std::to_string(c.from), "STATUS Orbiting Earth", "RPOS -6771010 0 0",
                             "RVEL 0 0 0", "AROT 0 0 0", "VROT 0 0 0"});
    Steps(*other, 2);
    EXPECT_NEAR(Animation(*other, kWingRotation), c.to, 1e-12);
  }
}

// Across the 0..1 seam the shorter way is up through 1: from 0.6 turn above a target near 0
// the wings turn up, wrap, and stand on the target.
TEST(PpbSolarArrays, TurnsUpThroughTheSeam) {
  // Landed, the Sun's direction in the module frame is fixed; the heading turns it about the
  // module's y axis. The target position is the Sun's angle about y, from the host's record.
  auto targetOf = [](varn::Simulation& sim) {
    const VECTOR3 sun = SunDirection(sim);
    return (std::atan2(-sun.x, sun.z) + M_PI) / (2 * M_PI);
  };
  for (double heading : {0.0, 60.0, 120.0, 180.0, 240.0, 300.0}) {
    auto probe = LoadModule({"STATUS Landed Earth", "POS 90 0", "HEADING " + std::to_string(heading)});
    const double target = targetOf(*probe);
    probe.reset();
    if (target > 0.35) continue;  // the seam lies on the shorter way only from above target + 0.5
    SCOPED_TRACE(heading);
    const double from = target + 0.6;
    auto sim = LoadModule({"SOLP 0 0 1 " + std::to_string(from), "STATUS Landed Earth", "POS 90 0",
                           "HEADING " + std::to_string(heading)});
    Steps(*sim, 2);
    EXPECT_NEAR(Animation(*sim, kWingRotation), std::stod(std::to_string(from)) + kTurnPerStep, 1e-9);
    // 0.4 turn at 0.04 a second.
    double time = 0;
    while (std::fabs(Animation(*sim, kWingRotation) - target) > 1e-9 && time < 20) {
      sim->Step();
      time += kDt;
    }
    EXPECT_NEAR(time, 10, 2 * kTiming);
    return;
  }
  FAIL() << "no heading puts the Sun near position 0";
}

// With the Sun's direction exactly constant (a landed module) the wings stand on the target
// once there, at every time acceleration: no step off and back.
TEST(PpbSolarArrays, OnTargetTheWingsHoldStill) {
  for (double acceleration : {1.0, 10.0, 100.0}) {
    SCOPED_TRACE(acceleration);
    auto sim = LoadModule({"SOLP 0 0 1 0.0000", "STATUS Landed Earth", "POS 90 0", "HEADING 0"});
    oapiSetTimeAcceleration(acceleration);
    // The step is the accelerated one: after the first, which does not move, one such step.
    Steps(*sim, 2);
    EXPECT_NEAR(Animation(*sim, kWingRotation), kTurnPerStep * acceleration, 1e-12);
    // 0.25 turn away: 6.25 s of simulated time.
    const int steps = static_cast<int>(6.25 / (kDt * acceleration)) + 1;
    Steps(*sim, steps);
    EXPECT_NEAR(Animation(*sim, kWingRotation), 0.25, 1e-12);
    for (int i = 0; i < 20; ++i) {
      sim->Step();
      ASSERT_NEAR(Animation(*sim, kWingRotation), 0.25, 1e-12) << "step " << i;
    }
    EXPECT_NEAR(AngleInXZ(SunDirection(*sim), WingFacing(*sim, 112)), 0, 1e-6);
  }
}

// Locking turns the wings on to the stowed angle: down from 0.5, up through 1 from above it.
TEST(PpbSolarArrays, LockingEndsAtZeroFromEitherSide) {
  const struct {
    double from;
    double sense;
  } cases[] = {{0.5, -1}, {0.51, +1}, {0.75, +1}, {0.1, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from);
    auto sim = LoadOrbiting({"SOLP 0 0 2 " + std::to_string(c.from)});
    int steps = 0;
    double afterTwoSteps = -1;
    while (SavedSolar(*sim).trackingMode == kLocking && steps < 1000) {
      sim->Step();
      if (++steps == 2) afterTwoSteps = Animation(*sim, kWingRotation);
    }
    // The first step after loading does not move.
    EXPECT_NEAR(afterTwoSteps, c.from + c.sense * kTurnPerStep, 1e-12);
    const double travel = c.sense > 0 ? 1 - c.from : c.from;
    EXPECT_NEAR(steps * kDt, kDt + travel / 0.04, kTiming);
    EXPECT_EQ(SavedSolar(*sim).trackingMode, kLocked);
    EXPECT_EQ(SavedSolar(*sim).trackingPosition, 0);
    EXPECT_EQ(Animation(*sim, kWingRotation), 0);
  }
}

// Locked shows the wings at 0 but keeps the position; tracking again goes on from it.
TEST(PpbSolarArrays, LockedShowsZeroAndKeepsThePosition) {
  auto sim = LoadModule({"SOLP 0 0 3 0.3", "STATUS Orbiting Earth", "RPOS -6771010 0 0", "RVEL 0 0 0",
                         "AROT 0 0 0", "VROT 0 0 0"});
  EXPECT_EQ(Animation(*sim, kWingRotation), 0.3);  // as loaded
  Steps(*sim, 5);
  EXPECT_EQ(Animation(*sim, kWingRotation), 0);
  EXPECT_NEAR(SavedSolar(*sim).trackingPosition, 0.3, 1e-12);
  EXPECT_EQ(Press(*sim, OAPI_KEY_2), 1);
  EXPECT_EQ(SavedSolar(*sim).trackingMode, kTracking);
  sim->Step();
  EXPECT_NEAR(Animation(*sim, kWingRotation), 0.3 + kTurnPerStep, 1e-12);
  Press(*sim, OAPI_KEY_2);
  EXPECT_EQ(SavedSolar(*sim).trackingMode, kLocking);
  Press(*sim, OAPI_KEY_2);
  EXPECT_EQ(SavedSolar(*sim).trackingMode, kTracking);
}

}  // namespace
