// Through the real module library: the host loads VARN_DORORUR2016udi.so for class VARNCRAWLER.
#include "crawler_test_fixture.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <cstring>

using namespace crawlertest;

namespace {

// Length of the record's rpos vector; for two vessels standing close together, the difference of
// these lengths is compared with the attachment height.
double RadiusOf(const varn::VesselRecord& record) {
  return length(record.rpos);
}

}  // namespace

// Pick up a launcher, raise the deck and drive onto the ramp: the launcher rides with the deck
// and the ramp, and the HUD shows the speed.
TEST(CrawlerModule, PicksUpRaisesAndClimbsWithTheRealLibrary) {
  // The crawler and launcher start at the same point 340 m south of the pad. No class is linked
  // in, so the host loads the module library, which the moduleName check confirms.
  varn::ScenarioBuilder scenario;
  AddCrawler(scenario, "Crawler", -340, 0, 0);
  const SurfacePoint at = OffsetFromPad(-340, 0);
  scenario.AddLanded("ML", "MobileLauncher", at.lonDeg, at.latDeg, 0);
  scenario.AddLanded("LP39_VARN", "LaunchPad", kPadLonDeg, kPadLatDeg, 0);
  scenario.Focus("Crawler");
  auto sim = varn::LoadTestScenario(scenario.Text());
  ASSERT_EQ(sim->Find("Crawler")->moduleName, "VARN_DORORUR2016udi");

  // Key 4 ties the launcher to attachment 1. K then starts the deck rising, and 200 frames of
  // keypad + in forward give speed 2.00, the figure the HUD must show.
  EXPECT_EQ(sim->PressKey(OAPI_KEY_4), 1);
  const OBJHANDLE launcher = sim->Interface("ML")->GetHandle();
  EXPECT_EQ(sim->Find("Crawler")->attachments.at(1).other, launcher);
  sim->PressKey(OAPI_KEY_K);
  sim->Step();
  sim->PressKey(OAPI_KEY_NUMPAD8);
  HoldKey(*sim, OAPI_KEY_ADD, 200);
  RunSeconds(*sim, 20);

  const varn::VesselRecord& crawler = *sim->Find("Crawler");
  const double meshLift = crawler.meshes.at(0).offset.y;
  EXPECT_GT(meshLift, 1.0);
  // The launcher point includes the deck lift on top of the body lift, so it must stand above the
  // mesh offset.
  const double deckHeight = crawler.attachments.at(1).pos.y - crawler::kLauncherPointBase;
  EXPECT_GT(deckHeight, meshLift);
  EXPECT_NEAR(RadiusOf(*sim->Find("ML")) - RadiusOf(crawler), crawler.attachments.at(1).pos.y, 1e-3);
  EXPECT_NE(crawler.animations.at(kRearTrucks).state, 0.0);

  bool shown = false;
  // Only the first hudCount entries are read, and the loop is also kept within the vector's size.
  for (size_t i = 0; i < crawler.hudCount && i < crawler.hud.size(); ++i) {
    shown = shown || std::strcmp(crawler.hud[i].text, "Current Ground Speed 2.00") == 0;
  }
  EXPECT_TRUE(shown);

  EXPECT_EQ(sim->PressKey(OAPI_KEY_5), 1);
  EXPECT_EQ(sim->Find("Crawler")->attachments.at(1).other, nullptr);
  EXPECT_TRUE(sim->Errors().empty());
}

TEST(CrawlerModule, ExitWithoutAnObjectDoesNothing) {
  const std::string path = varn::TestOptions().modulesDir + "/VARN_DORORUR2016udi.so";
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  auto exit = reinterpret_cast<void (*)(VESSEL*)>(dlsym(library, "ovcExit"));
  ASSERT_NE(exit, nullptr);
  // With a null object the call must simply return; the test passes if it comes back.
  exit(nullptr);
  dlclose(library);
}
