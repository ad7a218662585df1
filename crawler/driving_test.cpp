/*
 * Drives one crawler, linked straight into the test, through travel, speed limits, coasting,
 * rear-cab driving, turning, jacking and reseating checks. Position change is measured in metres
 * with the fixture's ground-step helper. Keypad + adds 0.01 of speed per frame, so frame counts
 * set speeds directly, and one second of travel covers 0.833 m per unit of speed. Most tests step
 * once before driving, because held keys are not taken until the first step.
 */
#include "crawler_test_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace crawlertest;
using crawler::kDegree;
using varn::Simulation;

namespace {

const double kDt = 0.02;  // the test options' step length

// Places the crawler on the pad point itself, facing headingDeg.
std::unique_ptr<Simulation> LoneCrawler(double headingDeg, varn::HostOptions options = varn::TestOptions()) {
  varn::ScenarioBuilder scenario;
  AddCrawler(scenario, "Crawler", 0, 0, headingDeg);
  return LoadLinked(scenario.Text(), std::move(options));
}

// Engages a gear and holds numeric keypad + for the given number of frames (0.01 each).
void Drive(Simulation& sim, DWORD gearKey, int speedFrames) {
  sim.PressKey(gearKey);
  HoldKey(sim, OAPI_KEY_ADD, speedFrames);
}

const varn::VesselRecord& Record(Simulation& sim) { return *sim.Find("Crawler"); }

// Ground travel of the crawler over a number of frames.
GroundStep TravelOver(Simulation& sim, int frames) {
  // Reads the start position before stepping; the record's lon and lat go straight to
  // GroundStepBetween, which needs radians.
  const double lon = Record(sim).lon, lat = Record(sim).lat;
  RunFrames(sim, frames);
  return GroundStepBetween(lon, lat, Record(sim).lon, Record(sim).lat);
}

}  // namespace

// 100 frames of keypad + give speed 1.0, and 50 frames of 0.02 s make one second. The crawler must
// therefore cover 0.833 m, split by the cosine and sine of the heading: at 90 degrees all of it
// goes east.
TEST(CrawlerTravel, CoversSpeedFactorMetresPerSecondOfSpeedOnEveryHeading) {
  for (double headingDeg : {0.0, 45.0, 90.0, 135.0, 180.0, 270.0}) {
    SCOPED_TRACE(headingDeg);
    auto sim = LoneCrawler(headingDeg);
    sim->Step();
    Drive(*sim, OAPI_KEY_NUMPAD8, 100);
    const double speed = CrawlerOf(*sim).Speed();
    ASSERT_NEAR(speed, 1.0, 1e-12);
    const GroundStep step = TravelOver(*sim, 50);
    const double metres = 0.833 * speed;
    EXPECT_NEAR(step.north, metres * std::cos(headingDeg * kDegree), 1e-6);
    EXPECT_NEAR(step.east, metres * std::sin(headingDeg * kDegree), 1e-6);
  }
}

// 300 frames would reach 3.00, but speed stops at 2.78; the same number of minus frames brings it
// to exactly 0 and no lower.
TEST(CrawlerTravel, SpeedKeysStopAtTheLimit) {
  auto sim = LoneCrawler(0);
  sim->Step();
  Drive(*sim, OAPI_KEY_NUMPAD8, 300);
  EXPECT_EQ(CrawlerOf(*sim).Speed(), 2.78);
  HoldKey(*sim, OAPI_KEY_SUBTRACT, 300);
  EXPECT_EQ(CrawlerOf(*sim).Speed(), 0.0);
}

// No step runs first and the gear is neutral, so keypad + changes nothing and the position stays
// bit for bit the same.
TEST(CrawlerTravel, FreshCrawlerInNeutralIgnoresSpeedKeysAndStays) {
  auto sim = LoneCrawler(0);
  const double lon = Record(*sim).lon, lat = Record(*sim).lat;
  HoldKey(*sim, OAPI_KEY_ADD, 50);
  EXPECT_EQ(CrawlerOf(*sim).Speed(), 0.0);
  EXPECT_EQ(Record(*sim).lon, lon);
  EXPECT_EQ(Record(*sim).lat, lat);
}

// In neutral the crawler rolls on in its last gear's direction while the speed bleeds off by
// 0.01 a step, then stands.
TEST(CrawlerTravel, CoastsInNeutralInTheLastGearsDirection) {
  const struct {
    DWORD gearKey;
    double sign;
    double dt = kDt;  // the step length
  } cases[] = {{OAPI_KEY_NUMPAD8, 1}, {OAPI_KEY_NUMPAD2, -1}, {OAPI_KEY_NUMPAD8, 1, 0.05}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.gearKey);
    varn::HostOptions options = varn::TestOptions();
    options.dt = c.dt;
    auto sim = LoneCrawler(0, options);
    sim->Step();
    // 50 frames give 0.50 before neutral is chosen. The coasting speeds sum to 50 × 0.51 / 2 =
    // 12.75, so the distance is 0.833 × dt × 12.75: about 0.212 m at 0.02 s and 0.531 m at 0.05 s.
    // The 0.05 s case shows the speed bleeds 0.01 per step, not per second.
    Drive(*sim, c.gearKey, 50);
    sim->PressKey(OAPI_KEY_NUMPAD4);
    const GroundStep coast = TravelOver(*sim, 50);
    EXPECT_EQ(CrawlerOf(*sim).Speed(), 0.0);
    // Each step moves at the speed it starts with: 0.50, 0.49, ... 0.01.
    EXPECT_NEAR(coast.north, c.sign * 0.833 * c.dt * 12.75, 1e-6);
    // Once speed reaches 0, the crawler must not drift at all, even by rounding.
    const GroundStep standing = TravelOver(*sim, 10);
    EXPECT_EQ(standing.north, 0.0);
  }
}

// Driving from the rear cab reverses every direction of travel; the cab follows the camera view
// only while in neutral.
TEST(CrawlerTravel, RearCabReversesEveryDirection) {
  const struct {
    const char* name;
    bool rearCabView;      // view 1 chosen in neutral before engaging
    DWORD gearKey;
    bool thenNeutral;
    bool rearViewInGear;   // view 1 chosen while in gear: the cab stays
    double sign;
  } cases[] = {
      {"forward", false, OAPI_KEY_NUMPAD8, false, false, 1},
      {"reverse", false, OAPI_KEY_NUMPAD2, false, false, -1},
      {"rear cab forward", true, OAPI_KEY_NUMPAD8, false, false, -1},
      {"rear cab reverse", true, OAPI_KEY_NUMPAD2, false, false, 1},
      {"neutral after forward", false, OAPI_KEY_NUMPAD8, true, false, 1},
      {"neutral after reverse", false, OAPI_KEY_NUMPAD2, true, false, -1},
      {"rear cab neutral after forward", true, OAPI_KEY_NUMPAD8, true, false, -1},
      {"rear cab neutral after reverse", true, OAPI_KEY_NUMPAD2, true, false, 1},
      {"rear view chosen in gear", false, OAPI_KEY_NUMPAD8, false, true, 1},
  };
  // One V press in neutral selects view 1, which switches driving to the rear cab. The sign says
  // whether five frames of travel must head north or south. In the last case view 1 is chosen
  // after forward is engaged, so the cab and the direction stay unchanged.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto sim = LoneCrawler(0);
    sim->Step();
    if (c.rearCabView) {
      sim->PressKey(OAPI_KEY_V);
      sim->Step();
      EXPECT_EQ(CrawlerOf(*sim).RearCab(), 1);
    }
    Drive(*sim, c.gearKey, 50);
    if (c.rearViewInGear) {
      sim->PressKey(OAPI_KEY_V);
      sim->Step();
    }
    if (c.thenNeutral) sim->PressKey(OAPI_KEY_NUMPAD4);
    const GroundStep step = TravelOver(*sim, 5);
    EXPECT_GT(c.sign * step.north, 0.0);
  }
}

TEST(CrawlerTurning, EachSideTurnsAtItsOwnRateAlsoStandingStill) {
  const struct {
    DWORD key;
    double steering;
    double headingRate;  // rad/s
    double dt = kDt;     // the step length
  } cases[] = {
      {OAPI_KEY_NUMPAD1, 0.6, -1.5 * kDegree}, {OAPI_KEY_NUMPAD3, 0.4, 0.01}, {OAPI_KEY_NUMPAD3, 0.4, 0.01, 0.05}};
  // No gear is engaged, so any heading change is turning on the spot. Ten frames move steering
  // 0.01 each from 0.5: keypad 1 reaches 0.6 and turns at -1.5 degrees a second, keypad 3 reaches
  // 0.4 and turns at +0.01 rad a second. The 0.05 s row checks the rate does not depend on step
  // length.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.steering);
    varn::HostOptions options = varn::TestOptions();
    options.dt = c.dt;
    auto sim = LoneCrawler(90, options);
    sim->Step();
    HoldKey(*sim, c.key, 10);
    EXPECT_NEAR(CrawlerOf(*sim).Steering(), c.steering, 1e-12);
    const double before = Record(*sim).heading;
    RunSeconds(*sim, 1.0);
    EXPECT_NEAR(Record(*sim).heading - before, c.headingRate, 1e-9);
    EXPECT_EQ(AnimationState(*sim, kSteering), CrawlerOf(*sim).Steering());
  }
}

TEST(CrawlerTurning, HeadingWrapsAroundTheFullTurn) {
  const struct {
    double headingDeg;
    DWORD key;
  } cases[] = {{0.5, OAPI_KEY_NUMPAD1}, {359.9, OAPI_KEY_NUMPAD3}};
  // Starting just above zero and turning down, or just below a full turn and turning up, forces
  // the heading across the seam. It must stay in [0, kFullTurn), and remainder gives the signed
  // turn across that seam.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.headingDeg);
    auto sim = LoneCrawler(c.headingDeg);
    sim->Step();
    HoldKey(*sim, c.key, 2);
    RunSeconds(*sim, 1.0);
    const double heading = Record(*sim).heading;
    EXPECT_GE(heading, 0.0);
    EXPECT_LT(heading, crawler::kFullTurn);
    const double turned = std::remainder(heading - c.headingDeg * kDegree, crawler::kFullTurn);
    EXPECT_LT(std::fabs(turned), 2 * kDegree);
  }
}

TEST(CrawlerTurning, RecentringTakesFiveStepsFromFiftyFiveHundredthsTurningAllTheWay) {
  auto sim = LoneCrawler(90);
  sim->Step();
  // Five frames leave steering at 0.55. Keypad 5 then takes it back to 0.5 in five steps, and the
  // heading still falls on each of them, the last included; after that, further steps leave the
  // heading untouched.
  HoldKey(*sim, OAPI_KEY_NUMPAD1, 5);
  ASSERT_NEAR(CrawlerOf(*sim).Steering(), 0.55, 1e-12);
  sim->PressKey(OAPI_KEY_NUMPAD5);
  for (int step = 1; step <= 5; ++step) {
    SCOPED_TRACE(step);
    const double before = Record(*sim).heading;
    sim->Step();
    EXPECT_LT(Record(*sim).heading, before);
  }
  EXPECT_EQ(CrawlerOf(*sim).Steering(), 0.5);
  EXPECT_FALSE(CrawlerOf(*sim).Recentring());
  const double settled = Record(*sim).heading;
  RunFrames(*sim, 5);
  EXPECT_EQ(Record(*sim).heading, settled);
}

// Steering to full lock and back leaves a rounding residue of 0.01 steps; the crawler must not
// keep turning, nor show its trucks turned, with its wheel centred.
TEST(CrawlerTurning, SteeringBackFromFullLockStopsTheTurn) {
  const struct {
    DWORD away, back;
  } cases[] = {{OAPI_KEY_NUMPAD3, OAPI_KEY_NUMPAD1}, {OAPI_KEY_NUMPAD1, OAPI_KEY_NUMPAD3}};
  // Holding for 60 frames overshoots 0.5 ± 0.5, so steering rests at full lock. Fifty frames back
  // must land on exactly 0.5, after which neither the heading nor the truck animation may move.
  for (const auto& c : cases) {
    auto sim = LoneCrawler(90);
    sim->Step();
    HoldKey(*sim, c.away, 60);
    HoldKey(*sim, c.back, 50);
    EXPECT_EQ(CrawlerOf(*sim).Steering(), 0.5);
    const double heading = Record(*sim).heading;
    RunFrames(*sim, 50);
    EXPECT_EQ(Record(*sim).heading, heading);
    EXPECT_EQ(AnimationState(*sim, kSteering), 0.5);  // the trucks show it centred too
  }
}

TEST(CrawlerJacks, JackKeysToggleAndReverse) {
  using crawler::Hold;
  using crawler::Lower;
  using crawler::Raise;
  const struct {
    std::vector<DWORD> keys;
    crawler::JackCommand command;
    double seconds = 0;   // run after the keys, at a step of 0.05 s
    double deckLift = 0;  // 0.01 a second
  } cases[] = {
      {{OAPI_KEY_K}, Raise},
      {{OAPI_KEY_J}, Lower},
      {{OAPI_KEY_K, OAPI_KEY_K}, Hold},
      {{OAPI_KEY_J, OAPI_KEY_J}, Hold},
      {{OAPI_KEY_K, OAPI_KEY_J}, Lower},
      {{OAPI_KEY_J, OAPI_KEY_K}, Raise},
      {{OAPI_KEY_J, OAPI_KEY_J, OAPI_KEY_K}, Raise},  // lowering: J stops it, K raises
      {{OAPI_KEY_K}, Raise, 50, 0.5},
  };
  // Each row starts a fresh crawler with 0.05 s steps, and every jack key is consumed even before
  // a step. The same key twice holds, the opposite key switches direction, and J J K shows raising
  // can follow a hold. The last row runs 50 s at 0.01 a second, for 0.5.
  for (const auto& c : cases) {
    varn::HostOptions options = varn::TestOptions();
    options.dt = 0.05;
    auto sim = LoneCrawler(0, options);
    for (DWORD key : c.keys) EXPECT_EQ(sim->PressKey(key), 1);
    EXPECT_EQ(CrawlerOf(*sim).CurrentJackCommand(), c.command);
    RunSeconds(*sim, c.seconds);
    EXPECT_NEAR(CrawlerOf(*sim).DeckLift(), c.deckLift, 1e-9);
  }
}

TEST(CrawlerJacks, DeckRisesFullyInOneHundredSecondsAndStops) {
  auto sim = LoneCrawler(0);
  // Lift reaches 1.0 after 100 s and stays there while the command remains Raise. At full lift the
  // launcher point stands 2 above its base, and attachment 1 matches it; 110 s of lowering returns
  // both to the bottom exactly.
  sim->PressKey(OAPI_KEY_K);
  RunSeconds(*sim, 100);
  EXPECT_NEAR(CrawlerOf(*sim).DeckLift(), 1.0, 1e-9);
  RunSeconds(*sim, 10);
  const VARNCRAWLER& c = CrawlerOf(*sim);
  EXPECT_EQ(c.DeckLift(), 1.0);
  EXPECT_EQ(c.CurrentJackCommand(), crawler::Raise);
  EXPECT_EQ(AnimationState(*sim, kDeckLift), 1.0);
  EXPECT_NEAR(c.LauncherPointPos().y, crawler::kLauncherPointBase + 2, 1e-12);
  EXPECT_NEAR(Record(*sim).attachments[1].pos.y, crawler::kLauncherPointBase + 2, 1e-12);

  sim->PressKey(OAPI_KEY_J);
  RunSeconds(*sim, 110);
  EXPECT_EQ(CrawlerOf(*sim).DeckLift(), 0.0);
  EXPECT_NEAR(Record(*sim).attachments[1].pos.y, crawler::kLauncherPointBase, 1e-12);
}

// Old host builds take the moved position through the temporary state file; the crawler ends
// where it does on a new host.
TEST(CrawlerTravel, OldHostReseatsThroughTheStateFileToTheSamePlace) {
  double lon[2], lat[2];
  // Build 160903 moves the crawler without leaving a VARNCRAWLER state file, while 160902 goes
  // through one. After the same drive and turn, both must end within 1e-12 of each other.
  for (int build : {160903, 160902}) {
    varn::HostOptions options = varn::TestOptions();
    options.hostBuild = build;
    auto sim = LoneCrawler(30, options);
    sim->Step();
    Drive(*sim, OAPI_KEY_NUMPAD8, 100);
    HoldKey(*sim, OAPI_KEY_NUMPAD1, 10);
    RunSeconds(*sim, 1);
    const int i = build == 160903 ? 0 : 1;
    lon[i] = Record(*sim).lon;
    lat[i] = Record(*sim).lat;
    const auto& files = varn::MemoryFiles(options).files;
    EXPECT_EQ(files.count("VARNCRAWLER"), build == 160903 ? 0u : 1u);
  }
  EXPECT_NEAR(lon[1], lon[0], 1e-12);
  EXPECT_NEAR(lat[1], lat[0], 1e-12);
}
