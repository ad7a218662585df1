// The host operations a flying vessel calls: frames and status, time acceleration, thruster
// groups deleted with their thrusters, the virtual cockpit's displays, meshes cleared.
#include "geometry.h"
#include "planet.h"
#include "testkit.h"

#include <gtest/gtest.h>

namespace {

// Three thrusters share one tank: 0 and 1 at the rear push +z, and 2 at the front pushes −z.
// Thruster 0 has a textured exhaust, while thruster 2 has an untextured exhaust and a particle
// stream.
class Probe : public VESSEL3 {
 public:
  using VESSEL3::VESSEL3;
  void clbkSetClassCaps(FILEHANDLE) override {
    SetEmptyMass(500);
    SetPMI(_V(1, 1, 1));
    PROPELLANT_HANDLE tank = CreatePropellantResource(10);
    thrusters[0] = CreateThruster(_V(0, 0, -1), _V(0, 0, 1), 100, tank, 3000);
    thrusters[1] = CreateThruster(_V(0, 0, -1), _V(0, 0, 1), 100, tank, 3000);
    thrusters[2] = CreateThruster(_V(0, 0, 1), _V(0, 0, -1), 100, tank, 3000);
    AddExhaust(thrusters[0], 2, 0.2, oapiRegisterExhaustTexture("probe_exhaust"));
    AddExhaust(thrusters[2], 2, 0.2);
    AddExhaustStream(thrusters[2], _V(0, 0, 2), &stream);
    SetDockParams(_V(0, 0, 2), _V(0, 0, 1), _V(0, 1, 0));
    CreateAirfoil(LIFT_VERTICAL, _V(0, 0, -1), nullptr, 2, 0, 1.5);
    // The main group holds thrusters 0 and 1.
    main = CreateThrusterGroup(thrusters, 2, THGROUP_MAIN);
    // The retro group holds thrusters 1 and 2, so thruster 1 belongs to both groups.
    retro = CreateThrusterGroup(thrusters + 1, 2, THGROUP_RETRO);
    AddMesh("probe");
    CreateAnimation(0.5);
    // The test reads back ngroup, 3, and the centre (0, 1.6, 0.5) appears in the dump.
    VCHUDSPEC hud{2, 3, _V(0, 1.6, 0.5), 0.25};
    oapiVCRegisterHUD(&hud);
    // Registered under MFD index 1, which becomes the first pair's key in the vessel's MFD list.
    VCMFDSPEC mfd{2, 1};
    oapiVCRegisterMFD(1, &mfd);
  }
  THRUSTER_HANDLE thrusters[3] = {};
  PARTICLESTREAMSPEC stream{0, 1, 2, 3, 0.1, 4, 5, 0.5, PARTICLESTREAMSPEC::EMISSIVE, PARTICLESTREAMSPEC::LVL_LIN,
                            0, 1, PARTICLESTREAMSPEC::ATM_FLAT, 0, 1, nullptr};
  THGROUP_HANDLE main = nullptr, retro = nullptr;
};

const varn::ModuleEntries kProbe{[](OBJHANDLE h, int fm) -> VESSEL* { return new Probe(h, fm); },
                                 [](VESSEL* v) { delete static_cast<Probe*>(v); }, nullptr};

// AROT and VROT are given in degrees; the status returns them in radians.
std::unique_ptr<varn::Simulation> LoadProbe(std::vector<std::string> lines = {"STATUS Orbiting Earth",
                                                                               "RPOS 0 6471010 0", "RVEL 100 0 7800",
                                                                               "AROT 30 -20 10", "VROT 1 2 3"}) {
  auto sim = std::make_unique<varn::Simulation>(varn::TestOptions());
  sim->RegisterClass("PROBE", "ProbeModule", kProbe);
  std::string error;
  const std::string text = varn::ScenarioBuilder().Add("P", "PROBE", lines).Text();
  varn::StopUnlessLoaded(sim->LoadScenarioText(text, "probe.scn", error), error);
  return sim;
}

TEST(FlightOperations, FramesAndStatusAgree) {
  auto sim = LoadProbe();
  VESSEL& probe = *sim->Interface("P");
  // With RPOS y = 6471010, the test expects an altitude of 100 000 m.
  EXPECT_NEAR(probe.GetAltitude(), 100000, 1e-6);
  // The test expects the ground altitude and the mean-radius altitude to agree at this point.
  EXPECT_EQ(probe.GetAltitude(ALTMODE_GROUND), probe.GetAltitude(ALTMODE_MEANRAD));
  // The magnitude of RVEL (100, 0, 7800): sqrt(10 000 + 60 840 000) ≈ 7800.64.
  EXPECT_NEAR(probe.GetAirspeed(), std::sqrt(100.0 * 100 + 7800.0 * 7800), 1e-9);
  VECTOR3 global, local, rel, rotated;
  probe.GetGlobalPos(global);
  // The global position is the planet's offset from the sun along x plus RPOS.
  varn::ExpectVectorNear(global, _V(varn::kEarthDistanceFromSun, 6471010, 0), 1e-3, "global position");
  probe.Local2Rel(_V(1, 2, 3), rel);
  probe.GlobalRot(_V(1, 2, 3), rotated);
  // Local2Rel must equal RPOS plus the local vector rotated by the vessel's attitude.
  varn::ExpectVectorNear(rel, _V(0, 6471010, 0) + rotated, 1e-6, "Local2Rel");
  probe.Global2Local(global + rotated, local);
  // The tolerance is looser than Local2Rel's because the global coordinates include a distance on
  // the order of 1e11 m, which leaves less double precision for a 1 m offset.
  varn::ExpectVectorNear(local, _V(1, 2, 3), 1e-4, "Global2Local");
  VESSELSTATUS status;
  probe.GetStatus(status);
  EXPECT_EQ(status.status, 0);
  // The single tank starts full, so the fuel fraction is 1.
  EXPECT_EQ(status.fuel, 1);
  varn::ExpectVectorNear(status.rvel, _V(100, 0, 7800), 0, "rvel");
  // For example, a VROT x of 1 degree per second becomes π/180 ≈ 0.01745 rad/s.
  varn::ExpectVectorNear(status.vrot, _V(1, 2, 3) * (M_PI / 180), 1e-15, "vrot");
  varn::ExpectVectorNear(status.arot, _V(30, -20, 10) * (M_PI / 180), 1e-12, "arot");
}

// The dump's heading of a flying vessel is where its nose points: over the equator at longitude
// 0, the unrotated forward axis (+z of the planet's frame) points east, whatever the scenario
// last said of a heading.
TEST(FlightOperations, TheDumpGivesAFlyingVesselTheHeadingOfItsNose) {
  auto sim = LoadProbe({"STATUS Orbiting Earth", "RPOS 6471010 0 0", "RVEL 0 0 7800", "AROT 0 0 0", "VROT 0 0 0"});
  // The vessel sits on the x axis with no rotation, and the dump must give a heading of 90,
  // whatever heading the scenario last set.
  EXPECT_NE(sim->DumpJson().find("\"heading\": 90,"), std::string::npos);
}

TEST(FlightOperations, TheStepGrowsWithTimeAcceleration) {
  auto sim = LoadProbe();
  sim->Step();
  // The default frame is 0.02 s.
  EXPECT_DOUBLE_EQ(oapiGetSimStep(), 0.02);
  oapiSetTimeAcceleration(10);
  sim->Step();
  EXPECT_DOUBLE_EQ(oapiGetTimeAcceleration(), 10);
  // Ten times acceleration makes the frame 10 × 0.02 = 0.2 s.
  EXPECT_DOUBLE_EQ(oapiGetSimStep(), 0.2);
  // The clock reads 0.02 after the first frame plus 0.2 after the second, which is 0.22.
  EXPECT_NEAR(sim->Time(), 0.22, 1e-12);
}

TEST(FlightOperations, AGroupDeletedWithItsThrustersTakesThemFromEverywhere) {
  auto sim = LoadProbe();
  auto& probe = static_cast<Probe&>(*sim->Interface("P"));
  // Passing true deletes the group's thrusters 0 and 1 together with the group.
  EXPECT_TRUE(probe.DelThrusterGroup(probe.main, true));
  const varn::VesselRecord& r = *sim->Find("P");
  EXPECT_FALSE(r.thrusters[0].alive);
  EXPECT_FALSE(r.thrusters[1].alive);
  EXPECT_TRUE(r.thrusters[2].alive);
  // Thruster 0's exhaust goes with it, and thruster 2's stays. Thruster 1 had none.
  ASSERT_EQ(r.exhausts.size(), 1u);  // only the third thruster's
  // The retro group keeps only the thruster that was not deleted.
  probe.SetThrusterGroupLevel(THGROUP_RETRO, 1);
  // Thruster 2 takes the group level without any error, so the deleted member was dropped from the
  // retro group silently.
  EXPECT_EQ(probe.GetThrusterLevel(probe.thrusters[2]), 1);
  EXPECT_TRUE(sim->Errors().empty());
  // A deleted thruster's handle is refused.
  probe.SetThrusterLevel(probe.thrusters[0], 1);
  // Exactly one error is recorded, for the single call on the deleted handle.
  ASSERT_EQ(sim->Errors().size(), 1u);
  EXPECT_NE(sim->Errors()[0].message.find("the thruster was deleted"), std::string::npos);
}

TEST(FlightOperations, RecordsTheVirtualCockpitAndClearsMeshesWithOrWithoutAnimations) {
  auto sim = LoadProbe();
  const varn::VesselRecord& r = *sim->Find("P");
  ASSERT_TRUE(r.vc.hasHud);
  EXPECT_EQ(r.vc.hud.ngroup, 3u);
  ASSERT_EQ(r.vc.mfds.size(), 1u);
  EXPECT_EQ(r.vc.mfds[0].first, 1);
  VESSEL& probe = *sim->Interface("P");
  // Passing true keeps the animations while the meshes go.
  probe.ClearMeshes(true);
  EXPECT_TRUE(r.meshes.empty());
  EXPECT_EQ(r.animations.size(), 1u);
  // Passing false drops the animations as well.
  probe.ClearMeshes(false);
  EXPECT_TRUE(r.animations.empty());
  const std::string dump = sim->DumpJson();
  // Only the presence of each substring is checked. Several carry values from clbkSetClassCaps:
  // the PMI of 1, the airfoil's chord 2 and aspect 1.5, and the registered exhaust texture name.
  for (const char* text :
       {"\"cw\": [", "\"crossSections\": [", "\"rotDrag\": [", "\"pmi\": [1, 1, 1]", "\"wingAspect\": ",
        "\"wingEffectiveness\": ", "\"pitchMomentScale\": ", "\"bankMomentScale\": ", "\"trimScale\": ",
        "\"cogElevation\": ", "\"friction\": [", "\"dock\": {", "\"centreOfMassShift\": [", "\"focusEnabled\": true",
        "\"transponder\": false", "\"cameraRange\": [", "\"orientation\": 0", "\"chord\": 2", "\"aspect\": 1.5",
        "\"texture\": \"probe_exhaust\"", "\"pos\": null", "\"params\": [",
        "\"tank\": 0", "\"ispRef\": 0", "\"pRef\": 101400", "\"efficiency\": 1", "\"default\": true",
        "\"mfds\": [", "\"centre\": [0, 1.6, 0.5]", "\"rpos\": [", "\"rvel\": [", "\"arot\": [", "\"vrot\": [",
        "\"airspeed\": ", "\"groundAltitude\": ", "\"timeAcceleration\": 1", "\"events\": ["})
    EXPECT_NE(dump.find(text), std::string::npos) << text;
}

}  // namespace
