// The launcher stand-in set free by the crawler stands where it was set down: on the pad's deck
// near the pad, on the ground elsewhere; it never falls.
#include "testkit.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(MobileLauncherStandIn, SetDownByTheCrawlerItStandsOnThePadOrOnTheGround) {
  // The rollout sets it down at the top of the pad's ramp, 21.7 m up on the deck.
  auto sim = varn::LoadDemo("rollout");
  sim->RunUntil(211);
  EXPECT_NEAR(sim->Find("ML")->altitude, 21.7, 0.1);
  double lowest = 1e9, highest = -1e9;
  sim->RunUntil(220, [&] {
    const varn::VesselRecord& ml = *sim->Find("ML");
    if (sim->Time() < 212.05) return;
    EXPECT_TRUE(ml.landed) << sim->Time();
    lowest = std::min(lowest, ml.altitude), highest = std::max(highest, ml.altitude);
  });
  EXPECT_DOUBLE_EQ(lowest, 15.957);  // the deck the tower stands on there
  EXPECT_DOUBLE_EQ(highest, 15.957);
  EXPECT_EQ(varn::SavedLines(*sim, "ML").at("STATUS"), "Landed Earth");
  sim.reset();

  // Far from the pad it stands on the ground, and a scenario that has it at the pad puts it on the deck.
  auto field = varn::LoadTestScenario(varn::ScenarioBuilder()
                                          .AddLanded("LP39_VARN", "LaunchPad", -80.6208, 28.6272, 0)
                                          .AddLanded("Crawler", "VARNCRAWLER", -80.6208, 28.6, 0)
                                          .AddLanded("ML", "MobileLauncher", -80.6208, 28.6, 0)
                                          .AddLanded("ML2", "MobileLauncher", -80.6208, 28.6272, 90)
                                          .Focus("Crawler")
                                          .Text());
  EXPECT_EQ(field->PressKey(OAPI_KEY_4), 1);  // pick up
  field->RunUntil(1);
  EXPECT_NEAR(field->Find("ML")->altitude, 6.27219, 0.01);  // on the deck
  field->PressKey(OAPI_KEY_5);  // and set down
  field->RunUntil(2);
  EXPECT_TRUE(field->Find("ML")->landed);
  EXPECT_NEAR(field->Find("ML")->altitude, 0, 1e-9);
  EXPECT_DOUBLE_EQ(field->Find("ML2")->altitude, 15.957);
  EXPECT_TRUE(field->Errors().empty());
}

}  // namespace
