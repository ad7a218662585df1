/*
 * Drives the crawler's key handlers on a simulation holding two crawlers. It checks which buffered
 * and held keys are consumed and what each one changes: gear, lamp and needle animations, speed
 * and steering, camera views, floodlights and the debug line. Most tests build a fresh simulation
 * so that nothing carries over between cases. The gear test shares one simulation, so its rows run
 * as a sequence.
 */
#include "crawler_test_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace crawlertest;
using crawler::Gear;
using varn::Simulation;

// Each case gets its own simulation, so a key's count never depends on an earlier case; release
// must report 0 for every key, whether or not the press was consumed.
TEST(CrawlerKeys, BufferedKeysActOnKeyDownAndReportWhatTheyConsume) {
  const struct {
    const char* name;
    DWORD key, modifier;
    int consumed;
  } cases[] = {
      {"J", OAPI_KEY_J, 0, 1},          {"K", OAPI_KEY_K, 0, 1},
      {"4", OAPI_KEY_4, 0, 1},          {"5", OAPI_KEY_5, 0, 1},
      {"V", OAPI_KEY_V, 0, 1},          {"B", OAPI_KEY_B, 0, 1},
      {"1", OAPI_KEY_1, 0, 1},          {"A", OAPI_KEY_A, 0, 0},
      {"keypad 8", OAPI_KEY_NUMPAD8, 0, 1}, {"keypad 4", OAPI_KEY_NUMPAD4, 0, 1},
      {"keypad 2", OAPI_KEY_NUMPAD2, 0, 1}, {"keypad 5", OAPI_KEY_NUMPAD5, 0, 1},
      {"keypad +", OAPI_KEY_ADD, 0, 0}, {"C with keypad 2 held", OAPI_KEY_C, OAPI_KEY_NUMPAD2, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto sim = TwoCrawlers();
    EXPECT_EQ(sim->PressKey(c.key, c.modifier), c.consumed);
    EXPECT_EQ(sim->ReleaseKey(c.key), 0);
  }
  auto sim = TwoCrawlers();
  // The held-modifier row is repeated here to check its effect: C with keypad 2 held leaves the
  // crawler in reverse.
  sim->PressKey(OAPI_KEY_C, OAPI_KEY_NUMPAD2);
  EXPECT_EQ(CrawlerOf(*sim).CurrentGear(), Gear::Reverse);
}

TEST(CrawlerKeys, GearKeysSetTheGearLampsAndSpeedTheNeedle) {
  const struct {
    DWORD key;
    Gear gear;
    double forward, drive, reverse;
    int speedFrames = 0;  // keypad + held after the gear key, 0.01 each
    double needle = 0;    // full scale at speed 2.76
  } cases[] = {
      {OAPI_KEY_NUMPAD8, Gear::Forward, 1, 1, 0},
      {OAPI_KEY_NUMPAD2, Gear::Reverse, 0, 1, 1},
      {OAPI_KEY_NUMPAD4, Gear::Neutral, 0, 0, 0},
      {OAPI_KEY_NUMPAD8, Gear::Forward, 1, 1, 0, 138, 0.5},
  };
  // The rows share this simulation and run in order: forward, reverse, neutral, then forward again
  // with 138 frames of keypad +. That gives speed 1.38 and a needle of 1.38 / 2.76 = 0.5.
  auto sim = TwoCrawlers();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    sim->PressKey(c.key);
    sim->Step();  // lets the key go
    HoldKey(*sim, OAPI_KEY_ADD, c.speedFrames);
    EXPECT_EQ(CrawlerOf(*sim).CurrentGear(), c.gear);
    EXPECT_EQ(AnimationState(*sim, kForwardLamp), c.forward);
    EXPECT_EQ(AnimationState(*sim, kDriveLamp), c.drive);
    EXPECT_EQ(AnimationState(*sim, kReverseLamp), c.reverse);
    EXPECT_NEAR(AnimationState(*sim, kSpeedNeedle), c.needle, 1e-9);
  }
}

// Held keys are not taken before the crawler has stepped once; after that keypad + is taken, and
// releasing it drops the count back to 0.
TEST(CrawlerKeys, HeldKeysPassThroughUntilTheFirstStep) {
  auto sim = TwoCrawlers();
  sim->SetKeyHeld(OAPI_KEY_ADD, true);
  EXPECT_EQ(sim->ConsumeDirectKeys(), 0);
  sim->Step();
  // In neutral the speed keys do nothing but are still taken.
  EXPECT_EQ(sim->ConsumeDirectKeys(), 1);
  EXPECT_EQ(CrawlerOf(*sim).Speed(), 0.0);
  sim->SetKeyHeld(OAPI_KEY_ADD, false);
  EXPECT_EQ(sim->ConsumeDirectKeys(), 0);
}

// Only one key is taken: speed rises by a single 0.01 while steering stays at its centre of 0.5,
// so keypad 1 has no effect in this frame.
TEST(CrawlerKeys, OnlyTheFirstHeldDirectKeyActsInAFrame) {
  auto sim = TwoCrawlers();
  sim->Step();
  sim->PressKey(OAPI_KEY_NUMPAD8);
  sim->SetKeyHeld(OAPI_KEY_ADD, true);
  sim->SetKeyHeld(OAPI_KEY_NUMPAD1, true);
  EXPECT_EQ(sim->ConsumeDirectKeys(), 1);
  EXPECT_NEAR(CrawlerOf(*sim).Speed(), 0.01, 1e-15);
  EXPECT_EQ(CrawlerOf(*sim).Steering(), 0.5);
}

TEST(CrawlerViews, ViewKeyCyclesThroughTheSixViews) {
  const struct {
    VECTOR3 position, direction;
  } views[] = {
      {_V(-15.9, 5.2, -18.351), _V(0, 0, -1)}, {_V(0, 1.5, 22), _V(0, 0, 1)},
      {_V(0, 1.5, -23), _V(0, 0, -1)},         {_V(-9.634392, 1.5, -2.8), _V(0, 0, -1)},
      {_V(9.634392, 1.5, 1.5), _V(0, 0, 1)},   {_V(16, 5.2, 17.5), _V(0, 0, 1)},
  };
  auto sim = TwoCrawlers();
  sim->Step();
  // Views count 1 to 5 and then wrap to 0, so the sixth press checks the last row at view 0. The
  // offset must match exactly after the press and within 1e-12 after two more steps.
  for (int press = 0; press < 6; ++press) {
    SCOPED_TRACE(press + 1);
    sim->PressKey(OAPI_KEY_V);
    const varn::VesselRecord& record = *sim->Find("Crawler");
    EXPECT_EQ(CrawlerOf(*sim).CameraView(), (press + 1) % 6);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(record.cameraOffset.data[i], views[press].position.data[i]);
      EXPECT_EQ(record.cameraDirection.data[i], views[press].direction.data[i]);
    }
    // The next steps hold the view's place and direction.
    RunFrames(*sim, 2);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(record.cameraOffset.data[i], views[press].position.data[i], 1e-12);
      EXPECT_EQ(record.cameraDirection.data[i], views[press].direction.data[i]);
    }
  }
}

TEST(CrawlerLights, FloodlightsFollowTheSwitchFromTheNextStep) {
  auto sim = TwoCrawlers();
  const varn::VesselRecord& record = *sim->Find("Crawler");
  ASSERT_EQ(record.lights.size(), 2u);
  sim->Step();
  EXPECT_TRUE(record.lights[0]->IsActive());
  EXPECT_TRUE(record.lights[1]->IsActive());
  // Each B press flips LightSwitch at once, first to 0 and then to 1, but the lights only follow
  // on the next Step, as the check before it shows.
  for (bool on : {false, true}) {
    sim->PressKey(OAPI_KEY_B);
    EXPECT_EQ(CrawlerOf(*sim).LightSwitch(), on ? 1 : 0);
    EXPECT_NE(record.lights[0]->IsActive(), on);
    sim->Step();
    EXPECT_EQ(record.lights[0]->IsActive(), on);
    EXPECT_EQ(record.lights[1]->IsActive(), on);
  }
}

TEST(CrawlerFocus, LosingTheFocusClearsTheDebugLine) {
  auto sim = TwoCrawlers();
  // The buffer is filled first, so a handler that left it alone would fail the check.
  std::strcpy(oapiDebugString(), "left over");
  ASSERT_TRUE(sim->SetFocus("Other"));
  EXPECT_STREQ(sim->DebugString(), "");
}
