// Touching down, resting on the plane of the first three touchdown points, lifting off.
#include "planet.h"
#include "testkit.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A capsule-like vessel: touchdown points across its z axis, below its origin (heat shield
// down), and a motor along +z.
class Lander : public VESSEL2 {
 public:
  using VESSEL2::VESSEL2;
  void clbkSetClassCaps(FILEHANDLE) override {
    SetEmptyMass(9000);
    SetSize(5);
    SetPMI(_V(2, 2, 2));
    SetTouchdownPoints(_V(0, -3.6, -1.2), _V(-3, 2, -1.1), _V(3, 2, -1.1));
    motor = CreateThruster(_V(0, 0, 0), _V(0, 0, 1), 150000, CreatePropellantResource(1000), 3000);
  }
  THRUSTER_HANDLE motor = nullptr;
};

const varn::ModuleEntries kLander{[](OBJHANDLE h, int fm) -> VESSEL* { return new Lander(h, fm); },
                                  [](VESSEL* v) { delete static_cast<Lander*>(v); }, nullptr};

std::unique_ptr<varn::Simulation> DropLander(double altitude) {
  auto sim = std::make_unique<varn::Simulation>(varn::TestOptions());
  sim->RegisterClass("LANDER", "LanderModule", kLander);
  char rpos[96];
  std::snprintf(rpos, sizeof rpos, "RPOS %.4f 0 0", varn::kEarthRadius + altitude);
  // Its z axis along the local vertical (+x here), falling at 5 m/s.
  const std::string text = varn::ScenarioBuilder()
                               .Add("L", "LANDER", {"STATUS Orbiting Earth", rpos, "RVEL -5 0 0", "AROT 0 90 0"})
                               .Text();
  std::string error;
  varn::StopUnlessLoaded(sim->LoadScenarioText(text, "lander.scn", error), error);
  return sim;
}

TEST(GroundContact, ACapsuleRestsOnItsHeatShieldWithItsOriginAboveThePlaneOfItsPoints) {
  auto sim = DropLander(20);
  for (int k = 0; k < 1000 && !sim->Find("L")->landed; ++k) sim->Step();
  const varn::VesselRecord& lander = *sim->Find("L");
  ASSERT_TRUE(lander.landed);
  // The origin lies 1.1..1.2 m above the points' plane, so a rule below 1.5 m can fire.
  const double height = sim->Interface("L")->GetAltitude(ALTMODE_GROUND);
  EXPECT_GT(height, 1.1);
  EXPECT_LT(height, 1.2);
  EXPECT_DOUBLE_EQ(height, sim->Interface("L")->GetAltitude(ALTMODE_MEANRAD));
  // Its "up", the points' normal, is close to its z axis, and stands along the local vertical.
  const VECTOR3 up = lander.rpos / length(lander.rpos);
  const VECTOR3 normal = unit(crossp(_V(3, 2, -1.1) - _V(0, -3.6, -1.2), _V(-3, 2, -1.1) - _V(0, -3.6, -1.2)));
  EXPECT_NEAR(dotp(mul(lander.rot, normal), up), 1, 1e-9);
  EXPECT_TRUE(sim->Errors().empty());
}

TEST(GroundContact, ALandedVesselLiftsOffWhenItsThrustExceedsItsWeight) {
  auto sim = DropLander(2);
  for (int k = 0; k < 1000 && !sim->Find("L")->landed; ++k) sim->Step();
  ASSERT_TRUE(sim->Find("L")->landed);
  auto* lander = static_cast<Lander*>(sim->Interface("L"));
  // 50 kN against about 98 kN of weight: it stays down.
  lander->SetThrusterLevel(lander->motor, 0.33);
  for (int k = 0; k < 50; ++k) sim->Step();
  EXPECT_TRUE(sim->Find("L")->landed);
  // 150 kN: it climbs.
  lander->SetThrusterLevel(lander->motor, 1);
  const double before = lander->GetAltitude();
  for (int k = 0; k < 50; ++k) sim->Step();
  EXPECT_FALSE(sim->Find("L")->landed);
  EXPECT_GT(lander->GetAltitude(), before + 1);
}

}  // namespace
