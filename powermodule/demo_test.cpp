// The module's demo as users run it: the scenario and its script from the repository.
#include "ppb_test_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ppbtest;

namespace {

WORD Visibility(varn::Simulation& sim, size_t mesh) { return Record(sim).meshes.at(mesh).visibility; }

TEST(PpbDemo, DeploysTracksLocksAndFiresEachEngineConfiguration) {
  auto demo = varn::LoadDemo("ppb");
  varn::Simulation& sim = *demo;

  // Turning slowly about y after the yaw pulse.
  sim.RunUntil(5);
  const double turnRate = Record(sim).vrot.y;
  EXPECT_GT(turnRate, 0.01);
  EXPECT_LT(turnRate, 0.03);
  EXPECT_EQ(SavedSolar(sim).deployState, kDeploying);  // the wings swing out

  // Wings out at 12 s, panels unfolded at 24 s: deployed and facing the Sun.
  sim.RunUntil(30);
  EXPECT_EQ(SavedSolar(sim).deployState, kDeployed);
  EXPECT_EQ(SavedSolar(sim).trackingMode, kTracking);
  EXPECT_NEAR(AngleInXZ(SunDirection(sim), WingFacing(sim, 112)), 0, 1e-6);

  // Locked from about 53 s until the second press of 2 at 60 s, then tracking again.
  sim.RunUntil(58);
  EXPECT_EQ(SavedSolar(sim).trackingMode, kLocked);
  EXPECT_EQ(Animation(sim, kWingRotation), 0);
  sim.RunUntil(74);
  EXPECT_EQ(SavedSolar(sim).trackingMode, kTracking);
  EXPECT_NEAR(AngleInXZ(SunDirection(sim), WingFacing(sim, 112)), 0, 1e-6);
  EXPECT_EQ(Saved(sim, "IONARM"), "1 1.0000");
  const double tankBeforeFiring = Record(sim).propellants.at(0).mass;

  // Ten seconds of each configuration, each showing its own engines' mesh.
  const double windows[4] = {80, 92, 104, 116};
  for (int conf = 0; conf < 4; ++conf) {
    sim.RunUntil(windows[conf]);
    EXPECT_EQ(Saved(sim, "eng_conf"), std::to_string(conf) + " ");
    for (size_t mesh = 1; mesh <= 4; ++mesh)
      EXPECT_EQ(Visibility(sim, mesh), mesh == static_cast<size_t>(4 - conf) ? MESHVIS_ALWAYS : MESHVIS_NEVER)
          << "eng_conf " << conf << " mesh " << mesh;
  }
  sim.RunUntil(130);
  EXPECT_EQ(Saved(sim, "eng_conf"), "0 ");
  for (size_t mesh = 1; mesh <= 4; ++mesh) EXPECT_EQ(Visibility(sim, mesh), MESHVIS_NEVER);
  // 10 s each of 4, 3, 2 and 1 engines of 0.589 N at an Isp of 27000 m/s.
  const double burnt = (4 + 3 + 2 + 1) * 0.589 / 27000 * 10;
  EXPECT_NEAR(tankBeforeFiring - Record(sim).propellants.at(0).mass, burnt, burnt * 0.01);
  EXPECT_TRUE(sim.Errors().empty());
}

}  // namespace
