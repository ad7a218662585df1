// The separation and recovery sequence: the automatic steps at their thresholds (strict), the
// shed pieces with their names, start states and settings, the time acceleration limits, and
// the faults fixed in the sequence.
#include "capsule_test_fixture.h"

#include "world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace capsuletest {
namespace {

Start At(double altitude, double verticalSpeed = 0) {
  Start start;
  start.altitude = altitude;
  start.verticalSpeed = verticalSpeed;
  return start;
}

// Where a shed piece started and how fast it moved away, relative to the capsule, in the
// global frame (which is the capsule frame for a capsule loaded with AROT 0 0 0).
VECTOR3 Offset(Simulation& sim, const std::string& piece) { return sim.Find(piece)->rpos - sim.Find(kCapsule)->rpos; }
VECTOR3 Push(Simulation& sim, const std::string& piece) { return sim.Find(piece)->rvel - sim.Find(kCapsule)->rvel; }

TEST(CapsuleSequence, ThresholdsAreStrict) {
  struct Case {
    const char* mode;
    double altitude;
    int modeAfter;
    std::vector<std::string> shed;
  };
  const Case cases[] = {
      {"MODE 10", 108000, 10, {}},
      {"MODE 10", 108000.5, 11, {}},  // no fairing flag: no panels
      {"MODE 11", 109000, 11, {}},
      {"MODE 11", 109000.5, 0, {"CM-LAS"}},
      {"MODE 2", 2100, 2, {}},
      {"MODE 2", 2000, 2, {"CM-cover"}},
      {"MODE 2", 1500, 3, {"CM-cover"}},  // refresh, cover and drogues in one step
      {"MODE 3", 800, 3, {}},
      {"MODE 3", 720, 3, {"CM-Drogue"}},
      {"MODE 3", 700, 4, {"CM-Drogue"}},
      {"MODE 4", 1.5, 4, {}},
      {"MODE 4", 1.4, 6, {"CM-Chute"}},
      {"MODE 0", 100, 0, {}},
      {"MODE 6", 100, 6, {}},
  };
  for (const Case& c : cases) {
    auto sim = LoadCapsule({c.mode}, At(c.altitude));
    sim->Step();
    SCOPED_TRACE(std::string(c.mode) + " at " + std::to_string(c.altitude));
    EXPECT_EQ(SavedMode(*sim), c.modeAfter);
    std::vector<std::string> others;
    for (const VesselRecord* vessel : sim->Vessels())
      if (vessel->name != kCapsule) others.push_back(vessel->name);
    EXPECT_EQ(others, c.shed);
    EXPECT_TRUE(sim->Errors().empty());
  }
}

TEST(CapsuleSequence, EntryStepsShedTheirPiecesWhereTheyBelong) {
  {
    auto sim = LoadCapsule({"MODE 2"}, At(1500));
    const double dt = sim->StepLength();
    sim->Step();
    const VesselRecord& cover = *sim->Find("CM-cover");
    EXPECT_EQ(cover.className, "Kepra-CM\\Kepra-CM-cover");
    EXPECT_EQ(cover.moduleName, "");
    EXPECT_EQ(cover.emptyMass, 350);  // from its class file
    // Along the capsule's z axis, across the fall: started 2 m behind it, pushed at 0.3 m/s
    // (a step of its own drag later).
    EXPECT_NEAR(cover.rpos.z, -2 + 0.3 * dt, 1e-3);
    EXPECT_NEAR(cover.rvel.z, 0.3, 1e-2);
    // Configuration 3 shows the drogues again: the cover's release flag was cleared.
    EXPECT_EQ(MeshNames(*sim->Find(kCapsule)).at(4), "drogue");
  }
  {
    auto sim = LoadCapsule({"MODE 2"}, At(1500));
    oapiSetTimeAcceleration(100);
    sim->Step();
    EXPECT_EQ(oapiGetTimeAcceleration(), 10);  // the cover jettison limits it
  }
  auto mains = LoadCapsule({"MODE 4"}, At(1.4));
  mains->Step();
  EXPECT_EQ(oapiGetTimeAcceleration(), 1);
  const VesselRecord& chute = *mains->Find("CM-Chute");
  EXPECT_NEAR(chute.rpos.z, 10 + 1 * mains->StepLength(), 1e-2);
  EXPECT_NEAR(chute.rvel.z, 1, 0.1);  // its canopy brakes it at once
}

TEST(CapsuleSequence, DroguesThenMainsUnderTimeAcceleration) {
  auto sim = LoadCapsule({"MODE 3"}, At(790));
  oapiSetTimeAcceleration(100);
  sim->Step();
  EXPECT_TRUE(sim->Find("CM-Drogue"));
  EXPECT_EQ(SavedMode(*sim), 3);
  EXPECT_EQ(MeshNames(*sim->Find(kCapsule)).back(), "heatshield");  // the drogues are gone
  EXPECT_EQ(MeshNames(*sim->Find(kCapsule)).size(), 5u);
  EXPECT_EQ(oapiGetTimeAcceleration(), 100);  // nothing limits it under drogues
  sim.reset();

  auto low = LoadCapsule({"MODE 3"}, At(710));
  oapiSetTimeAcceleration(100);
  low->Step();
  EXPECT_EQ(SavedMode(*low), 4);
  EXPECT_EQ(oapiGetTimeAcceleration(), 10);
  oapiSetTimeAcceleration(50);
  low->Step();  // the mains limit it on every step
  EXPECT_EQ(oapiGetTimeAcceleration(), 10);
}

TEST(CapsuleSequence, AscentShedsFairingsThenTheTower) {
  auto sim = LoadCapsule({"MODE 10", "FAIRING 10"}, At(108000.5));
  oapiSetTimeAcceleration(5);
  sim->Step();
  EXPECT_EQ(SavedMode(*sim), 11);
  EXPECT_EQ(varn::SavedLines(*sim, kCapsule).at("FAIRING"), "11");
  const VECTOR3 outward[3] = {_V(0, -0.95, 0.1), _V(-0.87, 0.5, 0.1), _V(0.87, 0.5, 0.1)};
  for (int i = 0; i < 3; ++i) {
    const std::string name = "CM-fair" + std::to_string(i + 1);
    const VesselRecord& panel = *sim->Find(name);
    SCOPED_TRACE(name);
    EXPECT_EQ(panel.className, "Kepra-CM\\Kepra-CM-fair" + std::to_string(i + 1));
    EXPECT_EQ(panel.emptyMass, 200);
    ASSERT_EQ(panel.propellants.size(), 1u);
    EXPECT_EQ(panel.propellants[0].maxMass, 5);
    ASSERT_EQ(panel.thrusters.size(), 1u);
    const varn::ThrusterEntry& push = panel.thrusters[0];
    varn::ExpectVectorNear(push.pos, _V(0, 0, 1), 0, "push");
    varn::ExpectVectorNear(push.dir, outward[i], 0, "push");
    EXPECT_EQ(push.maxThrust, 5000);
    EXPECT_EQ(push.isp, 300);
    EXPECT_EQ(push.ispRef, 0);
    EXPECT_EQ(push.pRef, 0);
    EXPECT_EQ(push.level, 1);
    EXPECT_FALSE(panel.focusEnabled);
  }
  EXPECT_EQ(oapiGetTimeAcceleration(), 5);  // the fairings leave it alone
  // 5 kg at 5000 N and Isp 300: 0.3 s of push from the step that made them.
  while (sim->Find("CM-fair1")->propellants[0].mass > 1e-9 && sim->Time() < 5) sim->Step();
  EXPECT_NEAR(sim->Time(), 5 * 300.0 / 5000, sim->StepLength() + 1e-9);
}

TEST(CapsuleSequence, TowerLeavesWithItsMotorBurning) {
  auto sim = LoadCapsule({"MODE 11"}, At(109000.5));
  oapiSetTimeAcceleration(100);
  sim->Step();  // 2 s long: the limit comes into force from the next step
  EXPECT_EQ(SavedMode(*sim), 0);
  EXPECT_EQ(oapiGetTimeAcceleration(), 10);
  const VesselRecord& tower = *sim->Find("CM-LAS");
  EXPECT_EQ(tower.emptyMass, 3696);
  ASSERT_EQ(tower.thrusters.size(), 1u);
  const varn::ThrusterEntry& motor = tower.thrusters[0];
  varn::ExpectVectorNear(motor.pos, _V(0, 0, 9.5), 0, "motor");
  varn::ExpectVectorNear(motor.dir, _V(0, 0.001, 1), 0, "motor");
  EXPECT_EQ(motor.maxThrust, 563250);
  EXPECT_EQ(motor.isp, 2700);
  EXPECT_EQ(motor.pRef, 101400);
  EXPECT_EQ(motor.level, 1);
  EXPECT_FALSE(tower.focusEnabled);
  EXPECT_EQ(tower.pitchMomentScale, 0.00001);
  EXPECT_EQ(tower.bankMomentScale, 0.00001);
  ASSERT_EQ(tower.exhausts.size(), 4u);
  varn::ExpectVectorNear(tower.exhausts[1].pos, _V(0.4, 0, 12.3), 0, "nozzle 2");
  varn::ExpectVectorNear(tower.exhausts[1].dir, _V(0.4, 0, -0.5), 0, "nozzle 2");
  EXPECT_EQ(tower.exhausts[1].lscale, 8);
  EXPECT_EQ(tower.exhausts[1].wscale, 0.6);
  // 480 kg at 563250 N and Isp 2700, from the start of the step that made the tower.
  const double burn = 480 * 2700 / 563250.0;
  const double start = 0;
  while (sim->Find("CM-LAS")->propellants[0].mass > 1e-9 && sim->Time() < start + 10) sim->Step();
  EXPECT_NEAR(sim->Time() - start, burn, sim->StepLength() + 1e-9);
}

TEST(CapsuleSequence, ServiceModuleSeparationInTheCapsuleFrame) {
  Start start = At(300000);
  start.noseUp = true;  // the capsule's z axis points away from the planet: global +x
  auto sim = LoadCapsule({"MODE 0"}, start);
  oapiSetTimeAcceleration(100);
  EXPECT_EQ(sim->PressKey(OAPI_KEY_J, OAPI_KEY_LCONTROL), 1);
  EXPECT_EQ(oapiGetTimeAcceleration(), 10);
  EXPECT_EQ(SavedMode(*sim), 2);
  for (const char* name : {"CM-SM", "CM-SMS"}) {
    SCOPED_TRACE(name);
    const VesselRecord& module = *sim->Find(name);
    varn::ExpectVectorNear(Offset(*sim, name), _V(-2.06, 0, 0), 1e-4, "start");
    varn::ExpectVectorNear(Push(*sim, name), _V(-0.02, 0, 0), 1e-9, "push");
    EXPECT_EQ(module.emptyMass, 5200);
    EXPECT_EQ(module.size, 6);
    varn::ExpectVectorNear(module.crossSections, _V(24, 28, 19), 0, "cross sections");
    EXPECT_EQ(module.cw[1], 0.5);
    EXPECT_EQ(module.propellants.at(0).maxMass, 10);
    const varn::ThrusterEntry& push = module.thrusters.at(0);
    varn::ExpectVectorNear(push.pos, _V(0, 0.06, 0), 0, "push thruster");
    varn::ExpectVectorNear(push.dir, _V(0, 0, -1), 0, "push thruster");
    EXPECT_EQ(push.maxThrust, 412.4266666666667);
    EXPECT_EQ(push.isp, 2900);
    EXPECT_EQ(push.level, 1);
  }
  const VesselRecord& sm = *sim->Find("CM-SM");
  ASSERT_EQ(sm.thrusters.size(), 9u);
  varn::ExpectVectorNear(sm.thrusters[4].pos, _V(-0.06, -2.1, -1.49), 0, "puff 4");
  varn::ExpectVectorNear(sm.thrusters[8].dir, _V(-0.7, 0, -0.7), 0, "puff 8");
  for (size_t i = 1; i < 9; ++i) {
    EXPECT_EQ(sm.thrusters[i].maxThrust, 0) << i;
    EXPECT_EQ(sm.thrusters[i].level, 1) << i;
  }
  EXPECT_EQ(sm.exhausts.size(), 8u);
  EXPECT_EQ(sm.streams.size(), 8u);
  EXPECT_TRUE(sm.focusEnabled);  // as its class defines it
  EXPECT_EQ(sim->Find("CM-SMS")->thrusters.size(), 1u);
  EXPECT_FALSE(sim->Find("CM-SMS")->focusEnabled);
}

TEST(CapsuleSequence, ShedPiecesCarryTheCapsuleNameAndSuffix) {
  // A whole flight of pieces from a capsule named X, through the keys: an abort low over the
  // pad and every recovery stage by hand, then a service module separation in orbit.
  {
    auto sim = LoadCapsules({{"X", {"MODE 10", "FAIRING 10"}, At(150)}});
    EXPECT_EQ(sim->PressKey(OAPI_KEY_J), 1);
    const int modes[] = {2, 3, 4, 6};
    for (int mode : modes) {
      EXPECT_EQ(sim->PressKey(OAPI_KEY_C), 1);
      EXPECT_EQ(SavedMode(*sim, "X"), mode);
    }
    for (const char* name : {"X-fair1", "X-fair2", "X-fair3", "X-LAS", "X-cover", "X-Drogue", "X-Chute"})
      EXPECT_TRUE(sim->Find(name)) << name;
    EXPECT_EQ(sim->Vessels().size(), 8u);
  }
  auto orbit = LoadCapsules({{"X", {"MODE 0"}, At(300000)}});
  EXPECT_EQ(orbit->PressKey(OAPI_KEY_J, OAPI_KEY_LCONTROL), 1);
  EXPECT_TRUE(orbit->Find("X-SM") && orbit->Find("X-SMS"));
}

TEST(CapsuleSequence, LongNamesAreShortenedKeepingTheSuffix) {
  const std::string name(250, 'N');
  auto sim = LoadCapsules({{name, {"MODE 10", "FAIRING 10"}, At(108000.5)}});
  sim->Step();
  for (const char* suffix : {"-fair1", "-fair2", "-fair3"}) {
    const std::string expected = name.substr(0, 255 - std::string(suffix).size()) + suffix;
    EXPECT_TRUE(sim->Find(expected)) << suffix;
  }
  EXPECT_EQ(sim->Vessels().size(), 4u);
  EXPECT_TRUE(sim->Errors().empty());
}

TEST(CapsuleSequence, EachCapsuleKeepsItsOwnAltitudeMemory) {
  // A aborts high up and remembers its altitude every step; B comes down through 82 km and
  // must still refresh its meshes then.
  auto sim = LoadCapsules({{"A", {"MODE 12"}, At(50000)}, {"B", {"MODE 0"}, At(82050, -1000)}});
  EXPECT_TRUE(sim->SetFocus("B"));
  sim->PressKey(OAPI_KEY_J, OAPI_KEY_LCONTROL);
  const VesselRecord& b = *sim->Find("B");
  EXPECT_EQ(MeshNames(b).back(), "cover");  // above 82 km: no heat shield
  RunFor(*sim, 0.1);
  EXPECT_LT(b.altitude, 82000);
  EXPECT_EQ(MeshNames(b).back(), "heatshield");
}

TEST(CapsuleSequence, RefusedCreationSkipsTheSettings) {
  // A vessel of the tower's name exists already: the host refuses the new one.
  varn::ScenarioBuilder builder;
  Start start = At(109000.5);
  std::vector<std::string> lines = FreeLines(start);
  lines.push_back("MODE 11");
  builder.Add(kCapsule, "CEV", lines);
  builder.Add("CM-LAS", "Kepra-CM\\Kepra-CM-cover", FreeLines(At(200000)));
  auto sim = varn::LoadTestScenario(builder.Text());
  sim->Step();
  EXPECT_EQ(SavedMode(*sim), 0);
  const VesselRecord& existing = *sim->Find("CM-LAS");
  EXPECT_EQ(existing.emptyMass, 350);  // untouched: not made a tower
  EXPECT_TRUE(existing.thrusters.empty());
  EXPECT_EQ(sim->Vessels().size(), 2u);
  EXPECT_TRUE(sim->Errors().empty());
  ASSERT_EQ(sim->Warnings().size(), 1u);
  EXPECT_NE(sim->Warnings()[0].find("vessel 'CM' could not create vessel 'CM-LAS'"), std::string::npos);
}

TEST(CapsuleSequence, DeletingFairingsForgetsThemAndSkipsThoseGone) {
  auto sim = LoadCapsule({"MODE 10", "FAIRING 10"}, At(3000));
  EXPECT_EQ(sim->PressKey(OAPI_KEY_J), 1);
  ASSERT_EQ(sim->Vessels().size(), 4u);
  // One panel is removed by someone else.
  sim->GetWorld().DeleteVessel(*sim->Find("CM-fair2"));
  sim->Step();
  ASSERT_EQ(sim->Vessels().size(), 3u);
  EXPECT_EQ(sim->PressKey(OAPI_KEY_S), 1);
  sim->Step();
  EXPECT_EQ(sim->Vessels().size(), 1u);
  EXPECT_EQ(sim->PressKey(OAPI_KEY_S), 1);  // nothing left to delete
  sim->Step();
  EXPECT_EQ(sim->Vessels().size(), 1u);
  EXPECT_TRUE(sim->Errors().empty());
}

TEST(CapsuleSequence, AbortSavedMidBurnLoadsBackIntoTheAbort) {
  Start start = At(3000);
  start.noseUp = true;
  auto sim = LoadCapsule({"MODE 10"}, start);
  sim->PressKey(OAPI_KEY_J);
  RunFor(*sim, 1.0);
  const double left = sim->Find(kCapsule)->propellants[0].mass;
  EXPECT_GT(left, 100);
  EXPECT_LT(left, 2600);
  const std::string saved = sim->SaveScenario();
  sim.reset();

  auto again = varn::LoadTestScenario(saved);
  const VesselRecord& cm = *again->Find(kCapsule);
  EXPECT_EQ(SavedMode(*again), 12);
  EXPECT_NEAR(cm.propellants[0].mass, left, 1e-3);
  EXPECT_EQ(cm.thrusters[0].level, 1);
  EXPECT_EQ(MeshNames(cm).back(), "las");
  // Up on the motors, then down again: the tower goes below 2200 m as it would have.
  for (int i = 0; i < 200000 && SavedMode(*again) == 12 && again->Errors().empty(); ++i) again->Step();
  EXPECT_EQ(SavedMode(*again), 2);
  EXPECT_TRUE(again->Find("CM-LAS"));
  EXPECT_LT(cm.altitude, 2200);
  EXPECT_TRUE(again->Errors().empty());
}

// A capsule turned every which way, moving across, with its own lines.
std::unique_ptr<Simulation> LoadTilted(std::vector<std::string> lines, double altitude) {
  Start start = At(altitude);
  start.horizontalSpeed = 50;
  std::vector<std::string> block = FreeLines(start);
  block[3] = "AROT 30.000000 -50.000000 70.000000";
  block.insert(block.end(), lines.begin(), lines.end());
  varn::ScenarioBuilder builder;
  builder.Add(kCapsule, "CEV", block);
  return varn::LoadTestScenario(builder.Text());
}

// Every piece starts at its point of the capsule frame and leaves at its push in that frame,
// both turned into the global frame by the capsule's attitude, on top of the capsule's velocity.
TEST(CapsuleSequence, EveryPieceStartsAndLeavesInTheCapsuleFrame) {
  const struct {
    std::vector<std::string> lines;
    DWORD key, modifier;
    std::vector<const char*> pieces;
    VECTOR3 point, push;
  } cases[] = {
      {{"MODE 12"}, OAPI_KEY_C, 0, {"CM-LAS"}, _V(0, 0, 0), _V(0, 0, 0.02)},
      {{"MODE 2"}, OAPI_KEY_C, 0, {"CM-cover"}, _V(0, 0, -2), _V(0, 0, 0.3)},
      {{"MODE 3"}, OAPI_KEY_C, 0, {"CM-Drogue"}, _V(0, 0, 0), _V(0, 0, 1)},
      {{"MODE 4"}, OAPI_KEY_C, 0, {"CM-Chute"}, _V(0, 0, 10), _V(0, 0, 1)},
      {{"MODE 10", "FAIRING 10"}, OAPI_KEY_J, 0, {"CM-fair1", "CM-fair2", "CM-fair3"}, _V(0, 0, 0), _V(0, 0, 0)},
      {{"MODE 0"}, OAPI_KEY_J, OAPI_KEY_LCONTROL, {"CM-SM", "CM-SMS"}, _V(0, 0, -2.06), _V(0, 0, -0.02)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pieces[0]);
    auto sim = LoadTilted(c.lines, 150);
    const VesselRecord& cm = *sim->Find(kCapsule);
    EXPECT_EQ(sim->PressKey(c.key, c.modifier), 1);
    for (const char* piece : c.pieces) {
      ASSERT_TRUE(sim->Find(piece)) << piece;
      varn::ExpectVectorNear(Offset(*sim, piece), mul(cm.rot, c.point), 1e-6, std::string(piece) + " start");
      varn::ExpectVectorNear(Push(*sim, piece), mul(cm.rot, c.push), 1e-9, std::string(piece) + " push");
      EXPECT_NEAR(length(sim->Find(piece)->rvel), length(cm.rvel + mul(cm.rot, c.push)), 1e-9) << piece;
    }
  }
}

// The parachutes' loads as the host records them on the step: a side force of 10 kN near the
// top and a downward pull far below, in the capsule frame. The step that crosses 720 m adds the
// mains' pair on top of the drogues'.
TEST(CapsuleSequence, ParachuteForces) {
  const VECTOR3 side = _V(10000, 0, 0), top = _V(0, 0.05, 0.1), below = _V(0, 0, -100);
  const struct {
    const char* mode;
    double altitude;
    VECTOR3 force, torque;
  } cases[] = {
      {"MODE 3", 1000, side + _V(0, -10, 0), crossp(top, side) + crossp(below, _V(0, -10, 0))},
      {"MODE 3", 710, side * 2 + _V(0, -15, 0), crossp(top, side) * 2 + crossp(below, _V(0, -15, 0))},
      {"MODE 4", 500, side + _V(0, -10, 0), crossp(top, side) + crossp(below, _V(0, -10, 0))},
      {"MODE 2", 1000, _V(0, 0, 0), _V(0, 0, 0)},
      {"MODE 6", 0.5, _V(0, 0, 0), _V(0, 0, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " at " + std::to_string(c.altitude));
    auto sim = LoadTilted({c.mode}, c.altitude);
    const VesselRecord& cm = *sim->Find(kCapsule);
    // The capsule's own step, as the frame runs it, before the host's update uses the loads.
    static_cast<VESSEL2*>(sim->Interface(kCapsule))->clbkPreStep(sim->Time(), sim->StepLength(), 0);
    varn::ExpectVectorNear(cm.addedForce, c.force, 1e-9, "force");
    varn::ExpectVectorNear(cm.addedTorque, c.torque, 1e-9, "torque");
  }
  // What the user sees: under the drogues, from rest, the capsule is pushed along its own x
  // axis wherever that points, at 10 kN over its mass, besides its weight.
  auto sim = LoadTilted({"MODE 3"}, 1500);
  VesselRecord& cm = *sim->Find(kCapsule);
  cm.rvel = _V(0, 0, 0);
  const double mass = cm.emptyMass + cm.propellants.at(0).mass;
  const VECTOR3 along = _V(cm.rot.m11, cm.rot.m21, cm.rot.m31);
  const VECTOR3 gravity = cm.rpos * (-varn::kEarthGM / std::pow(length(cm.rpos), 3));
  const double expected = (10000 / mass + dotp(gravity, along)) * sim->StepLength();
  sim->Step();
  EXPECT_NEAR(dotp(cm.rvel, along), expected, 0.01 * 10000 / mass * sim->StepLength());
}

// A save inside a shed window carries the released piece; the reload neither shows it nor sheds
// it again, and goes on to the next stage as the flight would have.
TEST(CapsuleSequence, ReloadInsideEachShedWindow) {
  const struct {
    const char* mode;
    double altitude;
    const char* piece;
    const char* meshGone;
    int nextMode;
    const char* nextMesh;
  } cases[] = {
      {"MODE 2", 2050, "CM-cover", "cover", 3, "drogue"},
      {"MODE 3", 760, "CM-Drogue", "drogue", 4, "chute"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.piece);
    std::string saved;
    {
      auto sim = LoadCapsule({c.mode}, At(c.altitude, -40));
      sim->Step();
      ASSERT_TRUE(sim->Find(c.piece));
      saved = sim->SaveScenario();
      EXPECT_EQ(varn::SavedLines(*sim, kCapsule).at("PARTSHED"), "1");
    }
    auto again = varn::LoadTestScenario(saved);
    const VesselRecord& cm = *again->Find(kCapsule);
    auto shows = [&](const char* mesh) {
      const auto names = MeshNames(cm);
      return std::find(names.begin(), names.end(), mesh) != names.end();
    };
    EXPECT_FALSE(shows(c.meshGone));
    EXPECT_EQ(again->SaveScenario(), saved);
    for (int i = 0; i < 2000 && SavedMode(*again) != c.nextMode; ++i) again->Step();
    EXPECT_EQ(SavedMode(*again), c.nextMode);
    EXPECT_TRUE(shows(c.nextMesh));
    EXPECT_EQ(varn::SavedLines(*again, kCapsule).count("PARTSHED"), 0u);
    EXPECT_EQ(again->Vessels().size(), 2u);
    EXPECT_TRUE(again->Warnings().empty());
  }
  // Out of the windows the line is not written: earlier files load as before.
  auto orbit = LoadCapsule({"MODE 2"}, At(3000));
  EXPECT_EQ(varn::SavedLines(*orbit, kCapsule).count("PARTSHED"), 0u);
}

// C inside a shed window, after the automatic release: the piece is not shed twice, and the
// next configuration starts with nothing released, so its own piece still goes.
TEST(CapsuleSequence, NextStageKeyInsideAShedWindow) {
  {
    auto sim = LoadCapsule({"MODE 2"}, At(2050, -40));
    sim->Step();
    ASSERT_TRUE(sim->Find("CM-cover"));
    EXPECT_EQ(sim->PressKey(OAPI_KEY_C), 1);
    EXPECT_EQ(SavedMode(*sim), 3);
    EXPECT_EQ(MeshNames(*sim->Find(kCapsule)).at(4), "drogue");
    EXPECT_EQ(sim->PressKey(OAPI_KEY_C), 1);  // at 40 m/s: the drogues go
    EXPECT_TRUE(sim->Find("CM-Drogue"));
    EXPECT_EQ(sim->Vessels().size(), 3u);
    EXPECT_TRUE(sim->Warnings().empty());
  }
  auto sim = LoadCapsule({"MODE 3"}, At(760, -40));
  sim->Step();
  ASSERT_TRUE(sim->Find("CM-Drogue"));
  EXPECT_EQ(sim->PressKey(OAPI_KEY_C), 1);
  EXPECT_EQ(SavedMode(*sim), 4);
  EXPECT_EQ(varn::SavedLines(*sim, kCapsule).count("PARTSHED"), 0u);
  EXPECT_EQ(sim->Vessels().size(), 2u);
  EXPECT_TRUE(sim->Warnings().empty());
}

// J between 108 and 109 km after the fairings went: the new panels are refused under their
// names, and S still deletes the panels out there.
TEST(CapsuleSequence, AbortAfterTheFairingsKeepsTheirHandles) {
  auto sim = LoadCapsule({"MODE 10", "FAIRING 10"}, At(108000.5));
  sim->Step();
  ASSERT_EQ(SavedMode(*sim), 11);
  ASSERT_EQ(sim->Vessels().size(), 4u);
  EXPECT_EQ(sim->PressKey(OAPI_KEY_J), 1);
  EXPECT_EQ(SavedMode(*sim), 12);
  EXPECT_EQ(sim->Warnings().size(), 3u);  // three refused creations
  EXPECT_EQ(sim->PressKey(OAPI_KEY_S), 1);
  sim->Step();
  EXPECT_EQ(sim->Vessels().size(), 1u);
  EXPECT_TRUE(sim->Errors().empty());
}

}  // namespace
}  // namespace capsuletest
