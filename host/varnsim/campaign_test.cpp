// The campaign end to end: the story in its order and with its figures, as the plots show it,
// and saves taken along the way that load back and fly the rest of the run the same.
#include "command_line.h"
#include "planet.h"
#include "script_reader.h"
#include "testkit.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cmath>
#include <fstream>
#include <sstream>

namespace {

const double kEnd = 8000;  // s, the run's length as the README gives it
const double kServiceModuleEngine = 26700;  // N, the capsule's main engine

// What the run shows.
struct Story {
  double launcherSetDown = -1, launcherHeight = 0, launcherFromPad = 0;
  double accessArmAway = -1;  // the tower's crew access arm swung back
  double liftoff = -1, armsBack = -1;
  double fairingsAltitude = 0, towerAltitude = 0;  // of the capsule when it shed them
  double release = -1, periapsis = 0, apoapsis = 0;  // the orbit the rocket left the capsule in
  double above140 = 0, revolutions = 0;  // time above 140 km, and turns around the planet there
  double burn = 0, worstBurnPointing = 0;  // s the main engine fired; its worst angle off retrograde, °
  double serviceModuleGone = -1, cover = -1, drogues = -1, mains = -1, splash = -1;
  double slowest = 1e9, fastest = 0;  // the capsule's speed over its last 100 m
  VECTOR3 splashPosition{};
  std::vector<std::string> shed;  // vessels created, in order
};

// Periapsis and apoapsis altitudes of the two-body orbit through a position and velocity:
// energy gives the semi-major axis, angular momentum the eccentricity.
void Apsides(const VECTOR3& r, const VECTOR3& v, double& periapsis, double& apoapsis) {
  const double energy = dotp(v, v) / 2 - varn::kEarthGM / length(r);
  const double a = -varn::kEarthGM / (2 * energy);
  const double h = length(crossp(r, v));
  const double e = std::sqrt(std::max(0.0, 1 + 2 * energy * h * h / (varn::kEarthGM * varn::kEarthGM)));
  periapsis = a * (1 - e) - varn::kEarthRadius;
  apoapsis = a * (1 + e) - varn::kEarthRadius;
}

// Reads the story from the host's records after every frame; offset is the time the run started
// at in the campaign's clock.
class Watcher {
 public:
  Watcher(varn::Simulation& sim, double offset) : sim(sim), offset(offset), lastTime(sim.Time()) {
    if (const varn::VesselRecord* capsule = sim.Find("Kepra")) lastPosition = capsule->rpos;
  }

  void operator()() {
    const double t = sim.Time() + offset, frame = sim.Time() - lastTime;
    lastTime = sim.Time();
    const varn::VesselRecord& capsule = *sim.Find("Kepra");
    const varn::VesselRecord& tower = *sim.Find("VARNTOWER");
    const varn::VesselRecord& rocket = *sim.Find("VARN");
    if (const varn::VesselRecord* launcher = sim.Find("ML")) {
      const bool carried = launcher->attachments[0].other;
      if (launcherCarried && !carried && story.launcherSetDown < 0) {
        story.launcherSetDown = t;
        story.launcherHeight = launcher->altitude;
        story.launcherFromPad = length(launcher->rpos - sim.Find("LP39_VARN")->rpos);
      }
      launcherCarried = carried;
    }
    if (story.accessArmAway < 0 && tower.animations[2].state == 0) story.accessArmAway = t;
    const bool held = rocket.attachments[0].other;
    if (rocketHeld && !held) story.liftoff = t;
    rocketHeld = held;
    if (story.liftoff > 0 && story.armsBack < 0 && tower.animations[0].state == 0) story.armsBack = t;

    for (; seenEvents < sim.Events().size(); ++seenEvents) {
      const varn::VesselEvent& event = sim.Events()[seenEvents];
      if (event.event != "created") continue;
      story.shed.push_back(event.vessel);
      if (event.vessel == "Kepra-fair1") story.fairingsAltitude = lastAltitude;
      if (event.vessel == "Kepra-LAS") story.towerAltitude = lastAltitude;
      if (event.vessel == "Kepra-SM") story.serviceModuleGone = t;
      if (event.vessel == "Kepra-cover") story.cover = t;
      if (event.vessel == "Kepra-Chute") {
        story.splash = t;
        story.splashPosition = capsule.rpos;
      }
    }
    const bool stacked = capsule.attachments.size() == 1 && capsule.attachments[0].other;
    if (capsuleStacked && !stacked) {
      story.release = t;
      Apsides(capsule.rpos, capsule.rvel, story.periapsis, story.apoapsis);
    }
    capsuleStacked = stacked;
    if (capsule.altitude > 140000 && lastAltitude > 140000) {
      story.above140 += frame;
      const VECTOR3 a = lastPosition, b = capsule.rpos;
      story.revolutions += std::atan2(length(crossp(a, b)), dotp(a, b)) / (2 * M_PI);
    }
    for (const auto& thruster : capsule.thrusters) {
      if (thruster.maxThrust != kServiceModuleEngine || thruster.level <= 0) continue;
      const VECTOR3 nose = _V(capsule.rot.m13, capsule.rot.m23, capsule.rot.m33);
      const double off = std::acos(std::min(1.0, -dotp(nose, capsule.rvel) / length(capsule.rvel))) * 180 / M_PI;
      story.burn += frame;
      story.worstBurnPointing = std::max(story.worstBurnPointing, off);
    }
    if (story.drogues < 0 && capsule.size == 25) story.drogues = t;  // the size of each shape
    if (story.mains < 0 && capsule.size == 30) story.mains = t;
    if (story.mains > 0 && !capsule.landed && story.splash < 0 && capsule.altitude < 100) {
      story.slowest = std::min(story.slowest, length(capsule.rvel));
      story.fastest = std::max(story.fastest, length(capsule.rvel));
    }
    lastAltitude = capsule.altitude;
    lastPosition = capsule.rpos;
  }

  Story story;

 private:
  varn::Simulation& sim;
  double offset, lastTime;
  size_t seenEvents = 0;
  bool launcherCarried = false, rocketHeld = false, capsuleStacked = false;
  double lastAltitude = 0;
  VECTOR3 lastPosition{};
};

struct Save {
  double time;  // of the campaign's clock, which the loaded run's 0 s stands for
  std::string scenario;
  double acceleration;
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(Campaign, TellsTheWholeStoryAndSavesAlongTheWayFlyTheRestTheSame) {
  const std::vector<double> saveTimes = {245, 500, 3000, 6200};
  std::vector<Save> saves;
  Story full;
  {
    auto sim = varn::LoadDemo("campaign");
    Watcher watch(*sim, 0);
    for (double time : saveTimes) {
      sim->RunUntil(time, std::ref(watch));
      saves.push_back(Save{sim->Time(), sim->SaveScenario(), oapiGetTimeAcceleration()});
    }
    sim->RunUntil(kEnd, std::ref(watch));
    EXPECT_TRUE(sim->Errors().empty()) << sim->Errors()[0].message;
    full = watch.story;
  }

  // The rollout: set down on the pad's deck, within 100 m of the pad.
  EXPECT_GT(full.launcherSetDown, 200);
  EXPECT_DOUBLE_EQ(full.launcherHeight, 15.957);
  EXPECT_LT(full.launcherFromPad, 100);
  // The launch: access arm away first, then lift-off at the tower's key G, arms back in ~2 s.
  EXPECT_GT(full.accessArmAway, full.launcherSetDown);
  EXPECT_NEAR(full.liftoff, 250, 0.05);
  EXPECT_GT(full.armsBack, full.liftoff);
  EXPECT_LT(full.armsBack, full.liftoff + 3);
  // The ascent: fairings and tower shed on the way, then a low orbit.
  EXPECT_GT(full.fairingsAltitude, 108000);
  EXPECT_GT(full.towerAltitude, 109000);
  EXPECT_GT(full.release, full.liftoff);
  EXPECT_GT(full.periapsis, 150000);
  EXPECT_LT(full.apoapsis, 250000);
  // The orbit, then the way down in order.
  EXPECT_GE(full.above140, 3000);
  EXPECT_GE(full.revolutions, 1);
  // The deorbit burn, the engine pointed against the motion (its thrust along the nose, +z).
  EXPECT_NEAR(full.burn, 90, 0.5);
  EXPECT_LT(full.worstBurnPointing, 1);
  EXPECT_GT(full.serviceModuleGone, full.release);
  EXPECT_GT(full.cover, full.serviceModuleGone);
  EXPECT_GT(full.drogues, full.cover);
  EXPECT_GT(full.mains, full.drogues);
  EXPECT_GT(full.splash, full.mains);
  EXPECT_GE(full.slowest, 3);
  EXPECT_LE(full.fastest, 15);
  const std::vector<std::string> order = {"VARN-S1", "Kepra-fair1", "Kepra-fair2", "Kepra-fair3", "Kepra-LAS",
                                          "Kepra-SM", "Kepra-SMS",   "Kepra-cover", "Kepra-Drogue", "Kepra-Chute"};
  EXPECT_EQ(full.shed, order);

  // Each save loads back and, with the rest of the script, comes to the same splashdown.
  std::vector<varn::ScriptEvent> script;
  std::string error;
  ASSERT_TRUE(varn::ReadScript(ReadFile(varn::SourceFile("scenarios/campaign.script")), "campaign.script", script,
                               error))
      << error;
  for (const Save& save : saves) {
    SCOPED_TRACE("saved at " + std::to_string(save.time) + " s");
    auto sim = varn::LoadTestScenario(save.scenario);
    varn::ScriptEvent accel;
    accel.kind = varn::ScriptEvent::Kind::Accel;
    accel.vessel = "-";
    accel.value = save.acceleration;
    sim->AddScriptEvent(accel);
    for (varn::ScriptEvent event : script) {
      if (event.time < save.time) continue;
      event.time -= save.time;
      sim->AddScriptEvent(event);
    }
    Watcher watch(*sim, save.time);
    sim->RunUntil(kEnd - save.time, std::ref(watch));
    EXPECT_TRUE(sim->Errors().empty());
    // The same within what the frames' timing allows: a scripted burn starts and ends on the
    // first frame at or after its time, and the loaded run's frames may fall up to a step apart
    // from the first run's after the host lowered and lifted the time acceleration on the way
    // (0.2 s of the deorbit burn is 0.2 m/s, a kilometre or two where the capsule comes down).
    const Story& rest = watch.story;
    EXPECT_NEAR(rest.splash, full.splash, 2);
    EXPECT_LT(length(rest.splashPosition - full.splashPosition), 2000);
    EXPECT_NEAR(rest.cover, full.cover, 2);
    EXPECT_NEAR(rest.mains, full.mains, 2);
    ASSERT_LE(rest.shed.size(), full.shed.size());
    EXPECT_EQ(rest.shed, std::vector<std::string>(full.shed.end() - static_cast<std::ptrdiff_t>(rest.shed.size()),
                                                  full.shed.end()));
    if (save.time < full.liftoff) {
      EXPECT_GT(rest.fairingsAltitude, 108000);
      EXPECT_GT(rest.periapsis, 150000);
    }
  }
}

TEST(Campaign, RunsAsOneCommandInUnderTwoMinutes) {
  const std::string scenario = varn::SourceFile("scenarios/campaign.scn");
  const std::string script = varn::SourceFile("scenarios/campaign.script");
  char folder[] = "/tmp/varn-campaign-XXXXXX";  // the towers' state files, apart from other runs'
  const std::string workdir = mkdtemp(folder);
  const char* argv[] = {"varnsim", "run",    scenario.c_str(), "--script", script.c_str(),
                        "--until", "8000",   "--workdir",      workdir.c_str(), "--quiet"};
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(varn::RunVarnsim(10, argv), 0);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(seconds, 120);
  std::system(("rm -rf " + workdir).c_str());
}

}  // namespace
