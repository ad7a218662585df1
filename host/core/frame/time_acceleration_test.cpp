// The host's hand on the time acceleration: every change is an event; where a vessel's step
// would ask more of a frame than it may, the host lowers it and lifts it again after; a state
// no physics reaches fails the run; landing and lift-off are events.
#include "planet.h"
#include "testkit.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

double askFor = 0;  // what the probe asks for in its next pre-step; 0 for nothing
double seen = 0;    // what oapiGetTimeAcceleration said just after

// A bare body with a motor and three touchdown points 2 m below its origin.
class Probe : public VESSEL2 {
 public:
  using VESSEL2::VESSEL2;
  void clbkSetClassCaps(FILEHANDLE) override {
    SetEmptyMass(1000);
    SetSize(2);
    SetPMI(_V(1, 1, 1));
    SetTouchdownPoints(_V(0, -2, 1), _V(-1, -2, -1), _V(1, -2, -1));
    motor = CreateThruster(_V(0, 0, 0), _V(0, 1, 0), 30000, CreatePropellantResource(500), 3000);
  }
  void clbkPreStep(double, double, double) override {
    if (askFor <= 0) return;
    oapiSetTimeAcceleration(askFor);
    seen = oapiGetTimeAcceleration();
    askFor = 0;
  }
  THRUSTER_HANDLE motor = nullptr;
};

const varn::ModuleEntries kProbe{[](OBJHANDLE h, int fm) -> VESSEL* { return new Probe(h, fm); },
                                 [](VESSEL* v) { delete static_cast<Probe*>(v); }, nullptr};

// A probe falling along the local vertical (its y axis up) from an altitude.
std::unique_ptr<varn::Simulation> Drop(double altitude, double speed, const char* vrot = "VROT 0 0 0") {
  auto sim = std::make_unique<varn::Simulation>(varn::TestOptions());
  sim->RegisterClass("PROBE", "ProbeModule", kProbe);
  char rpos[96], rvel[96];
  std::snprintf(rpos, sizeof rpos, "RPOS %.4f 0 0", varn::kEarthRadius + altitude);
  std::snprintf(rvel, sizeof rvel, "RVEL %.4f 0 0", -speed);
  const std::string text =
      varn::ScenarioBuilder().Add("P", "PROBE", {"STATUS Orbiting Earth", rpos, rvel, "AROT 0 0 -90", vrot}).Text();
  std::string error;
  EXPECT_TRUE(sim->LoadScenarioText(text, "probe.scn", error)) << error;
  return sim;
}

std::vector<std::string> EventsOf(const varn::Simulation& sim) {
  std::vector<std::string> events;
  for (const varn::VesselEvent& e : sim.Events()) events.push_back(e.event + " " + e.vessel);
  return events;
}

TEST(TimeAcceleration, LoweredNearTheGroundForTheVesselThatNeedsItAndLiftedOnceItHasLanded) {
  auto sim = Drop(3000, 50);
  oapiSetTimeAcceleration(10000);  // as a script asks: no vessel's callback
  double slowest = 10000;
  bool askedHigher = false;
  while (!sim->Find("P")->landed && sim->Time() < 1000) {
    sim->Step();
    slowest = std::min(slowest, oapiGetTimeAcceleration());
    if (!askedHigher && oapiGetTimeAcceleration() < 10000) {
      // A module that asks for more while the host holds it lower gets the lower one.
      askFor = 100000, askedHigher = true;
      sim->Step();
      EXPECT_LT(seen, 100000);
      EXPECT_EQ(seen, oapiGetTimeAcceleration());
    }
  }
  ASSERT_TRUE(sim->Find("P")->landed);
  EXPECT_LE(slowest, 10);  // the last seconds of the fall, 0.05 of the time to the ground a frame
  sim->Step();
  EXPECT_EQ(oapiGetTimeAcceleration(), 100000);  // the probe's last wish, free again once down
  const std::vector<std::string> events = EventsOf(*sim);
  ASSERT_GE(events.size(), 4u);
  EXPECT_EQ(events.front(), "accel x10000 -");
  EXPECT_NE(std::find(events.begin(), events.end(), "accel x100 P"), events.end());
  EXPECT_NE(std::find(events.begin(), events.end(), "landed P"), events.end());
  EXPECT_EQ(events.back(), "accel x100000 P");
  EXPECT_TRUE(sim->Errors().empty());
}

TEST(TimeAcceleration, LandingAndLiftOffAreEvents) {
  auto sim = Drop(20, 5);
  for (int k = 0; k < 1000 && !sim->Find("P")->landed; ++k) sim->Step();
  auto* probe = static_cast<Probe*>(sim->Interface("P"));
  // Down on its points, none of them under the ground.
  const varn::VesselRecord& r = *sim->Find("P");
  double lowest = 1e9;
  for (const auto& point : r.touchdown) lowest = std::min(lowest, length(r.rpos + mul(r.rot, point.pos)));
  EXPECT_NEAR(lowest, varn::kEarthRadius, 1e-3);
  probe->SetThrusterLevel(probe->motor, 1);  // 30 kN against 9.8 kN
  for (int k = 0; k < 10; ++k) sim->Step();
  EXPECT_EQ(EventsOf(*sim), (std::vector<std::string>{"landed P", "liftoff P"}));
}

TEST(TimeAcceleration, AStateNoPhysicsReachesFailsTheRunNamingTheVessel) {
  struct Case {
    const char* what;
    double speed;
    const char* vrot;
    const char* message;
  };
  for (const Case& c : {Case{"far past escape", 200000, "VROT 0 0 0", "far past escape"},
                        Case{"a spin", 0, "VROT 0 0 200000", "tear it apart"}}) {
    auto sim = Drop(1000000, c.speed, c.vrot);
    sim->Step();
    ASSERT_FALSE(sim->Errors().empty()) << c.what;
    EXPECT_NE(sim->Errors().front().message.find("vessel 'P'"), std::string::npos) << c.what;
    EXPECT_NE(sim->Errors().front().message.find(c.message), std::string::npos) << sim->Errors().front().message;
  }
}

}  // namespace
