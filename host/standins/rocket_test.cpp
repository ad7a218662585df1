// The rocket stand-in's answer to the lift-off message, through its library and class file.
#include "testkit.h"

#include <gtest/gtest.h>

namespace {

double Ask(varn::Simulation& sim) {
  double reply = -1;
  EXPECT_EQ(static_cast<VESSEL3*>(sim.Interface("VARN"))->clbkGeneric(4096, 0, &reply), 1);
  return reply;
}

TEST(RocketStandIn, AnswersTheLiftoffMessageWithItsReplyFromItsTime) {
  const struct {
    const char* line;
    double before, after;
    const char* saved;
  } cases[] = {
      // Saved relative to the save's time, 0.2 s: a loaded scenario starts its clock at 0.
      {"LIFTOFF 0.1", 0.5, 2.0, "  LIFTOFF -0.1\n"},
      {"LIFTOFF 0.1 1", 0.5, 1.0, "  LIFTOFF -0.1 1\n"},
      {"", 0.5, 0.5, nullptr},
  };
  for (const auto& c : cases) {
    auto sim = varn::LoadTestScenario(varn::ScenarioBuilder().Add("VARN", "Rocket", {c.line}).Text());
    EXPECT_EQ(sim->Find("VARN")->moduleName, "Rocket");
    EXPECT_EQ(Ask(*sim), c.before) << c.line;
    sim->RunUntil(0.2);
    EXPECT_EQ(Ask(*sim), c.after) << c.line;
    const std::string saved = sim->SaveScenario();
    if (c.saved) EXPECT_NE(saved.find(c.saved), std::string::npos) << saved;
    else EXPECT_EQ(saved.find("LIFTOFF"), std::string::npos) << saved;
  }
}

}  // namespace
