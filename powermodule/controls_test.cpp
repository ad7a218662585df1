// Keys, the airlock, engine arms and antenna, the engine configurations with the ion mesh shown
// while firing, and the HUD lines.
#include "ppb_test_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ppbtest;

namespace {

const char* const kMechanismKeys[] = {"ANT1", "AIRLOCK", "IONARM", "PANEL1", "PANELEXT", "PANELEND"};

std::vector<int> Statuses(varn::Simulation& sim) {
  std::vector<int> statuses;
  for (const char* key : kMechanismKeys) statuses.push_back(SavedMechanism(sim, key).status);
  return statuses;
}

// Each key on a new vessel (every mechanism Open at 0, tracking Idle, four engines): what it
// changes at once and whether it is reported as consumed.
TEST(PpbControls, KeyTable) {
  const struct {
    DWORD key;
    int consumed;
    std::vector<int> statuses;  // ANT1, AIRLOCK, IONARM, PANEL1, PANELEXT, PANELEND
    int engines;
  } cases[] = {
      {OAPI_KEY_G, 1, {2, 1, 1, 1, 1, 1}, 0}, {OAPI_KEY_3, 1, {1, 2, 1, 1, 1, 1}, 0},
      {OAPI_KEY_4, 1, {1, 1, 2, 1, 1, 1}, 0}, {OAPI_KEY_K, 1, {1, 1, 1, 2, 1, 1}, 0},
      {OAPI_KEY_1, 1, {1, 1, 1, 1, 2, 2}, 0}, {OAPI_KEY_V, 1, {1, 1, 1, 3, 3, 3}, 0},
      {OAPI_KEY_2, 1, {1, 1, 1, 1, 1, 1}, 0}, {OAPI_KEY_5, 0, {1, 1, 1, 1, 1, 1}, 1},
      {OAPI_KEY_A, 0, {1, 1, 1, 1, 1, 1}, 0}, {OAPI_KEY_6, 0, {1, 1, 1, 1, 1, 1}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    auto sim = LoadOrbiting();
    EXPECT_EQ(Press(*sim, c.key), c.consumed);
    EXPECT_EQ(Statuses(*sim), c.statuses);
    EXPECT_EQ(Saved(*sim, "eng_conf"), std::to_string(c.engines) + " ");
    EXPECT_EQ(SavedSolar(*sim).trackingMode, kIdle);
    EXPECT_EQ(sim->ReleaseKey(c.key), 0);  // key-up events do nothing
    EXPECT_EQ(Statuses(*sim), c.statuses);
  }
}

// The tracking key: Tracking -> Locking; Locking or Locked -> Tracking; Idle stays. A mode
// outside the four loads as Idle, from which deployed arrays start tracking.
TEST(PpbControls, TrackingKey) {
  const struct {
    int from, to;
  } cases[] = {{kTracking, kLocking}, {kLocking, kTracking}, {kLocked, kTracking}, {kIdle, kIdle}, {7, kIdle}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from);
    auto sim = LoadOrbiting({"SOLP 2 0 " + std::to_string(c.from) + " 0.4"});
    EXPECT_EQ(Press(*sim, OAPI_KEY_2), 1);
    EXPECT_EQ(SavedSolar(*sim).trackingMode, c.to);
  }
}

// The engine key cycles 0 -> 1 -> 2 -> 3 -> 0, rebuilds the main-engine group and leaves the key
// to the host. A configuration outside the cycle, as a scenario may hold, comes back to 0.
TEST(PpbControls, EngineKeyCycle) {
  auto sim = LoadOrbiting();
  const struct {
    const char* saved;
    std::vector<int> members;
  } cycle[] = {{"1 ", {0, 1, 2}}, {"2 ", {0, 1}}, {"3 ", {0}}, {"0 ", {0, 1, 2, 3}}, {"1 ", {0, 1, 2}}};
  for (const auto& expected : cycle) {
    EXPECT_EQ(Press(*sim, OAPI_KEY_5), 0);
    EXPECT_EQ(Saved(*sim, "eng_conf"), expected.saved);
    EXPECT_EQ(GroupMembers(Record(*sim), THGROUP_MAIN), expected.members) << expected.saved;
  }
  sim.reset();
  for (const char* outside : {"4", "-1", "77", "2147483647"}) {
    SCOPED_TRACE(outside);
    auto other = LoadOrbiting({std::string("eng_conf ") + outside});
    EXPECT_TRUE(GroupMembers(Record(*other), THGROUP_MAIN).empty());
    EXPECT_EQ(Press(*other, OAPI_KEY_5), 0);
    EXPECT_EQ(Saved(*other, "eng_conf"), "0 ");
    EXPECT_EQ(GroupMembers(Record(*other), THGROUP_MAIN), std::vector<int>({0, 1, 2, 3}));
  }
}

// Key 5 while the main engines fire: the group keeps its level, the engines that leave it stop
// and those that join it fire, so the thrust, the propellant drawn, the display and the saved
// levels agree, and a reload fires the same engines.
TEST(PpbControls, EngineKeyWhileFiring) {
  auto sim = LoadOrbiting();
  sim->Interface(kName)->SetThrusterGroupLevel(THGROUP_MAIN, 0.5);
  const struct {
    int engines;
    const char* display;
  } cycle[] = {{3, "3 ion engines"}, {2, "2 ion engines"}, {1, "1 ion engine"}, {4, "4 ion engines"}};
  for (const auto& expected : cycle) {
    SCOPED_TRACE(expected.display);
    Press(*sim, OAPI_KEY_5);
    const std::vector<varn::ThrusterEntry>& thrusters = Record(*sim).thrusters;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(thrusters[i].level, i < expected.engines ? 0.5 : 0) << "engine " << i + 1;
    const double before = Record(*sim).propellants[0].mass;
    Steps(*sim, 50);
    // Half thrust of the firing engines at an Isp of 27000 m/s, for one second.
    const double flow = expected.engines * 0.5 * 0.589 / 27000;
    EXPECT_NEAR(before - Record(*sim).propellants[0].mass, flow, flow * 1e-6);
    EXPECT_STREQ(HudLines(*sim).at(0).text, expected.display);
  }
  Press(*sim, OAPI_KEY_5);  // three engines at half level
  const std::string saved = sim->SaveScenario();
  sim.reset();
  auto again = varn::LoadTestScenario(saved);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Record(*again).thrusters[i].level, i < 3 ? 0.5 : 0) << "engine " << i + 1;
  EXPECT_EQ(again->Interface(kName)->GetThrusterGroupLevel(THGROUP_MAIN), 0.5);
}

// AIRLOCK, IONARM and ANT1 start Open at 0: the first toggle only settles them to Closed, the
// second opens them in 10 s. ANT1 moves and is saved but shows nothing.
TEST(PpbControls, AirlockEngineArmsAndAntenna) {
  const struct {
    DWORD key;
    const char* line;
    int animation;  // -1: none
  } cases[] = {{OAPI_KEY_3, "AIRLOCK", kAirlock}, {OAPI_KEY_4, "IONARM", kIonArm}, {OAPI_KEY_G, "ANT1", -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    auto sim = LoadOrbiting();
    const std::vector<double> before = [&] {
      std::vector<double> states;
      for (const auto& a : Record(*sim).animations) states.push_back(a.state);
      return states;
    }();
    Press(*sim, c.key);
    sim->Step();
    EXPECT_EQ(SavedMechanism(*sim, c.line).status, MECH_CLOSED);
    EXPECT_EQ(SavedMechanism(*sim, c.line).position, 0);
    Press(*sim, c.key);
    Steps(*sim, 250);
    EXPECT_EQ(Saved(*sim, c.line), "3 0.5000");
    if (c.animation >= 0) {
      EXPECT_NEAR(Animation(*sim, static_cast<AnimationIndex>(c.animation)), 0.5, 1e-9);
    }
    // Pressed again while moving, it turns back from where it is.
    Press(*sim, c.key);
    Steps(*sim, 125);
    EXPECT_EQ(Saved(*sim, c.line), "2 0.2500");
    Press(*sim, c.key);
    Steps(*sim, 760);
    EXPECT_EQ(Saved(*sim, c.line), "1 1.0000");
    for (size_t a = 0; a < before.size(); ++a) {
      if (static_cast<int>(a) == c.animation) continue;
      EXPECT_EQ(Record(*sim).animations[a].state, before[a]) << "animation " << a;
    }
  }
}

// A closing hatch reaches 0 in one long step and rests Closed on the next; a status above 3 from
// a scenario moves like Opening and rests Open.
TEST(PpbControls, MechanismStepsFromScenarioStates) {
  varn::HostOptions options = varn::TestOptions();
  options.dt = 1;
  auto sim = LoadOrbiting({"AIRLOCK 2 0.0500", "IONARM 4 0.9500"}, options);
  sim->Step();
  EXPECT_EQ(Saved(*sim, "AIRLOCK"), "2 0.0000");
  EXPECT_EQ(Saved(*sim, "IONARM"), "4 1.0000");
  EXPECT_EQ(Animation(*sim, kAirlock), 0);
  EXPECT_EQ(Animation(*sim, kIonArm), 1);
  sim->Step();
  EXPECT_EQ(Saved(*sim, "AIRLOCK"), "0 0.0000");
  EXPECT_EQ(Saved(*sim, "IONARM"), "1 1.0000");
}

// The mesh of the firing engines shows above a main level of 0.1 and hides at exactly 0; levels
// in between leave it as it was.
TEST(PpbControls, IonMeshFollowsTheMainThrustLevel) {
  auto sim = LoadOrbiting();
  VESSEL* module = sim->Interface(kName);
  auto visible = [&](int mesh) { return Record(*sim).meshes.at(static_cast<size_t>(mesh)).visibility; };
  const struct {
    double level;
    WORD ppbion4;
  } steps[] = {{0.1, MESHVIS_NEVER}, {0.11, MESHVIS_ALWAYS}, {0.05, MESHVIS_ALWAYS}, {0, MESHVIS_NEVER},
               {0.05, MESHVIS_NEVER}, {1, MESHVIS_ALWAYS}};
  for (const auto& s : steps) {
    module->SetThrusterGroupLevel(THGROUP_MAIN, s.level);
    sim->Step();
    EXPECT_EQ(visible(4), s.ppbion4) << s.level;
  }

  // Four engines at full level; the key selects three: the next step hides "ppbion4" and shows
  // "ppbion3". Wrapping round from one engine to four hides the one-engine mesh.
  const WORD kShown = MESHVIS_ALWAYS, kHidden = MESHVIS_NEVER;
  const struct {
    std::vector<WORD> meshes;  // ppbion1 .. ppbion4 after the press and a step
  } cycle[] = {{{kHidden, kHidden, kShown, kHidden}},
               {{kHidden, kShown, kHidden, kHidden}},
               {{kShown, kHidden, kHidden, kHidden}},
               {{kHidden, kHidden, kHidden, kShown}}};
  for (const auto& expected : cycle) {
    Press(*sim, OAPI_KEY_5);
    module->SetThrusterGroupLevel(THGROUP_MAIN, 1);
    sim->Step();
    EXPECT_EQ(std::vector<WORD>({visible(1), visible(2), visible(3), visible(4)}), expected.meshes)
        << Saved(*sim, "eng_conf");
  }
}

struct HudCase {
  int width, height;
  int x, yDeploy, yTracking, yEngines;
};
// 1000x728 is just wide (728/1000 < 0.7284): 16 * 1000 / 1024 is 15 in integers, not 15.6.
const HudCase kHudSizes[] = {
    {1920, 1080, 310, 293, 315, 338}, {1024, 768, 10, 295, 311, 327}, {1000, 728, 160, 197, 212, 227}};

// Drawn in order engines, deploy state, tracking mode; on a wide display the lines move right
// and up.
TEST(PpbControls, HudLinesWithTheirColoursAndPlaces) {
  for (const HudCase& size : kHudSizes) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    varn::HostOptions options = varn::TestOptions();
    options.hudWidth = size.width;
    options.hudHeight = size.height;
    const struct {
      std::vector<std::string> lines;
      std::vector<std::string> texts;
      std::vector<DWORD> colours;
      std::vector<int> ys;
    } cases[] = {
        {{}, {"4 ion engines", "V = Deploy Solar Panels"}, {0x66FF66, 0x66FF66}, {size.yEngines, size.yDeploy}},
        {{"SOLP 1 0 0 0", "eng_conf 1"},
         {"3 ion engines", "Solar Panels Deploying"},
         {0x66FF66, 0x66FFFF},
         {size.yEngines, size.yDeploy}},
        {{"SOLP 0 0 1 0.25", "eng_conf 2"},
         {"2 ion engines", "2 = Solar Panels Tracking/Lock", "Tracking"},
         {0x66FF66, 0x66FF66, 0x66FFFF},
         {size.yEngines, size.yDeploy, size.yTracking}},
        {{"SOLP 0 0 2 0.25", "eng_conf 3"},
         {"1 ion engine", "2 = Solar Panels Tracking/Lock", "Locking"},
         {0x66FF66, 0x66FF66, 0x66FFFF},
         {size.yEngines, size.yDeploy, size.yTracking}},
        {{"SOLP 0 0 3 0.25", "eng_conf 9"},
         {"2 = Solar Panels Tracking/Lock", "Locked"},
         {0x66FF66, 0x66FFFF},
         {size.yDeploy, size.yTracking}},
        {{"SOLP 1 0 9 0.25", "eng_conf 9"}, {"Solar Panels Deploying"}, {0x66FFFF}, {size.yDeploy}},
    };
    for (const auto& c : cases) {
      auto sim = LoadOrbiting(c.lines, options);
      sim->Step();
      const std::vector<varn::HudText> drawn = HudLines(*sim);
      ASSERT_EQ(drawn.size(), c.texts.size()) << (c.lines.empty() ? "" : c.lines[0]);
      for (size_t i = 0; i < drawn.size(); ++i) {
        EXPECT_STREQ(drawn[i].text, c.texts[i].c_str());
        EXPECT_EQ(drawn[i].colour, c.colours[i]) << c.texts[i];
        EXPECT_EQ(drawn[i].x, size.x) << c.texts[i];
        EXPECT_EQ(drawn[i].y, c.ys[i]) << c.texts[i];
      }
    }
  }
}

}  // namespace
