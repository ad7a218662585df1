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

TEST(RocketStandIn, CarriesTheCapsuleByItsClassFilePointUntilTheAbortFreesIt) {
  auto sim = varn::LoadTestScenario(varn::ScenarioBuilder()
                                        .AddLanded("VARN", "Rocket", -80.6208, 28.6272, 90)
                                        .AddLanded("Kepra", "CEV", -80.6208, 28.6272, 90,
                                                   {"ATTACHED 0:0,VARN", "MODE 10", "FAIRING 10"})
                                        .Focus("Kepra")
                                        .Text());
  sim->RunUntil(0.1);
  const varn::VesselRecord& rocket = *sim->Find("VARN");
  const varn::VesselRecord& capsule = *sim->Find("Kepra");
  // Nose (+z) up along the rocket's axis, the service module's base on its top point, 22 m up.
  varn::ExpectVectorNear(_V(capsule.rot.m13, capsule.rot.m23, capsule.rot.m33),
                         _V(rocket.rot.m12, rocket.rot.m22, rocket.rot.m32), 1e-12, "capsule nose");
  EXPECT_NEAR(length(capsule.rpos - rocket.rpos), 22 + 3.5, 1e-6);
  EXPECT_EQ(sim->PressKey(OAPI_KEY_J), 1);  // abort
  sim->RunUntil(0.2);
  EXPECT_EQ(sim->Interface("VARN")->GetAttachmentStatus(sim->Interface("VARN")->GetAttachmentHandle(false, 0)),
            nullptr);
  EXPECT_FALSE(capsule.landed);
  EXPECT_GT(capsule.altitude, rocket.altitude + 25);  // pulled away by its tower
  EXPECT_TRUE(sim->Errors().empty());
}
