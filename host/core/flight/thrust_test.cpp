// Thrust at ambient pressure: a chamber burns a fixed flow and the back pressure lowers the thrust
// it gives; a thruster that cannot give thrust gives none, and the host says so.
#include "flight_model.h"
#include "handles.h"
#include "planet.h"
#include "testkit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using varn::FlightState;
using varn::VesselRecord;

const double kSeaLevelPressure = 101325.0;  // the standard's sea level
const double kPressureAt30km = 1197.0;      // the standard's table at 30 km

varn::ThrusterEntry Engine(double thrust, double isp, double ispRef, double pRef) {
  varn::ThrusterEntry engine;
  engine.dir = _V(0, 0, 2);  // not a unit vector: the thrust is along it, not scaled by it
  engine.pos = _V(1, 0, 0);
  engine.maxThrust = thrust, engine.isp = isp, engine.ispRef = ispRef, engine.pRef = pRef, engine.level = 1;
  return engine;
}

TEST(ThrustAtAmbientPressure, TheFlowIsTheChambersAndTheBackPressureLowersTheThrust) {
  // 100 kN and Isp 3000 m/s in vacuum, 2000 m/s at 101400 Pa: the chamber burns 100000 / 3000
  // kg/s at every pressure, and gives that flow times the Isp at the pressure.
  struct Case {
    double pressure, level, efficiency, thrust, flow;
  };
  const double flow = 100000.0 / 3000;
  const auto isp = [](double p) { return 3000 - 1000 * p / 101400; };
  const Case cases[] = {
      {0, 1, 1, 100000, flow},
      {kPressureAt30km, 1, 1, flow * isp(kPressureAt30km), flow},
      {kSeaLevelPressure, 1, 1, flow * isp(kSeaLevelPressure), flow},
      {101400, 0.5, 1, 0.5 * flow * 2000, 0.5 * flow},
      {4 * 101400, 1, 1, 0, flow},  // past where the Isp reaches 0 the nozzle gives nothing
      {kSeaLevelPressure, 1, 0.5, flow * isp(kSeaLevelPressure), 2 * flow},  // a poor tank burns more
  };
  for (const Case& c : cases) {
    varn::ThrusterEntry engine = Engine(100000, 3000, 2000, 101400);
    engine.level = c.level;
    const varn::ThrusterOutput out = varn::ThrusterAt(engine, c.efficiency, c.pressure);
    const std::string what = "at " + std::to_string(c.pressure) + " Pa";
    varn::ExpectVectorNear(out.loads.force, _V(0, 0, c.thrust), 1e-6, what);
    varn::ExpectVectorNear(out.loads.torque, _V(0, -c.thrust, 0), 1e-6, what);
    EXPECT_NEAR(out.massFlow, c.flow, 1e-9) << what;
  }
  // A reference Isp of 0: the vacuum Isp at every pressure.
  EXPECT_NEAR(varn::ThrusterAt(Engine(100000, 3000, 0, 101400), 1, kSeaLevelPressure).loads.force.z, 100000, 1e-6);
}

TEST(ThrustAtAmbientPressure, AThrusterThatCannotGiveThrustGivesNoneAndBurnsNothing) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    double thrust, isp, efficiency;
  };
  const Case cases[] = {{"Isp 0", 1000, 0, 1},          {"negative Isp", 1000, -3000, 1},
                        {"Isp NaN", 1000, nan, 1},      {"Isp infinite", 1000, inf, 1},
                        {"efficiency 0", 1000, 3000, 0}, {"efficiency NaN", 1000, 3000, nan},
                        {"no thrust", 0, 3000, 1}};
  for (const Case& c : cases) {
    const varn::ThrusterOutput out = varn::ThrusterAt(Engine(c.thrust, c.isp, 0, 101400), c.efficiency, 0);
    EXPECT_EQ(length(out.loads.force), 0) << c.what;
    EXPECT_EQ(out.massFlow, 0) << c.what;
  }
}

// A vessel with one engine along its z axis and touchdown points that stand it on its tail.
struct EngineSpec {
  double thrust, isp, ispRef;
};
EngineSpec engineSpec;

class EngineVessel : public VESSEL2 {
 public:
  using VESSEL2::VESSEL2;
  void clbkSetClassCaps(FILEHANDLE) override {
    SetEmptyMass(9000);
    SetSize(5);
    SetPMI(_V(2, 2, 2));
    SetTouchdownPoints(_V(0, -3, -1), _V(-3, 2, -1), _V(3, 2, -1));
    // Defined twice, as modules do when they change shape: still one warning for a bad Isp.
    for (int k = 0; k < 2; ++k) {
      ClearThrusterDefinitions();
      ClearPropellantResources();
      engine = CreateThruster(_V(0, 0, 0), _V(0, 0, 1), engineSpec.thrust, CreatePropellantResource(1000),
                              engineSpec.isp, engineSpec.ispRef, 101400);
    }
  }
  THRUSTER_HANDLE engine = nullptr;
};

const varn::ModuleEntries kEngineVessel{[](OBJHANDLE h, int fm) -> VESSEL* { return new EngineVessel(h, fm); },
                                        [](VESSEL* v) { delete static_cast<EngineVessel*>(v); }, nullptr};

std::unique_ptr<varn::Simulation> Load(std::vector<std::string> lines) {
  auto sim = std::make_unique<varn::Simulation>(varn::TestOptions());
  sim->RegisterClass("ENGINE", "EngineModule", kEngineVessel);
  lines.push_back("AROT 0 90 0");
  const std::string text = varn::ScenarioBuilder().Add("E", "ENGINE", lines).Text();
  std::string error;
  EXPECT_TRUE(sim->LoadScenarioText(text, "engine.scn", error)) << error;
  return sim;
}

TEST(ThrustAtAmbientPressure, ASeaLevelEngineThatCannotLiftItsWeightStaysOnThePad) {
  // 130 kN in vacuum under 10 t (98 kN): at sea level its Isp of 2000.7 m/s gives 86.7 kN, so it
  // stays down, and burns its chamber's 130000 / 3000 kg/s.
  engineSpec = {130000, 3000, 2000};
  auto sim = Load({"STATUS Landed Earth", "POS 0 0", "HEADING 0"});
  ASSERT_TRUE(sim->Find("E")->landed);
  auto* vessel = static_cast<EngineVessel*>(sim->Interface("E"));
  vessel->SetThrusterLevel(vessel->engine, 1);
  const double seconds = 5;
  while (sim->Time() < seconds - 1e-9) sim->Step();
  EXPECT_TRUE(sim->Find("E")->landed);
  EXPECT_NEAR(1000 - sim->Find("E")->propellants[0].mass, 130000.0 / 3000 * seconds, 1e-6);
  EXPECT_TRUE(sim->Warnings().empty());
}

TEST(ThrustAtAmbientPressure, AnEngineWithoutIspGivesNothingAndTheHostSaysSoOnce) {
  // 100 kN on 10 t would move it 20 m off its orbit in 2 s.
  engineSpec = {100000, 0, 0};
  const double r = 7000000, speed = std::sqrt(varn::kEarthGM / r);
  char rvel[64];
  std::snprintf(rvel, sizeof rvel, "RVEL 0 %.9f 0", speed);
  auto sim = Load({"STATUS Orbiting Earth", "RPOS 7000000 0 0", rvel});
  auto* vessel = static_cast<EngineVessel*>(sim->Interface("E"));
  vessel->SetThrusterLevel(vessel->engine, 1);
  while (sim->Time() < 2 - 1e-9) sim->Step();
  // Where a coasting body is: on its circle, turned by the orbit's rate times the time.
  const double angle = speed / r * sim->Time();
  varn::ExpectVectorNear(sim->Find("E")->rpos, _V(r * std::cos(angle), r * std::sin(angle), 0), 0.5, "position");
  EXPECT_EQ(sim->Find("E")->propellants[0].mass, 1000);
  ASSERT_EQ(sim->Warnings().size(), 1u);
  EXPECT_EQ(sim->Warnings()[0], "vessel 'E': thruster 0 has Isp 0: it gives no thrust");
}

TEST(ThrustAtAmbientPressure, ATanksLastPartialBurnGivesTheThrustOfWhatWasLeft) {
  // 1 kN at Isp 1000 m/s from 10 kg lasts 10 s; steps of 4 s leave a half step at the end. The
  // velocity gained is the rocket equation's, 1000 ln(1010 / 1000) m/s, not 20% more.
  VesselRecord burner, coaster;
  burner.emptyMass = coaster.emptyMass = 1000;
  burner.propellants.push_back(varn::PropellantEntry{10, 10, 1});
  coaster.emptyMass += 10;
  varn::ThrusterEntry engine = Engine(1000, 1000, 0, 101400);
  engine.pos = _V(0, 0, 0);
  engine.tank = varn::MakeHandle<PROPELLANT_HANDLE>(0, 0, burner.propellantGen, 0);
  burner.thrusters.push_back(engine);
  const double a = varn::kEarthRadius + 400000;
  FlightState state;
  state.pos = _V(a, 0, 0), state.vel = _V(0, 0, std::sqrt(varn::kEarthGM / a));
  state.rot.m11 = state.rot.m22 = state.rot.m33 = 1;
  FlightState burning = state, coasting = state;
  for (int k = 0; k < 4; ++k) {
    burning = varn::StepFreeFlight(burner, burning, {}, 4, burner.propellants).next;
    coasting = varn::StepFreeFlight(coaster, coasting, {}, 4, coaster.propellants).next;
  }
  EXPECT_EQ(burner.propellants[0].mass, 0);
  const double expected = 1000 * std::log(1010.0 / 1000);
  EXPECT_NEAR(length(burning.vel - coasting.vel), expected, expected * 0.01);
}

}  // namespace
