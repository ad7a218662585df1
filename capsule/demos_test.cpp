// The three capsule demos of scenarios/, run end to end under the host's physics: each
// configuration change at its threshold (strict, checked on the altitude the capsule saw in
// the step's pre-step), the shed pieces, the time acceleration limits and the splashdown.
#include "capsule_test_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace capsuletest {
namespace {

const char kDemoCapsule[] = "Kepra";

// One configuration change seen while stepping a demo.
struct Change {
  double time = 0;
  int from = 0, to = 0;
  double altitude = 0;          // above the ground, as the pre-step of that step saw it
  double lastAltitude = 0;      // as the pre-step of the step before saw it
  double verticalSpeed = 0;     // before the step
  double timeAcceleration = 0;  // after the step
  std::vector<std::string> vessels;
};

struct DemoRun {
  std::unique_ptr<Simulation> sim;
  std::vector<Change> changes;
  std::map<std::string, double> created;  // vessel name -> time of its first step
  const Change* To(int mode) const {
    for (const Change& change : changes)
      if (change.to == mode) return &change;
    return nullptr;
  }
};

double VerticalSpeed(const VesselRecord& r) { return dotp(r.rvel, r.rpos) / length(r.rpos); }

// Steps the demo until the capsule reaches configuration last or the time runs out.
DemoRun RunDemo(const std::string& name, int last, double until) {
  DemoRun run;
  run.sim = varn::LoadDemo(name);
  Simulation& sim = *run.sim;
  int mode = SavedMode(sim, kDemoCapsule);
  double lastAltitude = sim.Find(kDemoCapsule)->altitude;
  while (sim.Time() < until && mode != last && sim.Errors().empty()) {
    const VesselRecord& capsule = *sim.Find(kDemoCapsule);
    const double altitude = capsule.altitude, speed = VerticalSpeed(capsule);
    const double time = sim.Time();
    sim.Step();
    for (const VesselRecord* vessel : sim.Vessels())
      if (!run.created.count(vessel->name)) run.created[vessel->name] = time;
    const int now = SavedMode(sim, kDemoCapsule);
    if (now != mode) {
      Change change;
      change.time = time;
      change.from = mode, change.to = now;
      change.altitude = altitude, change.lastAltitude = lastAltitude;
      change.verticalSpeed = speed;
      change.timeAcceleration = oapiGetTimeAcceleration();
      for (const VesselRecord* vessel : sim.Vessels()) change.vessels.push_back(vessel->name);
      run.changes.push_back(change);
      mode = now;
    }
    lastAltitude = altitude;
  }
  EXPECT_TRUE(sim.Errors().empty()) << sim.Errors().front().message;
  return run;
}

// A threshold crossed in this step and not in the one before.
void ExpectCrossedBelow(const Change* change, double threshold, const char* what) {
  ASSERT_NE(change, nullptr) << what;
  EXPECT_LT(change->altitude, threshold) << what;
  EXPECT_GE(change->lastAltitude, threshold) << what;
}

bool Has(const Change& change, const std::string& vessel) {
  return std::find(change.vessels.begin(), change.vessels.end(), vessel) != change.vessels.end();
}

TEST(CapsuleDemos, AscentShedsFairingsAndTowerAtTheirAltitudes) {
  DemoRun run = RunDemo("capsule-ascent", 0, 30);
  Simulation& sim = *run.sim;
  ASSERT_EQ(run.changes.size(), 2u);
  const Change& fairings = run.changes[0];
  EXPECT_EQ(fairings.from, 10);
  EXPECT_EQ(fairings.to, 11);
  EXPECT_GT(fairings.altitude, 108000);
  EXPECT_LE(fairings.lastAltitude, 108000);
  EXPECT_TRUE(Has(fairings, "Kepra-fair1") && Has(fairings, "Kepra-fair2") && Has(fairings, "Kepra-fair3"));
  const Change& tower = run.changes[1];
  EXPECT_EQ(tower.to, 0);
  EXPECT_GT(tower.altitude, 109000);
  EXPECT_LE(tower.lastAltitude, 109000);
  EXPECT_TRUE(Has(tower, "Kepra-LAS"));

  // The pieces burn their small tanks out and leave: fairings in 0.3 s, the tower in 2.3 s.
  RunFor(sim, 5);
  for (const char* name : {"Kepra-fair1", "Kepra-fair2", "Kepra-fair3", "Kepra-LAS"})
    EXPECT_EQ(sim.Find(name)->propellants[0].mass, 0) << name;
  EXPECT_GT(length(sim.Find("Kepra-LAS")->rpos - sim.Find(kDemoCapsule)->rpos), 100);
  EXPECT_GT(length(sim.Find("Kepra-fair1")->rpos - sim.Find(kDemoCapsule)->rpos), 5);
  EXPECT_EQ(MeshNames(*sim.Find(kDemoCapsule)).back(), "solar0");
}

TEST(CapsuleDemos, PadAbortFromJToSplashdown) {
  DemoRun run = RunDemo("capsule-abort", 6, 900);
  Simulation& sim = *run.sim;
  const Change* abort = run.To(12);
  ASSERT_NE(abort, nullptr);
  EXPECT_NEAR(abort->time, 2, 0.03);
  EXPECT_TRUE(Has(*abort, "Kepra-fair1"));  // the panels go with the abort

  // The tower leaves its motor burnt out, coming down below 2200 m; then the entry path.
  const Change* tower = run.To(2);
  ASSERT_NE(tower, nullptr);
  EXPECT_LT(tower->altitude, 2200);
  EXPECT_LT(tower->altitude, tower->lastAltitude);
  EXPECT_TRUE(Has(*tower, "Kepra-LAS"));
  // The abort's top is close to 2000 m: the drogues come at the first step below it, which may
  // be the tower's own.
  const Change* drogues = run.To(3);
  ASSERT_NE(drogues, nullptr);
  EXPECT_LT(drogues->altitude, 2000);
  EXPECT_GE(drogues->time, tower->time);
  ExpectCrossedBelow(run.To(4), 720, "mains");
  ExpectCrossedBelow(run.To(6), 1.5, "splashdown");
  EXPECT_TRUE(Has(*run.To(3), "Kepra-cover"));
  EXPECT_TRUE(Has(*run.To(4), "Kepra-Drogue"));
  EXPECT_TRUE(Has(*run.To(6), "Kepra-Chute"));
  EXPECT_GT(run.To(6)->verticalSpeed, -10) << "splashdown under the mains";
  EXPECT_EQ(run.To(6)->timeAcceleration, 1);

  // The cover went below 2100 m, the drogues below 800 m.
  EXPECT_LT(run.created.at("Kepra-cover"), run.To(3)->time + 1e-9);
  EXPECT_GT(run.created.at("Kepra-Drogue"), run.To(3)->time);

  // Every shed piece is a vessel of its own in the saved scenario.
  const std::string saved = sim.SaveScenario();
  for (const char* piece : {"Kepra-fair1:Kepra-CM\\Kepra-CM-fair1", "Kepra-fair2:Kepra-CM\\Kepra-CM-fair2",
                            "Kepra-fair3:Kepra-CM\\Kepra-CM-fair3", "Kepra-LAS:Kepra-CM\\Kepra-CM-LAS",
                            "Kepra-cover:Kepra-CM\\Kepra-CM-cover", "Kepra-Drogue:Kepra-CM\\Kepra-CM-Drogue",
                            "Kepra-Chute:Kepra-CM\\Kepra-CM-Chute"})
    EXPECT_NE(saved.find(std::string("\n") + piece + "\n"), std::string::npos) << piece;
}

TEST(CapsuleDemos, AbortMotorsBurnOutInAboutThreeSeconds) {
  auto sim = varn::LoadDemo("capsule-abort");
  sim->RunUntil(2.5);
  const VesselRecord& capsule = *sim->Find(kDemoCapsule);
  ASSERT_EQ(SavedMode(*sim, kDemoCapsule), 12);
  // 2600 kg through four motors at Isp 2700.
  const double burn = 2600 * 2700 / (563250 + 563250 + 563260 + 563306.325);
  double lit = 0;
  while (capsule.propellants[0].mass > 0 && sim->Time() < 10) {
    sim->Step();
    lit = sim->Time();
  }
  EXPECT_NEAR(lit - 2.0, burn, 2 * sim->StepLength());
  EXPECT_NEAR(burn, 3.1, 0.05);
  EXPECT_GT(VerticalSpeed(capsule), 150);  // pulled well clear of the pad
}

TEST(CapsuleDemos, EntryFromOrbitToSplashdown) {
  DemoRun run = RunDemo("capsule-entry", 6, 1500);
  Simulation& sim = *run.sim;
  const Change* separation = run.To(2);
  ASSERT_NE(separation, nullptr);
  EXPECT_TRUE(Has(*separation, "Kepra-SM") && Has(*separation, "Kepra-SMS"));
  EXPECT_GT(separation->altitude, 110000);
  ExpectCrossedBelow(run.To(3), 2000, "drogues");
  ExpectCrossedBelow(run.To(4), 720, "mains");
  ExpectCrossedBelow(run.To(6), 1.5, "splashdown");
  EXPECT_EQ(run.To(4)->timeAcceleration, 10);  // from 100: the cover and the mains limit it
  EXPECT_EQ(run.To(6)->timeAcceleration, 1);
  EXPECT_GT(run.To(6)->verticalSpeed, -10) << "splashdown under the mains";
  for (const char* piece : {"Kepra-cover", "Kepra-Drogue", "Kepra-Chute"}) EXPECT_TRUE(sim.Find(piece)) << piece;
  EXPECT_EQ(MeshNames(*sim.Find(kDemoCapsule)),
            (std::vector<std::string>{"astro", "CM", "panel", "hatch", "balloons", "heatshield"}));
}

TEST(CapsuleDemos, EntryHeatShieldShowsFrom82Kilometres) {
  auto sim = varn::LoadDemo("capsule-entry");
  sim->RunUntil(2.1);
  const VesselRecord& capsule = *sim->Find(kDemoCapsule);
  ASSERT_EQ(SavedMode(*sim, kDemoCapsule), 2);
  double before = capsule.altitude;
  while (MeshNames(capsule).back() != "heatshield" && sim->Time() < 1000) {
    before = capsule.altitude;
    sim->Step();
  }
  EXPECT_LT(before, 82000);
  EXPECT_GT(before, 81000);
}

}  // namespace
}  // namespace capsuletest
