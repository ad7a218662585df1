// The capsule's entry demo, whole, flown at other step lengths and time accelerations: the
// flight must not depend on how the time is cut. Runs are compared with each other.
#include "testkit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace {

struct Splashdown {
  double time = -1;           // when the crew module comes down to the water
  double descentRate = 0;     // over its last 100 m, m/s
  double maxAcceleration = 0;  // the largest time acceleration the run ran at
};

// Flies the entry demo with a step length, the script's time acceleration replaced by one.
Splashdown FlyEntry(double dt, double acceleration) {
  varn::HostOptions options = varn::TestOptions();
  options.dt = dt;
  auto sim = varn::LoadDemo("capsule-entry", options);
  if (acceleration != 100) {
    varn::ScriptEvent faster;
    faster.time = 3.5, faster.kind = varn::ScriptEvent::Kind::Accel, faster.vessel = "-", faster.value = acceleration;
    sim->AddScriptEvent(faster);
  }
  Splashdown result;
  double at100 = -1;
  const varn::VesselRecord* capsule = sim->Find("Kepra");
  while (sim->Time() < 3000 && sim->Errors().empty() && !capsule->landed) {
    result.maxAcceleration = std::max(result.maxAcceleration, sim->StepLength() / dt);
    if (at100 < 0 && capsule->altitude < 100) at100 = sim->Time();
    sim->Step();
  }
  EXPECT_TRUE(sim->Errors().empty()) << sim->Errors().front().message;
  if (!capsule->landed) return result;
  result.time = sim->Time();
  result.descentRate = 100 / (result.time - at100);
  return result;
}

TEST(EntryDemo, SplashesDownAtTheSameTimeWhateverTheStepLength) {
  const Splashdown reference = FlyEntry(0.02, 100);
  ASSERT_GT(reference.time, 0);
  std::printf("splashdown at %.1f s, %.2f m/s\n", reference.time, reference.descentRate);
  for (double dt : {0.05, 0.1}) {
    const Splashdown run = FlyEntry(dt, 100);
    std::printf("dt %g: splashdown at %.1f s, %.2f m/s\n", dt, run.time, run.descentRate);
    EXPECT_NEAR(run.time, reference.time, 0.01 * reference.time) << "--dt " << dt;
    EXPECT_NEAR(run.descentRate, reference.descentRate, 0.05 * reference.descentRate) << "--dt " << dt;
  }
}

TEST(EntryDemo, AskedForTimeAccelerationTenThousandComesDownAsAtHundred) {
  const Splashdown reference = FlyEntry(0.02, 100);
  const Splashdown fast = FlyEntry(0.02, 10000);
  std::printf("x100: %.1f s %.2f m/s; x10000: %.1f s %.2f m/s, ran up to x%g\n", reference.time,
              reference.descentRate, fast.time, fast.descentRate, fast.maxAcceleration);
  ASSERT_GT(fast.time, 0);
  EXPECT_NEAR(fast.time, reference.time, 0.01 * reference.time);
  EXPECT_NEAR(fast.descentRate, reference.descentRate, 0.05 * reference.descentRate);
}

}  // namespace
