// The capsule's keys with Shift and Ctrl, the side hatch, the cockpit, the focus, and the
// "MODE" and "FAIRING" lines.
#include "capsule_test_fixture.h"

#include "world.h"

#include <gtest/gtest.h>

#include <cstring>

namespace capsuletest {
namespace {

const int kFirstAux = 26;  // index of the first auxiliary thruster in the service module set

std::vector<double> AuxLevels(const VesselRecord& cm) {
  std::vector<double> levels;
  for (int i = kFirstAux; i < kFirstAux + 8; ++i) levels.push_back(cm.thrusters.at(static_cast<size_t>(i)).level);
  return levels;
}
const std::vector<double> kAuxOff(8, 0.0), kAuxOn(8, 1.0);

bool Exists(Simulation& sim, const std::string& name) { return sim.Find(name) != nullptr; }

TEST(CapsuleKeys, AuxiliaryThrustersRunOnlyWhileAIsHeld) {
  auto sim = LoadCapsule({"MODE 1"});
  const VesselRecord& cm = *sim->Find(kCapsule);
  EXPECT_EQ(sim->PressKey(OAPI_KEY_A), 1);
  EXPECT_EQ(AuxLevels(cm), kAuxOn);
  EXPECT_EQ(cm.thrusters[kFirstAux - 1].level, 0);  // nothing else fires
  EXPECT_EQ(sim->ReleaseKey(OAPI_KEY_A), 0);
  EXPECT_EQ(AuxLevels(cm), kAuxOff);

  // Another key while A is held stops them before it acts.
  sim->PressKey(OAPI_KEY_A);
  EXPECT_EQ(sim->PressKey(OAPI_KEY_S), 1);
  EXPECT_EQ(AuxLevels(cm), kAuxOff);
  EXPECT_EQ(MeshNames(cm).back(), "solar2");
}

// The arrays out (S) and the change from the stack to orbit at 109 km define the service module
// set again: its tank keeps what it holds and a burning engine burns on.
TEST(CapsuleKeys, TheServiceModuleSetRebuiltKeepsTankAndEngines) {
  // The main engine and the pitch-up pair burn 26700 / 3400 + 4 x 110 / 2900 kg a second.
  const double flow = 26700.0 / 3400 + 4 * 110.0 / 2900;
  const struct {
    const char* mode;
    double altitude;
    bool byKey;  // S, or the sequence's step
    int modeAfter;
  } cases[] = {{"MODE 0", 400000, true, 1}, {"MODE 11", 109000.5, false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    Start start;
    start.altitude = c.altitude;
    auto sim = LoadCapsule({c.mode}, start);
    const VesselRecord& cm = *sim->Find(kCapsule);
    VESSEL* capsule = sim->Interface(kCapsule);
    capsule->SetThrusterGroupLevel(THGROUP_MAIN, 1);
    capsule->SetThrusterGroupLevel(THGROUP_ATT_PITCHUP, 0.5);
    if (c.byKey) {
      RunFor(*sim, 1);
      EXPECT_NEAR(cm.propellants[0].mass, 9200 - flow, flow * 0.01);
      const double before = cm.propellants[0].mass;
      EXPECT_EQ(sim->PressKey(OAPI_KEY_S), 1);
      EXPECT_EQ(cm.propellants[0].mass, before);
    } else {
      sim->Step();
      EXPECT_NEAR(cm.propellants[0].mass, 9200 - flow * sim->StepLength(), flow * 1e-3);
    }
    EXPECT_EQ(SavedMode(*sim), c.modeAfter);
    EXPECT_EQ(cm.propellants[0].maxMass, 9200);
    EXPECT_EQ(cm.thrusters.size(), 34u);
    for (int i = 0; i < 34; ++i) EXPECT_EQ(cm.thrusters[i].level, i < 4 ? 0.5 : (i == 24 || i == 25) ? 1 : 0) << i;
    const double before = cm.propellants[0].mass;
    RunFor(*sim, 1);
    EXPECT_NEAR(before - cm.propellants[0].mass, flow, flow * 0.01);
  }
}

TEST(CapsuleKeys, AFiresNothingOutsideOrbit) {
  for (const char* mode : {"MODE 2", "MODE 10"}) {
    auto sim = LoadCapsule({mode});
    const VesselRecord& cm = *sim->Find(kCapsule);
    EXPECT_EQ(sim->PressKey(OAPI_KEY_A), 1) << mode;
    for (const auto& thruster : cm.thrusters) EXPECT_EQ(thruster.level, 0) << mode;
  }
}

TEST(CapsuleKeys, ArraysOutAndTheirMeshes) {
  auto sim = LoadCapsule({"MODE 0"});
  const VesselRecord& cm = *sim->Find(kCapsule);
  struct Press {
    DWORD key;
    int mode;
    const char* arrays;
  };
  const Press presses[] = {
      {OAPI_KEY_D, 0, "solar0"},  // D does nothing to the arrays in configuration 0
      {OAPI_KEY_S, 1, "solar1"},  // arrays out
      {OAPI_KEY_S, 1, "solar2"}, {OAPI_KEY_S, 1, "solar1"}, {OAPI_KEY_D, 1, "solar3"}, {OAPI_KEY_D, 1, "solar1"},
      {OAPI_KEY_S, 1, "solar2"}, {OAPI_KEY_D, 1, "solar1"},  // D from arrayState 1 gives 0, not 2
  };
  for (const Press& press : presses) {
    EXPECT_EQ(sim->PressKey(press.key), 1);
    EXPECT_EQ(SavedMode(*sim), press.mode);
    EXPECT_EQ(MeshNames(cm).back(), press.arrays);
  }
  EXPECT_TRUE(sim->Errors().empty());
}

TEST(CapsuleKeys, CtrlJSeparatesInOrbitAndAbortsOnTheStack) {
  {
    auto sim = LoadCapsule({"MODE 1"});
    EXPECT_EQ(sim->PressKey(OAPI_KEY_J, OAPI_KEY_LCONTROL), 1);
    EXPECT_EQ(SavedMode(*sim), 2);
    EXPECT_TRUE(Exists(*sim, "CM-SM") && Exists(*sim, "CM-SMS"));
    EXPECT_FALSE(Exists(*sim, "CM-fair1"));
    // The auxiliary thrusters went with the service module: later keys leave them alone.
    sim->Step();  // Ctrl goes up
    EXPECT_EQ(sim->PressKey(OAPI_KEY_K), 1);
    EXPECT_EQ(sim->PressKey(OAPI_KEY_A, OAPI_KEY_RCONTROL), 0);
    EXPECT_TRUE(sim->Errors().empty());
  }
  {
    auto sim = LoadCapsule({"MODE 10"});
    EXPECT_EQ(sim->PressKey(OAPI_KEY_J, OAPI_KEY_RCONTROL), 1);
    EXPECT_EQ(SavedMode(*sim), 12);
    EXPECT_TRUE(Exists(*sim, "CM-fair1") && Exists(*sim, "CM-fair3"));
    EXPECT_FALSE(Exists(*sim, "CM-SM"));
  }
}

TEST(CapsuleKeys, KeysLeftToTheHost) {
  struct Case {
    const char* mode;
    DWORD key, modifier;
  };
  const Case cases[] = {
      {"MODE 0", OAPI_KEY_S, OAPI_KEY_LCONTROL},
      {"MODE 10", OAPI_KEY_J, OAPI_KEY_LSHIFT},
      {"MODE 0", OAPI_KEY_A, OAPI_KEY_RSHIFT},
      {"MODE 2", OAPI_KEY_J, OAPI_KEY_LCONTROL},  // used, no effect
      {"MODE 0", OAPI_KEY_B, 0},
      {"MODE 0", OAPI_KEY_G, 0},
  };
  for (const Case& c : cases) {
    auto sim = LoadCapsule({c.mode});
    const int used = sim->PressKey(c.key, c.modifier);
    EXPECT_EQ(used, c.key == OAPI_KEY_J && c.modifier == OAPI_KEY_LCONTROL ? 1 : 0) << c.mode << " " << c.key;
    EXPECT_EQ("MODE " + std::to_string(SavedMode(*sim)), c.mode);
    EXPECT_EQ(sim->Vessels().size(), 1u);
  }
}

TEST(CapsuleKeys, JAbortsFromTheStackOnly) {
  for (const char* mode : {"MODE 10", "MODE 11", "MODE 0", "MODE 2"}) {
    auto sim = LoadCapsule({mode});
    EXPECT_EQ(sim->PressKey(OAPI_KEY_J), 1) << mode;
    const bool stack = std::strcmp(mode, "MODE 10") == 0 || std::strcmp(mode, "MODE 11") == 0;
    EXPECT_EQ(SavedMode(*sim), stack ? 12 : std::stoi(mode + 5)) << mode;
    // The fairing panels go with an abort, even from configuration 11 that shows none.
    EXPECT_EQ(Exists(*sim, "CM-fair1") && Exists(*sim, "CM-fair2") && Exists(*sim, "CM-fair3"), stack) << mode;
  }
}

TEST(CapsuleKeys, NextRecoveryStage) {
  struct Case {
    const char* mode;
    Start start;
    int used;
    int modeAfter;
    const char* shed;  // the piece that leaves, or ""
  };
  auto at = [](double altitude, double speed) {
    Start start;
    start.altitude = altitude;
    start.horizontalSpeed = speed;
    return start;
  };
  const Case cases[] = {
      {"MODE 2", at(41000, 500), 1, 2, ""},  // above 40 km: consumed, nothing happens
      {"MODE 2", at(30000, 1200), 0, 2, ""},      {"MODE 2", at(30000, 900), 1, 3, "CM-cover"},
      {"MODE 3", at(3000, 130), 0, 3, ""},        {"MODE 3", at(3000, 100), 1, 4, "CM-Drogue"},
      {"MODE 4", at(300, 10), 0, 4, ""},          {"MODE 4", at(150, 10), 1, 6, "CM-Chute"},
      {"MODE 12", at(3000, 100), 1, 2, "CM-LAS"}, {"MODE 0", at(3000, 100), 0, 0, ""},
  };
  for (const Case& c : cases) {
    auto sim = LoadCapsule({c.mode}, c.start);
    EXPECT_EQ(sim->PressKey(OAPI_KEY_C), c.used) << c.mode << " at " << c.start.altitude;
    EXPECT_EQ(SavedMode(*sim), c.modeAfter) << c.mode << " at " << c.start.altitude;
    EXPECT_EQ(sim->Vessels().size(), *c.shed ? 2u : 1u) << c.mode << " at " << c.start.altitude;
    if (*c.shed) {
      EXPECT_TRUE(Exists(*sim, c.shed)) << c.shed;
    }
  }
}

TEST(CapsuleHatch, SwingsAtItsRateAndTurnsMidTravel) {
  auto sim = LoadCapsules({{kCapsule, {"MODE 0"}, {}}, {"OTHER", {"MODE 0"}, {}}});
  const VesselRecord& cm = *sim->Find(kCapsule);
  ASSERT_EQ(cm.animations.size(), 1u);
  ASSERT_EQ(cm.animations[0].components.size(), 1u);
  const auto& component = cm.components[static_cast<size_t>(cm.animations[0].components[0])];
  const auto* rotation = static_cast<const MGROUP_ROTATE*>(component.transform);
  EXPECT_EQ(rotation->mesh, 3u);
  EXPECT_EQ(rotation->grp, nullptr);
  varn::ExpectVectorNear(rotation->ref, _V(1.8, -0.3, 2.5), 0, "hinge point");
  varn::ExpectVectorNear(rotation->axis, _V(0.533, -0.085, -0.84), 0, "hinge axis");
  EXPECT_EQ(rotation->angle, static_cast<float>(110 * M_PI / 180));
  // Both capsules share the record and still move apart.
  EXPECT_EQ(sim->Find("OTHER")->components[0].transform, component.transform);

  EXPECT_EQ(sim->PressKey(OAPI_KEY_K), 1);
  const double dt = sim->StepLength();
  const int steps = 150;
  for (int i = 0; i < steps; ++i) sim->Step();
  const double opened = steps * 0.16 * dt;
  EXPECT_NEAR(cm.animations[0].state, opened, 1e-9);
  EXPECT_EQ(sim->Find("OTHER")->animations[0].state, 0);

  EXPECT_EQ(sim->PressKey(OAPI_KEY_K), 1);  // closing from where it stands
  sim->Step();
  EXPECT_NEAR(cm.animations[0].state, opened - 0.16 * dt, 1e-9);
  RunFor(*sim, 6.25);
  EXPECT_EQ(cm.animations[0].state, 0);
  // The hatch is not saved: a reloaded capsule starts closed.
  EXPECT_EQ(varn::SavedLines(*sim, kCapsule).count("HATCH"), 0u);
}

TEST(CapsuleCockpit, VirtualCockpitAndFocus) {
  auto sim = LoadCapsules({{kCapsule, {"MODE 0"}, {}}, {"OTHER", {"MODE 0"}, {}}});
  auto* cev = static_cast<VESSEL2*>(sim->Interface(kCapsule));
  {
    // As the host would call it when the user enters the cockpit: this host never does.
    varn::World::CallbackScope scope(sim->GetWorld(), *sim->Find(kCapsule));
    EXPECT_TRUE(cev->clbkLoadVC(7));
    EXPECT_TRUE(cev->clbkLoadVC(0));
  }
  const VesselRecord& cm = *sim->Find(kCapsule);
  varn::ExpectVectorNear(cm.cameraDirection, _V(0, -0.25, 0.97), 0, "cockpit direction");
  EXPECT_EQ(cm.vc.hud.nmesh, 2u);
  EXPECT_EQ(cm.vc.hud.ngroup, 2u);
  EXPECT_EQ(cm.vc.hud.size, 0.25);
  varn::ExpectVectorNear(cm.vc.hud.hudcnt, _V(0, 1.6, 2.5), 0, "HUD centre");
  ASSERT_EQ(cm.vc.mfds.size(), 2u);
  EXPECT_EQ(cm.vc.mfds[0].first, 0);
  EXPECT_EQ(cm.vc.mfds[0].second.nmesh, 2u);
  EXPECT_EQ(cm.vc.mfds[0].second.ngroup, 0u);
  EXPECT_EQ(cm.vc.mfds[1].first, 1);
  EXPECT_EQ(cm.vc.mfds[1].second.ngroup, 1u);

  std::strcpy(oapiDebugString(), "a line of text");
  ASSERT_EQ(sim->FocusName(), kCapsule);
  EXPECT_TRUE(sim->SetFocus("OTHER"));
  EXPECT_STREQ(sim->DebugString(), "");  // cleared on losing the focus
  std::strcpy(oapiDebugString(), "kept");
  EXPECT_TRUE(sim->SetFocus(kCapsule));  // "OTHER" loses it and clears it too
  EXPECT_STREQ(sim->DebugString(), "");
}

TEST(CapsuleLines, ReadAndWritten) {
  struct Case {
    std::vector<std::string> lines;
    int mode;
    const char* fairing;  // the FAIRING value written, or "" for none
  };
  const Case cases[] = {
      {{"MODE 5"}, 4, ""},  // read as configuration 4, saved as such
      {{"MODE 11", "FAIRING 11"}, 11, "11"},
      {{"MODE 10", "FAIRING"}, 10, "10"},  // the keyword alone sets the flag
      {{"MODE 10"}, 10, ""},
      {{"MODE 0", "FAIRING 10"}, 0, ""},  // only the stack writes it
      {{"mode 3"}, 3, ""},
      {{"MODE 2", "MODEL 3"}, 2, ""},  // MODEL matches, but its value does not scan
      {{"MODE 2", "MODE x"}, 2, ""},
      {{"MODE 2", "MODE"}, 2, ""},
      {{"MODE 12"}, 12, ""},
  };
  for (const Case& c : cases) {
    auto sim = LoadCapsule(c.lines);
    const auto saved = varn::SavedLines(*sim, kCapsule);
    EXPECT_EQ(saved.at("MODE"), std::to_string(c.mode)) << c.lines[0];
    EXPECT_EQ(saved.count("FAIRING") ? saved.at("FAIRING") : "", c.fairing) << c.lines[0];
    EXPECT_EQ(saved.count("MODEL"), 0u);
    EXPECT_TRUE(sim->Errors().empty()) << c.lines[0];
  }
}

// Under the chutes and on the water the capsule keeps the crew module's tank, and on the water
// the thrusters, that the configuration before left; a save made there loads back the same.
TEST(CapsuleLines, ComingDownInFlightLoadsBackAsSaved) {
  struct Saved {
    int mode;  // drogues, mains, on the water
    std::string text;
    size_t thrusters;
    std::vector<double> tanks;
  };
  auto tanks = [](const VesselRecord& vessel) {
    std::vector<double> sizes;
    for (const auto& tank : vessel.propellants) sizes.push_back(tank.maxMass);
    return sizes;
  };
  std::vector<Saved> saves = {{3, "", 0, {}}, {4, "", 0, {}}, {6, "", 0, {}}};
  {
    Start start;
    start.altitude = 1;  // one step each from the crew module alone to the water
    auto sim = LoadCapsule({"MODE 2"}, start);
    for (Saved& saved : saves) {
      sim->Step();
      ASSERT_EQ(SavedMode(*sim), saved.mode);
      saved.text = sim->SaveScenario();
      saved.thrusters = sim->Find(kCapsule)->thrusters.size();
      saved.tanks = tanks(*sim->Find(kCapsule));
    }
  }
  for (const Saved& saved : saves) {
    auto again = varn::LoadTestScenario(saved.text);
    EXPECT_EQ(again->SaveScenario(), saved.text) << "MODE " << saved.mode;
    const VesselRecord& loaded = *again->Find(kCapsule);
    EXPECT_EQ(loaded.thrusters.size(), saved.thrusters) << "MODE " << saved.mode;
    EXPECT_EQ(tanks(loaded), saved.tanks) << "MODE " << saved.mode;
  }
}

TEST(CapsuleLines, SaveLoadSaveInEveryConfiguration) {
  for (const char* mode : {"0", "1", "2", "3", "4", "6", "10", "11", "12", "7"}) {
    std::string first;
    {
      auto sim = LoadCapsule({std::string("MODE ") + mode, "FAIRING"});
      first = sim->SaveScenario();
    }
    auto again = varn::LoadTestScenario(first);
    EXPECT_EQ(again->SaveScenario(), first) << "MODE " << mode;
  }
}

}  // namespace
}  // namespace capsuletest
