// varnbench: the host's cost per vessel-step and the heap allocations per step in steady state,
// for scenarios of many vessels of one class each.
//
//   varnbench [--frames N] [--vessels N] [--only TEXT] [--check]
//
// With --check it runs briefly and fails if any step in steady state allocates. Without it, it
// also loads and unloads a scenario of 100,000 vessels, and weighs the rollout demo with --trace and
// --report against the same run without them.
#include "allocation_count.h"
#include "command_line.h"
#include "scenario_builder.h"
#include "simulation.h"
#include "testkit.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

struct Case {
  const char* name;
  const char* className;  // one vessel class for the whole scenario
  int hostBuild;
  std::vector<std::string> extraLines;
  bool withPad;  // a launch pad beside them, for vessels that measure their distance to it
  void (*prepare)(varn::Simulation&, const std::string& vessel);  // after the first frame, per vessel
  const varn::ModuleEntries* registered = nullptr;  // a class of the benchmark's own, flying free
  std::vector<std::string> (*freeLines)(int i) = nullptr;  // the state of its i-th vessel
  double timeAcceleration = 1;
  // Whether the case's steps must not allocate. An entry changes the capsules' configuration on
  // the way down (meshes, shed parts): those allocate, once, as the modules ask.
  bool steady = true;
};

// A glider for the cost of free flight in the air: drag along every axis and two airfoils.
void GliderCoefficients(double aoa, double, double, double* cl, double* cm, double* cd) {
  *cl = 1.5 * std::sin(2 * aoa);
  *cm = -0.05 * std::sin(aoa);
  *cd = 0.03 + 0.08 * *cl * *cl;
}

class Glider : public VESSEL2 {
 public:
  using VESSEL2::VESSEL2;
  void clbkSetClassCaps(FILEHANDLE) override {
    SetSize(10);
    SetEmptyMass(2000);
    SetPMI(_V(4, 6, 3));
    SetCW(0.1, 0.2, 0.5, 0.5);
    SetCrossSections(_V(8, 20, 3));
    SetRotDrag(_V(0.1, 0.1, 0.1));
    CreateAirfoil(LIFT_VERTICAL, _V(0, 0, -0.5), GliderCoefficients, 2, 20, 6);
    CreateAirfoil(LIFT_HORIZONTAL, _V(0, 0, -5), GliderCoefficients, 1.5, 4, 2);
  }
};

const varn::ModuleEntries kGlider{[](OBJHANDLE h, int fm) -> VESSEL* { return new Glider(h, fm); },
                                  [](VESSEL* v) { delete static_cast<Glider*>(v); }, nullptr};

// A bare body turning slowly, for the cost of an orbit.
class Satellite : public VESSEL2 {
 public:
  using VESSEL2::VESSEL2;
  void clbkSetClassCaps(FILEHANDLE) override {
    SetSize(3);
    SetEmptyMass(5000);
    SetPMI(_V(2, 3, 4));
  }
};

const varn::ModuleEntries kSatellite{[](OBJHANDLE h, int fm) -> VESSEL* { return new Satellite(h, fm); },
                                     [](VESSEL* v) { delete static_cast<Satellite*>(v); }, nullptr};

// In circular orbits 400 km up, each a little higher than the last: still, or tumbling at a
// degree per second.
std::vector<std::string> OrbitLines(int i, const char* vrot) {
  const double radius = varn::kEarthRadius + 400000 + 10 * i;
  char rpos[96], rvel[96];
  std::snprintf(rpos, sizeof rpos, "RPOS %.1f 0 0", radius);
  std::snprintf(rvel, sizeof rvel, "RVEL 0 0 %.4f", std::sqrt(varn::kEarthGM / radius));
  return {"STATUS Orbiting Earth", rpos, rvel, "AROT 0 0 0", vrot};
}
std::vector<std::string> StillOrbitLines(int i) { return OrbitLines(i, "VROT 0 0 0"); }
std::vector<std::string> TumblingOrbitLines(int i) { return OrbitLines(i, "VROT 0.5 0.2 1"); }

// 10 km up at 200 m/s level flight, nose along the flight, up along the local vertical.
std::vector<std::string> FlyingLines(int i) {
  char rpos[96];
  std::snprintf(rpos, sizeof rpos, "RPOS %.1f %d %d", varn::kEarthRadius + 10000 + 50 * (i % 10), 100 * (i / 10 % 10),
                100 * (i / 100));
  return {"STATUS Orbiting Earth", rpos, "RVEL 0 0 200", "AROT 0 0 -90", "VROT 0 0 0"};
}

// Scenario lines that start all sixteen doors and platforms of a building opening.
std::vector<std::string> AllOpening() {
  std::vector<std::string> lines;
  for (const char* part : {"DOOR1", "DOOR2", "DOOR3", "DOOR4", "DOOR5", "DOOR6", "EM1A", "EM1B", "EM1C", "EM1D",
                           "EM1E", "EM1F", "EM1G", "EM1H", "EM1J", "EM1K"})
    lines.push_back(std::string(part) + " 3 0.0000");
  return lines;
}

// Power modules in orbit, turning, with their arrays deployed and tracking the Sun and all four
// ion engines firing.
std::vector<std::string> DeployedTrackingFiring() {
  return {"STATUS Orbiting Earth", "RPOS -6771010 0 0", "RVEL 0 0 7672.593", "AROT 0 0 0", "VROT 0 2 0.5",
          "PANEL1 1 1.0000",       "PANELEXT 1 1.0000", "PANELEND 1 1.0000", "SOLP 0 0 1 0.25",
          "THLEVEL 0:1 1:1 2:1 3:1"};
}

// Forward gear with the steering a little left: the crawler reseats itself twice every step.
void DriveAndTurn(varn::Simulation& sim, const std::string& vessel) {
  sim.SetFocus(vessel);
  sim.PressKey(0x48);  // numeric keypad 8
  sim.SetKeyHeld(0x4F, true);  // numeric keypad 1
  for (int i = 0; i < 5; ++i) sim.ConsumeDirectKeys();
  sim.SetKeyHeld(0x4F, false);
}

struct Result {
  double nanosecondsPerVesselStep = 0;
  double allocationsPerStep = 0;
  double timeAcceleration = 1;  // the host ran at, at the end
};

// Whether the class's module library is built (a build may leave subsystems out).
bool IsBuilt(const varn::HostOptions& options, const char* className) {
  std::ifstream classFile(options.configDir + "/vessels/" + className + ".cfg");
  for (std::string line; std::getline(classFile, line);) {
    char module[128];
    struct stat info;
    if (std::sscanf(line.c_str(), "Module = %127s", module) == 1)
      return stat((options.modulesDir + "/" + module + ".so").c_str(), &info) == 0;
  }
  return false;
}

bool RunCase(const Case& c, int vessels, int frames, const varn::HostOptions& base, Result& result) {
  varn::ScenarioBuilder builder;
  if (c.withPad) builder.AddLanded("LP39_VARN", "LaunchPad", -80.6040, 28.6083, 0);
  // Cases whose lines begin with a STATUS line give each vessel its state themselves.
  const bool ownState = !c.extraLines.empty() && c.extraLines[0].rfind("STATUS", 0) == 0;
  for (int i = 0; i < vessels; ++i) {
    const std::string name = std::string(c.className) + "-" + std::to_string(i);
    if (c.registered) {
      builder.Add(name, c.className, c.freeLines(i));
      continue;
    }
    // Spread over a grid of about 200 m, near the pad.
    if (ownState) builder.Add(name, c.className, c.extraLines);
    else builder.AddLanded(name, c.className, -80.60 + 0.002 * (i % 40), 28.60 + 0.002 * (i / 40), 0, c.extraLines);
  }
  varn::HostOptions options = base;
  options.hostBuild = c.hostBuild;
  varn::Simulation sim(options);
  if (c.registered) sim.RegisterClass(c.className, "varnbench", *c.registered);
  std::string error;
  if (!sim.LoadScenarioText(builder.Text(), c.name, error)) {
    std::fprintf(stderr, "%s: %s\n", c.name, error.c_str());
    return false;
  }
  const int warmUp = 20;
  oapiSetTimeAcceleration(c.timeAcceleration);
  sim.Step();
  if (c.prepare) {
    for (int i = 0; i < vessels; ++i) c.prepare(sim, std::string(c.className) + "-" + std::to_string(i));
  }
  for (int i = 1; i < warmUp; ++i) sim.Step();
  const unsigned long long allocationsBefore = varn::AllocationCount();
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < frames; ++i) sim.Step();
  const auto stop = std::chrono::steady_clock::now();
  const double nanoseconds = std::chrono::duration<double, std::nano>(stop - start).count();
  result.nanosecondsPerVesselStep = nanoseconds / (static_cast<double>(frames) * vessels);
  result.allocationsPerStep = static_cast<double>(varn::AllocationCount() - allocationsBefore) / frames;
  result.timeAcceleration = oapiGetTimeAcceleration();
  for (const auto& hostError : sim.Errors()) std::fprintf(stderr, "%s: host: %s\n", c.name, hostError.message.c_str());
  return sim.Errors().empty();
}

double ProcessSeconds() {
  timespec now;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + now.tv_nsec * 1e-9;
}

// The processor time of one run of the rollout demo through varnsim, with the given outputs
// added to its command line; negative if it failed.
double RolloutSeconds(const std::string& folder, const std::vector<std::string>& outputs) {
  std::vector<std::string> args = {"varnsim", "run", varn::SourceFile("scenarios/rollout.scn"), "--script",
                                   varn::SourceFile("scenarios/rollout.script"), "--until", "220", "--workdir",
                                   folder, "--quiet"};
  args.insert(args.end(), outputs.begin(), outputs.end());
  std::vector<const char*> argv;
  for (const auto& arg : args) argv.push_back(arg.c_str());
  const double start = ProcessSeconds();
  if (varn::RunVarnsim(static_cast<int>(argv.size()), argv.data()) != 0) return -1;
  return ProcessSeconds() - start;
}

// The trace and the report should cost at most as much again as the run itself (processor
// time, so that other work on the machine does not blur it): sampled after every step, and
// every tenth of a second. The three runs take turns, and each counts its least time of a few
// rounds, so that a busy moment on the machine weighs on all of them alike.
bool WeighTraceAndReport(const std::string& folder) {
  const std::vector<std::string> traced = {"--trace", folder + "/rollout.csv", "--report", folder + "/rollout.html",
                                           "--trace-every"};
  std::vector<std::string> outputs[3] = {{}, traced, traced};
  outputs[1].push_back("0");
  outputs[2].push_back("0.1");
  double best[3] = {1e9, 1e9, 1e9};
  for (int round = 0; round < 7; ++round) {
    for (int k = 0; k < 3; ++k) {
      const double seconds = RolloutSeconds(folder, outputs[k]);
      if (seconds < 0) return false;
      best[k] = std::min(best[k], seconds);
    }
  }
  for (int k = 1; k < 3; ++k) {
    std::printf("%-20s %.1f ms bare, %.1f ms with --trace and --report, --trace-every %s: %.2f times; the goal is "
                "at most 2\n", "rollout demo", best[0] * 1e3, best[k] * 1e3, outputs[k].back().c_str(),
                best[k] / best[0]);
  }
  return true;
}

// Loading a scenario of many vessels and ending its run: the duplicate-name check, the name index
// and the removal at the end must grow as n log n, not n squared.
bool RunLoadCase(const varn::HostOptions& options, int vessels) {
  const char* className = IsBuilt(options, "SMOKESTACK") ? "SMOKESTACK" : "LaunchPad";
  varn::ScenarioBuilder builder;
  for (int i = 0; i < vessels; ++i)
    builder.AddLanded("V" + std::to_string(i), className, -80.60 + 0.002 * (i % 40), 28.60 + 0.002 * (i / 40), 0);
  const std::string text = builder.Text();
  const auto start = std::chrono::steady_clock::now();
  auto loaded = std::chrono::steady_clock::now();
  {
    varn::Simulation sim(options);
    std::string error;
    if (!sim.LoadScenarioText(text, "load", error)) {
      std::fprintf(stderr, "load: %s\n", error.c_str());
      return false;
    }
    loaded = std::chrono::steady_clock::now();
  }
  const auto unloaded = std::chrono::steady_clock::now();
  std::printf("%-20s %8d vessels of %s: load %.2f s, unload %.2f s\n", "load and unload", vessels, className,
              std::chrono::duration<double>(loaded - start).count(),
              std::chrono::duration<double>(unloaded - loaded).count());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int frames = 300, vessels = 1000;
  bool check = false;
  const char* only = "";  // the cases whose name holds this text, to profile one
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--check") == 0) {
      check = true;
      frames = 20;
      vessels = 20;
    } else if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
      frames = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--vessels") == 0 && i + 1 < argc) {
      vessels = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) {
      only = argv[++i];
    } else {
      std::fprintf(stderr, "usage: varnbench [--frames N] [--vessels N] [--only TEXT] [--check]\n");
      return 1;
    }
  }
  varn::HostOptions base;
  base.modulesDir = VARN_DEFAULT_MODULES_DIR;
  base.configDir = VARN_DEFAULT_CONFIG_DIR;
  base.quiet = true;  // the table shows the time acceleration each case ran at
  char folder[] = "/tmp/varnbench-XXXXXX";
  if (!mkdtemp(folder)) return 1;
  base.workDir = folder;

  const Case cases[] = {
      {"empty vessel", "LaunchPad", varn::kDefaultHostBuild, {}, false, nullptr},
      {"free flight in air", "GLIDER", varn::kDefaultHostBuild, {}, false, nullptr, &kGlider, FlyingLines},
      {"orbit at 100000", "SATELLITE", varn::kDefaultHostBuild, {}, false, nullptr, &kSatellite, StillOrbitLines,
       100000},
      {"tumble at 100000", "SATELLITE", varn::kDefaultHostBuild, {}, false, nullptr, &kSatellite, TumblingOrbitLines,
       100000},
      {"lightning mast", "SMOKESTACK", varn::kDefaultHostBuild, {}, false, nullptr},
      {"crawler, new host", "VARNCRAWLER", 160903, {}, true, DriveAndTurn},
      {"crawler, old host", "VARNCRAWLER", 100830, {}, true, DriveAndTurn},
      {"tower EM2", "VARNTOWER2016EM2", varn::kDefaultHostBuild, {"BEACON 1"}, true, nullptr},
      {"building EM2", "VARNVAB2016EM2", varn::kDefaultHostBuild, AllOpening(), false, nullptr},
      // Capsules 400 km up in a circular orbit, and under drogues 1.9 km up at their descent speed.
      {"capsule, orbit", "CEV", varn::kDefaultHostBuild,
       {"STATUS Orbiting Earth", "RPOS 6771010 0 0", "RVEL 0 0 7672.6", "AROT 0 0 0", "MODE 0"}, false, nullptr},
      {"capsule, drogues", "CEV", varn::kDefaultHostBuild,
       {"STATUS Orbiting Earth", "RPOS 6372910 0 0", "RVEL -27 0 0", "AROT 0 90 0", "MODE 3"}, false, nullptr},
      // Crew modules entering 120 km up on a shallow descent, asked to run at 10000: the host
      // holds the time acceleration to what their fall through the air allows.
      {"entry at 10000", "CEV", varn::kDefaultHostBuild,
       {"STATUS Orbiting Earth", "RPOS 6491010 0 0", "RVEL -400 0 7800", "AROT 0 180 90", "MODE 2"}, false, nullptr,
       nullptr, nullptr, 10000, false},
      {"power module", "PPB", varn::kDefaultHostBuild, DeployedTrackingFiring(), false, nullptr},
  };
  std::printf("%-20s %8s %8s %16s %16s %8s\n", "case", "vessels", "frames", "ns/vessel-step", "allocs/step", "accel");
  bool allocationFree = true, ok = true;
  for (const Case& c : cases) {
    if (!std::strstr(c.name, only) || (!c.registered && !IsBuilt(base, c.className))) continue;
    Result result;
    if (!RunCase(c, vessels, frames, base, result)) {
      ok = false;
      continue;
    }
    std::printf("%-20s %8d %8d %16.1f %16.2f %8g\n", c.name, vessels, frames, result.nanosecondsPerVesselStep,
                result.allocationsPerStep, result.timeAcceleration);
    if (std::strncmp(c.className, "VARNTOWER", 9) == 0) {
      // Each tower writes and reads its state file every step: four of them against a tenth of
      // a 60 Hz frame.
      const double fourTowersMicroseconds = 4 * result.nanosecondsPerVesselStep / 1000;
      std::printf("%-20s four towers take %.1f us of a frame; the budget is %.1f us\n", "", fourTowersMicroseconds,
                  1e6 / 60 / 10);
    }
    if (c.steady && result.allocationsPerStep > 0) allocationFree = false;
  }
  const bool whole = !check && !*only;  // the load case and the demo's weighing go with every case
  if (whole && !RunLoadCase(base, 100000)) ok = false;
  if (!allocationFree) std::printf("steady-state steps allocate: they must not\n");
  if (whole && IsBuilt(base, "VARNCRAWLER")) ok = WeighTraceAndReport(folder) && ok;
  if (check) std::printf("%d passed, %d failed\n", ok && allocationFree ? 1 : 0, ok && allocationFree ? 0 : 1);
  return ok && allocationFree ? 0 : 1;
}
