// The module's scenario lines: their order and formats, reading them back in any case and with
// damaged values, example blocks, and save -> load -> save giving the same text in every state.
#include "ppb_test_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

using namespace ppbtest;

namespace {

// The lines of the module's block in the saved text, as written.
std::vector<std::string> BlockLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  bool inBlock = false;
  for (std::string line; std::getline(in, line);) {
    if (line == std::string(kName) + ":PPB") inBlock = true;
    else if (line == "END") inBlock = false;
    else if (inBlock) lines.push_back(line);
  }
  return lines;
}

TEST(PpbState, OwnLinesFirstInTheirOrderThenTheHosts) {
  auto sim = LoadOrbiting();
  const std::vector<std::string> lines = BlockLines(sim->SaveScenario());
  const std::vector<std::string> own = {"  ANT1 1 0.0000",     "  AIRLOCK 1 0.0000",     "  IONARM 1 0.0000",
                                        "  PANEL1 1 0.0000",   "  SOLP 2 0.0000 0 0.0000", "  PANELEXT 1 0.0000",
                                        "  PANELEND 1 0.0000", "  eng_conf 0 "};
  ASSERT_GT(lines.size(), own.size());
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + static_cast<long>(own.size())), own);
  EXPECT_EQ(lines[own.size()], "  STATUS Orbiting Earth");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "  PRPLEVEL 0:1.000000"), lines.end());
}

// Each line read alone, then saved: keywords in any case, values that do not scan leaving their
// field and those after it, numbers that are not finite counting as unreadable.
TEST(PpbState, ReadingLines) {
  const struct {
    const char* line;
    const char* key;
    const char* saved;
  } cases[] = {
      {"ant1 1 0.5000", "ANT1", "1 0.5000"},
      {"Airlock 3 0.25", "AIRLOCK", "3 0.2500"},
      {"PANEL1 3", "PANEL1", "3 0.0000"},
      {"PANEL1", "PANEL1", "1 0.0000"},
      {"IONARM 2 1.5", "IONARM", "2 1.5000"},
      {"PANELEND 7 0.3", "PANELEND", "7 0.3000"},
      {"panelext -1 0.1", "PANELEXT", "-1 0.1000"},
      {"AIRLOCK 3 nan", "AIRLOCK", "3 0.0000"},
      {"SOLP 0 0.0000 1 0.2500", "SOLP", "0 0.0000 1 0.2500"},
      {"solp 1 2.5 3 0.9", "SOLP", "1 2.5000 3 0.9000"},
      {"SOLP 0 abc 1 0.3", "SOLP", "0 0.0000 0 0.0000"},
      {"SOLP 1 0.5 x", "SOLP", "1 0.5000 0 0.0000"},
      {"SOLP 0 nan 1 0.3", "SOLP", "0 0.0000 0 0.0000"},
      {"SOLP 0 0 1 inf", "SOLP", "0 0.0000 1 0.0000"},
      {"SOLP", "SOLP", "2 0.0000 0 0.0000"},
      // Out of range: a state or mode reads as its start value, a position as the same angle.
      {"SOLP 9 0 1 0.5", "SOLP", "2 0.0000 1 0.5000"},
      {"SOLP 0 0 7 0.5", "SOLP", "0 0.0000 0 0.5000"},
      {"SOLP 0 0 -1 0.5", "SOLP", "0 0.0000 0 0.5000"},
      {"SOLP 0 0 1 -0.25", "SOLP", "0 0.0000 1 0.7500"},
      {"SOLP 0 0 1 3.25", "SOLP", "0 0.0000 1 0.2500"},
      {"SOLP 0 0 1 1e308", "SOLP", "0 0.0000 1 0.0000"},
      {"SOLP 0 0 1 1.0000", "SOLP", "0 0.0000 1 1.0000"},
      {"ENG_CONF 2", "eng_conf", "2 "},
      {"eng_conf x", "eng_conf", "0 "},
      {"eng_conf 12", "eng_conf", "12 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    auto sim = LoadOrbiting({c.line});
    EXPECT_EQ(Saved(*sim, c.key), c.saved);
    EXPECT_TRUE(sim->Errors().empty());
  }
}

// After every line the animations show the positions read so far (the wings their tracking
// position), whatever the statuses.
TEST(PpbState, LoadingShowsThePositions) {
  auto sim = LoadOrbiting({"PANEL1 0 0.5000", "AIRLOCK 2 0.2500", "IONARM 0 0.7500", "SOLP 0 0 3 0.4"});
  const double expected[6] = {0.25, 0.75, 0.5, 0.4, 0, 0};  // airlock, arms, PANEL1, wings, PANELEXT, PANELEND
  for (int a = 0; a < 6; ++a) EXPECT_EQ(Animation(*sim, static_cast<AnimationIndex>(a)), expected[a]) << a;
}

// Loaded out of range, the wings of a deployed module still follow the Sun and answer key 2.
TEST(PpbState, OutOfRangeTrackingStillTracks) {
  for (const char* line : {"SOLP 0 0 7 0.3", "SOLP 0 0 1 1e308"}) {
    SCOPED_TRACE(line);
    auto sim = LoadOrbiting({line});
    Steps(*sim, 800);
    EXPECT_EQ(SavedSolar(*sim).trackingMode, kTracking);
    EXPECT_NEAR(AngleInXZ(SunDirection(*sim), WingFacing(*sim, 112)), 0, 1e-6);
    EXPECT_EQ(Press(*sim, OAPI_KEY_2), 1);
    EXPECT_EQ(SavedSolar(*sim).trackingMode, kLocking);
  }
}

// Wings part-way out with the panels part-way unfolded (a hand-edited file) would lock every
// stage: unfolded panels put the wings fully out, and the keys work again.
TEST(PpbState, ContradictoryStagesAreResolved) {
  auto sim = LoadOrbiting({"PANEL1 3 0.5000", "PANELEXT 3 0.5000", "PANELEND 1 1.0000"});
  EXPECT_EQ(SavedMechanism(*sim, "PANEL1").position, 1);
  EXPECT_EQ(Animation(*sim, kPanel1), 1);
  Steps(*sim, 300);
  EXPECT_EQ(SavedMechanism(*sim, "PANELEXT").status, MECH_OPEN);
  Press(*sim, OAPI_KEY_1);
  Press(*sim, OAPI_KEY_K);
  Steps(*sim, 1100);  // folded in 10 s, then swung in
  EXPECT_EQ(Animation(*sim, kPanelExt), 0);
  EXPECT_EQ(Animation(*sim, kPanel1), 0);
  // Consistent lines stay as read.
  sim.reset();
  auto consistent = LoadOrbiting({"PANEL1 3 0.5000", "PANELEXT 0 0.0000"});
  EXPECT_EQ(SavedMechanism(*consistent, "PANEL1").position, 0.5);
}

// Example blocks, read and run.
TEST(PpbState, ExampleBlocks) {
  // Deployed and tracking, four engines, the other mechanisms closed.
  const std::vector<std::string> deployed = {"ANT1 0 0.0000",     "AIRLOCK 0 0.0000",       "IONARM 0 0.0000",
                                             "PANEL1 1 1.0000",   "SOLP 0 0.0000 1 0.2500", "PANELEXT 1 1.0000",
                                             "PANELEND 1 1.0000", "eng_conf 0 "};
  {
    auto sim = LoadOrbiting(deployed);
    const double states[6] = {0, 0, 1, 0.25, 1, 1};
    for (int a = 0; a < 6; ++a) EXPECT_EQ(Animation(*sim, static_cast<AnimationIndex>(a)), states[a]) << a;
    EXPECT_EQ(GroupMembers(Record(*sim), THGROUP_MAIN), std::vector<int>({0, 1, 2, 3}));
    std::vector<std::string> saved = BlockLines(sim->SaveScenario());
    saved.resize(deployed.size());
    for (size_t i = 0; i < deployed.size(); ++i) EXPECT_EQ(saved[i], "  " + deployed[i]);
    sim->Step();
    const std::vector<varn::HudText> hud = HudLines(*sim);
    ASSERT_EQ(hud.size(), 3u);
    EXPECT_STREQ(hud[0].text, "4 ion engines");
    EXPECT_STREQ(hud[1].text, "2 = Solar Panels Tracking/Lock");
    EXPECT_STREQ(hud[2].text, "Tracking");
  }
  {
    // One engine; the engine key then gives four.
    auto sim = LoadOrbiting({"eng_conf 3"});
    sim->Step();
    EXPECT_STREQ(HudLines(*sim).at(0).text, "1 ion engine");
    EXPECT_EQ(GroupMembers(Record(*sim), THGROUP_MAIN), std::vector<int>({0}));
    Press(*sim, OAPI_KEY_5);
    sim->Step();
    EXPECT_STREQ(HudLines(*sim).at(0).text, "4 ion engines");
  }
  {
    // Locking from 0.75 turns up to 1, then shows Locked.
    auto sim = LoadOrbiting({"SOLP 0 0.0000 2 0.7500"});
    double last = Animation(*sim, kWingRotation);
    while (SavedSolar(*sim).trackingMode == kLocking && sim->Time() < 10) {
      sim->Step();
      const double now = Animation(*sim, kWingRotation);
      if (now != 0) {
        EXPECT_GE(now, last);
      }
      last = now;
    }
    sim->Step();
    EXPECT_STREQ(HudLines(*sim).at(2).text, "Locked");
    EXPECT_EQ(Animation(*sim, kWingRotation), 0);
  }
  {
    // "Deploying" from a scenario shows until PANELEXT turns Open.
    auto sim = LoadOrbiting({"SOLP 1 0 0 0", "PANEL1 1 1.0000", "PANELEXT 3 0.9000"});
    int steps = 0;
    while (SavedMechanism(*sim, "PANELEXT").status != MECH_OPEN && steps < 100) {
      sim->Step();
      ++steps;
      if (SavedMechanism(*sim, "PANELEXT").status != MECH_OPEN) {
        EXPECT_STREQ(HudLines(*sim).at(1).text, "Solar Panels Deploying");
      }
    }
    EXPECT_STREQ(HudLines(*sim).at(1).text, "2 = Solar Panels Tracking/Lock");
  }
}

// Save, load the saved text, save again: the same text, in every state the module can be in.
TEST(PpbState, SaveLoadSaveGivesTheSameText) {
  const struct {
    const char* what;
    std::vector<std::string> lines;
    std::function<void(varn::Simulation&)> drive;
  } cases[] = {
      {"new", {}, [](varn::Simulation&) {}},
      {"deploying", {}, [](varn::Simulation& sim) {
         Press(sim, OAPI_KEY_V);
         Steps(sim, 637);
       }},
      {"tracking and firing",
       {"eng_conf 2"},
       [](varn::Simulation& sim) {
         Press(sim, OAPI_KEY_V);
         Steps(sim, 1100);
         sim.Interface(kName)->SetThrusterGroupLevel(THGROUP_MAIN, 0.7);
         Steps(sim, 13);
       }},
      {"locking", {"SOLP 0 0 1 0.3"}, [](varn::Simulation& sim) {
         Steps(sim, 20);
         Press(sim, OAPI_KEY_2);
         Steps(sim, 7);
       }},
      {"locked", {"SOLP 0 0 2 0.02"}, [](varn::Simulation& sim) { Steps(sim, 100); }},
      {"mechanisms moving",
       {"AIRLOCK 3 0.1234", "IONARM 2 0.8", "ANT1 3 0"},
       [](varn::Simulation& sim) { Steps(sim, 33); }},
      {"outside the ranges", {"PANEL1 7 1.7", "SOLP 9 -3.5 8 2.25", "eng_conf -4"}, [](varn::Simulation&) {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string first;
    {
      auto sim = LoadOrbiting(c.lines);
      c.drive(*sim);
      first = sim->SaveScenario();
    }
    auto reloaded = varn::LoadTestScenario(first);
    EXPECT_EQ(reloaded->SaveScenario(), first);
  }
}

}  // namespace
