#include "check_kit.h"

#include "class_file.h"
#include "file_system.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace varn {

const char* const kSubject = "Subject";

std::string SubjectName(int index) { return index == 0 ? kSubject : kSubject + std::to_string(index + 1); }

const char* const kPadClass = "LaunchPad";

bool PadAvailable(const CheckContext& context) {
  ClassInfo info;
  std::string error;
  bool missing = false;
  struct stat library;
  return ReadClassFile(ClassFilePath(context.configDir, kPadClass), info, error, missing) &&
         (info.moduleName.empty() || stat((context.modulesDir + "/" + info.moduleName + ".so").c_str(), &library) == 0);
}

std::string SubjectScenario(const CheckContext& context, const std::string& className, int count,
                            const std::vector<std::string>& extraLines, bool emptyBlocks, bool nearPad) {
  std::string text = "BEGIN_ENVIRONMENT\nEND_ENVIRONMENT\nBEGIN_FOCUS\n  Ship " + std::string(kSubject) +
                     "\nEND_FOCUS\nBEGIN_SHIPS\n";
  if (PadAvailable(context))
    text += "LP39_VARN:" + std::string(kPadClass) +
            "\n  STATUS Landed Earth\n  POS -80.6040000000 28.6083000000\n  HEADING 0\nEND\n";
  for (int i = 0; i < count; ++i) {
    text += SubjectName(i) + ":" + className + "\n";
    if (!emptyBlocks) {
      // Ten to a row, 100 m apart, the first about 200 m (or 30 m) west of the pad.
      char position[96];
      std::snprintf(position, sizeof position, "  POS %.10f %.10f\n", (nearPad ? -80.6043 : -80.606) - 0.001 * (i % 10),
                    28.6083 + 0.0009 * (i / 10));
      text += std::string("  STATUS Landed Earth\n") + position + "  HEADING 90\n";
      for (const auto& line : extraLines) text += "  " + line + "\n";
    }
    text += "END\n";
  }
  return text + "END_SHIPS\n";
}

HostOptions SubjectOptions(const CheckContext& context, double dt, bool filesInMemory) {
  HostOptions options;
  options.modulesDir = context.modulesDir;
  options.configDir = context.configDir;
  options.workDir = ".";
  options.dt = dt;
  if (filesInMemory) options.files = std::make_shared<MemoryFileSystem>();
  return options;
}

std::unique_ptr<Simulation> LoadSubject(const CheckContext& context, const std::string& text, std::string& error,
                                        double dt, bool filesInMemory) {
  auto sim = std::make_unique<Simulation>(SubjectOptions(context, dt, filesInMemory));
  if (!sim->LoadScenarioText(text, "check.scn", error)) return nullptr;
  return sim;
}

std::uint64_t Rng::Next() {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

std::string KeyText(DWORD key, DWORD modifier) {
  char text[48];
  std::snprintf(text, sizeof text, "key 0x%02X%s", static_cast<unsigned>(key),
                modifier == 0x2A ? " with Shift" : modifier == 0x1D ? " with Ctrl" : "");
  return text;
}

bool Walker::Check(const std::string& after) {
  char when[48];
  std::snprintf(when, sizeof when, " (at %.3f s)", sim.Time());
  if (!sim.Errors().empty()) {
    problem = "after " + after + when + " the host saw: " + sim.Errors().front().message;
    return false;
  }
  const std::string bad = NonFiniteState(sim);
  if (!bad.empty()) {
    problem = "after " + after + when + ": " + bad;
    return false;
  }
  return true;
}

bool Walker::Press(DWORD key, DWORD modifier) {
  if (beforePress) {
    char when[32];
    std::snprintf(when, sizeof when, " at %.3f s", sim.Time());
    beforePress(KeyText(key, modifier) + when);
  }
  consumed.push_back(sim.PressKey(key, modifier));
  sim.Step();
  return Check(KeyText(key, modifier) + " down and up");
}

bool Walker::Hold(DWORD key, int frames) {
  sim.SetKeyHeld(key, true);
  bool ok = true;
  for (int i = 0; ok && i < frames; ++i) {
    sim.Step();
    ok = Check(KeyText(key, 0) + " held for " + std::to_string(i + 1) + " frames");
  }
  sim.SetKeyHeld(key, false);
  return ok;
}

bool Walker::Steps(int frames) {
  for (int i = 0; i < frames; ++i) {
    sim.Step();
    if (!Check(std::to_string(i + 1) + " steps")) return false;
  }
  return true;
}

namespace {
// The keys a module most likely acts on: the main keyboard's digit and letter rows and the
// numeric keypad.
std::vector<DWORD> CommonKeys() {
  std::vector<DWORD> keys;
  for (auto range : {std::make_pair(0x02, 0x0B), std::make_pair(0x10, 0x19), std::make_pair(0x1E, 0x26),
                     std::make_pair(0x2C, 0x32), std::make_pair(0x47, 0x53)})
    for (int key = range.first; key <= range.second; ++key) keys.push_back(static_cast<DWORD>(key));
  return keys;
}
}  // namespace

bool Walker::RandomWalk(Rng& rng, int actions, int maxSteps) {
  static const std::vector<DWORD> common = CommonKeys();
  for (int i = 0; i < actions; ++i) {
    const int choice = rng.Below(20);
    // Mostly the common keys, sometimes any scan code.
    const DWORD key = rng.Below(4) == 0 ? static_cast<DWORD>(1 + rng.Below(255))
                                        : common[static_cast<size_t>(rng.Below(static_cast<int>(common.size())))];
    bool ok;
    if (choice < 9) {
      ok = Press(key, kModifiers[rng.Below(5) < 3 ? 0 : 1 + rng.Below(2)]);
    } else if (choice < 13) {
      ok = Hold(key, 1 + rng.Below(maxSteps));
    } else {
      ok = Steps(1 + rng.Below(maxSteps));
    }
    if (!ok) return false;
  }
  return true;
}

namespace {

bool Finite(const VECTOR3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

std::string Describe(const VesselRecord& r, const std::string& what) { return "vessel '" + r.name + "': " + what; }

}  // namespace

std::string NonFiniteState(Simulation& sim) {
  for (const VesselRecord* vessel : sim.Vessels()) {
    const VesselRecord& r = *vessel;
    for (size_t i = 0; i < r.animations.size(); ++i)
      if (!std::isfinite(r.animations[i].state))
        return Describe(r, "animation " + std::to_string(i) + " state " + std::to_string(r.animations[i].state));
    for (size_t i = 0; i < r.thrusters.size(); ++i)
      if (!std::isfinite(r.thrusters[i].level)) return Describe(r, "thruster " + std::to_string(i) + " level");
    for (size_t i = 0; i < r.propellants.size(); ++i)
      if (!std::isfinite(r.propellants[i].mass)) return Describe(r, "propellant " + std::to_string(i) + " mass");
    for (size_t i = 0; i < r.meshes.size(); ++i)
      if (!Finite(r.meshes[i].offset)) return Describe(r, "mesh " + std::to_string(i) + " offset");
    for (size_t i = 0; i < r.attachments.size(); ++i) {
      const AttachmentEntry& a = r.attachments[i];
      if (!Finite(a.pos) || !Finite(a.dir) || !Finite(a.rot))
        return Describe(r, "attachment point " + std::to_string(i) + " position or direction");
    }
    for (size_t i = 0; i < r.beacons.size(); ++i)
      if (r.beacons[i] && r.beacons[i]->pos && !Finite(*r.beacons[i]->pos))
        return Describe(r, "beacon " + std::to_string(i) + " position");
    for (size_t i = 0; i < r.touchdown.size(); ++i)
      if (!Finite(r.touchdown[i].pos)) return Describe(r, "touchdown point " + std::to_string(i));
    if (!std::isfinite(r.lon) || !std::isfinite(r.lat) || !std::isfinite(r.heading) || !std::isfinite(r.altitude) ||
        !Finite(r.rpos) || !Finite(r.rvel) || !Finite(r.vrot))
      return Describe(r, "position, heading, velocity or rotation");
    if (!Finite(r.cameraOffset) || !Finite(r.cameraDirection)) return Describe(r, "camera offset or direction");
    if (!std::isfinite(r.emptyMass) || !std::isfinite(r.size)) return Describe(r, "mass or size");
  }
  return "";
}

std::string NonFiniteSaved(const std::string& scenario) {
  std::istringstream in(scenario);
  std::string vessel;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line[0] != ' ' && line.find(':') != std::string::npos) vessel = line;
    std::istringstream words(line);
    for (std::string word; words >> word;) {
      // Numbers may be joined to an index ("0:0.500000").
      const std::string number = word.substr(word.rfind(':') == std::string::npos ? 0 : word.rfind(':') + 1);
      char* end = nullptr;
      const double value = std::strtod(number.c_str(), &end);
      if (!number.empty() && *end == '\0' && !std::isfinite(value))
        return "the save of '" + vessel + "' has '" + line.substr(line.find_first_not_of(' ')) + "'";
    }
  }
  return "";
}

std::string FirstDifference(const std::string& expected, const std::string& seen) {
  if (expected == seen) return "";
  std::istringstream a(expected), b(seen);
  std::string lineA, lineB;
  for (int number = 1;; ++number) {
    const bool moreA = static_cast<bool>(std::getline(a, lineA));
    const bool moreB = static_cast<bool>(std::getline(b, lineB));
    if (!moreA && !moreB) return "they differ in line endings";
    if (!moreA || !moreB || lineA != lineB) {
      return "line " + std::to_string(number) + ": first '" + (moreA ? lineA : "(end)") + "', then '" +
             (moreB ? lineB : "(end)") + "'";
    }
  }
}

std::vector<std::string> BlockLines(const std::string& scenario, const std::string& vessel) {
  std::vector<std::string> lines;
  std::istringstream in(scenario);
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (!inside) {
      inside = line.compare(0, vessel.size() + 1, vessel + ":") == 0;
    } else if (line == "END") {
      break;
    } else {
      lines.push_back(line.substr(std::min(line.find_first_not_of(' '), line.size())));
    }
  }
  return lines;
}

bool IsHostKey(const std::string& key) {
  for (const char* host : {"STATUS", "POS", "HEADING", "ALT", "RPOS", "RVEL", "AROT", "VROT", "ATTACHED",
                           "PRPLEVEL", "THLEVEL", "FUEL", "NAVFREQ", "XPDR", "DOCKINFO", "AFCMODE", "FLIGHTDATA"})
    if (key == host) return true;
  return false;
}

Outcome Pass(const std::string& message) { return Outcome{Verdict::Passed, message}; }
Outcome Fail(const std::string& message) { return Outcome{Verdict::Failed, message}; }

}  // namespace varn
