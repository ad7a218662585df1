// A run ends at the time asked for: the last step shortened where needed, and no rounding piled
// up over many steps.
#include "testkit.h"
#include "world.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Keeps the step lengths its pre-steps are given.
class StepRecorder : public VESSEL2 {
 public:
  using VESSEL2::VESSEL2;
  void clbkPreStep(double, double simdt, double) override { steps.push_back(simdt); }
  static std::vector<double> steps;
};
std::vector<double> StepRecorder::steps;

TEST(RunUntil, EndsAtTheTimeAskedForExactly) {
  struct Case {
    double dt, until;
    size_t frames;
    double lastStep;
  };
  const Case cases[] = {
      {100, 5, 1, 5},               // a step longer than the run is one step of the run
      {0.3, 1, 4, 0.1},             // the last step shortened
      {0.1, 1, 10, 0.1},            // ten decimal steps that do not add up to 1 in binary
      {0.02, 60000, 3000000, 0.02},  // no drift over millions of steps
  };
  for (const Case& c : cases) {
    varn::HostOptions options = varn::TestOptions();
    options.dt = c.dt;
    varn::Simulation sim(options);
    sim.RegisterClass("STEPS", "StepsModule",
                      varn::ModuleEntries{[](OBJHANDLE h, int fm) -> VESSEL* { return new StepRecorder(h, fm); },
                                          [](VESSEL* v) { delete static_cast<StepRecorder*>(v); }, nullptr});
    std::string error;
    ASSERT_TRUE(sim.LoadScenarioText(varn::ScenarioBuilder().AddLanded("S", "STEPS", -80.6, 28.6, 0).Text(), "s.scn",
                                     error))
        << error;
    StepRecorder::steps.clear();
    sim.RunUntil(c.until);
    EXPECT_EQ(sim.Time(), c.until) << c.dt;
    EXPECT_EQ(StepRecorder::steps.size(), c.frames) << c.dt;
    EXPECT_NEAR(StepRecorder::steps.back(), c.lastStep, 1e-9) << c.dt;
    // The next run goes on from there with whole steps.
    sim.Step();
    EXPECT_EQ(StepRecorder::steps.back(), c.dt);
    EXPECT_TRUE(sim.Errors().empty());
  }
}

}  // namespace
