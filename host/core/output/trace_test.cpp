// The trace's flight rows (attitude, vertical speed, Mach number, dynamic pressure, g-load), its
// key rows by key name and the run's time acceleration, read back from the CSV as a user would.
#include "testkit.h"
#include "world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>

namespace {

class Body : public VESSEL2 {
 public:
  using VESSEL2::VESSEL2;
  void clbkSetClassCaps(FILEHANDLE) override { SetEmptyMass(1000); }
};

const varn::ModuleEntries kBody{[](OBJHANDLE h, int fm) -> VESSEL* { return new Body(h, fm); },
                                [](VESSEL* v) { delete static_cast<Body*>(v); }, nullptr};

// The last value of every "vessel,field" of a trace.
std::map<std::string, std::string> LastValues(const std::string& csv) {
  std::map<std::string, std::string> last;
  std::istringstream lines(csv);
  std::string line;
  std::getline(lines, line);  // header
  while (std::getline(lines, line)) {
    const size_t vessel = line.find(',') + 1, field = line.find(',', vessel) + 1, value = line.find(',', field) + 1;
    last[line.substr(vessel, value - vessel - 1)] = line.substr(value);
  }
  return last;
}

double Last(const std::map<std::string, std::string>& last, const std::string& key) {
  const auto found = last.find(key);
  EXPECT_NE(found, last.end()) << key;
  return found == last.end() ? NAN : std::stod(found->second);
}

TEST(Trace, FlightRowsSayWhereTheVesselPointsAndHowItFlies) {
  // All at longitude 0, latitude 0 (up is global +x, east +z, north +y), 100 km up unless said.
  // AROT's Euler angles turn the forward axis (z) and the top (y) as the comments say.
  const double r = varn::kEarthRadius;
  const std::string high = "RPOS " + std::to_string(r + 100000) + " 0 0";
  struct Case {
    const char* name;
    std::string position, velocity;
    const char* arot;
    double heading, pitch, bank;
  } cases[] = {
      {"East", high, "RVEL 0 0 7800", "AROT 0 0 -90", 90, 0, 0},          // nose east, top up
      {"North", high, "RVEL 0 7800 0", "AROT -90 0 -90", 0, 0, 0},        // nose north, top up
      {"Climbing", high, "RVEL 100 0 7800", "AROT 0 30 -90", 90, 30, 0},  // nose 30° above the horizon
      {"Banked", high, "RVEL 0 0 7800", "AROT 0 0 -60", 90, 0, -30},      // right side 30° up
      // 10 km up at 200 m/s: the standard atmosphere's 0.41351 kg/m³ and 299.53 m/s there.
      {"Low", "RPOS " + std::to_string(r + 10000) + " 0 0", "RVEL 0 0 200", "AROT 0 0 -90", 90, 0, 0},
  };
  varn::ScenarioBuilder scenario;
  for (const Case& c : cases)
    scenario.Add(c.name, "BODY", {"STATUS Orbiting Earth", c.position, c.velocity, c.arot, "VROT 0 0 0"});
  scenario.AddLanded("Standing", "BODY", 10, 20, 45);
  auto sim = std::make_unique<varn::Simulation>(varn::TestOptions());
  sim->RegisterClass("BODY", "BodyModule", kBody);
  std::string error;
  ASSERT_TRUE(sim->LoadScenarioText(scenario.Text(), "bodies.scn", error)) << error;
  sim->StartTrace(0);
  sim->Step();
  const auto first = LastValues(sim->TraceCsv());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = c.name;
    EXPECT_NEAR(Last(first, name + ",heading"), c.heading, 0.01);
    EXPECT_NEAR(Last(first, name + ",pitch"), c.pitch, 0.01);
    EXPECT_NEAR(Last(first, name + ",bank"), c.bank, 0.01);
  }
  EXPECT_NEAR(Last(first, "Climbing,vspeed"), 100, 0.1);
  EXPECT_NEAR(Last(first, "Low,mach"), 200 / 299.53, 0.001);
  EXPECT_NEAR(Last(first, "Low,dynpressure"), 0.5 * 0.41351 * 200 * 200, 10);
  EXPECT_NEAR(Last(first, "Standing,heading"), 45, 1e-6);

  // Falling freely above the air nothing is felt; standing, the ground's push of one g
  // (GM/R² = 9.8203 m/s² against the standard 9.80665).
  for (int k = 0; k < 20; ++k) sim->Step();
  const auto later = LastValues(sim->TraceCsv());
  EXPECT_NEAR(Last(later, "East,gload"), 0, 1e-3);
  EXPECT_NEAR(Last(later, "Standing,gload"), 3.986004418e14 / (r * r) / 9.80665, 1e-4);
}

TEST(Trace, KeysByNameAndTheTimeAcceleration) {
  auto sim = std::make_unique<varn::Simulation>(varn::TestOptions());
  sim->RegisterClass("BODY", "BodyModule", kBody);
  std::string error;
  ASSERT_TRUE(sim->LoadScenarioText(varn::ScenarioBuilder().AddLanded("B", "BODY", 0, 0, 0).Text(), "b.scn", error))
      << error;
  sim->StartTrace(0);
  varn::World& world = sim->GetWorld();
  world.trace->KeyDown(world, *sim->Find("B"), 0x4E, true);
  world.trace->KeyDown(world, *sim->Find("B"), 0x54, false);  // a code without a name
  oapiSetTimeAcceleration(10);
  sim->Step();
  const std::string csv = sim->TraceCsv();
  for (const char* row : {"0.0000,B,keydown,ADD consumed\n", "0.0000,B,keydown,0x54 passed\n",
                          "0.0000,-,accel,1.000\n", ",-,accel,10.000\n"})
    EXPECT_NE(csv.find(row), std::string::npos) << row << csv;
}

}  // namespace
