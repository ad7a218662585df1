/*
 * Builds the scenarios, simulations and random key walks that the checks of a vessel class run on,
 * and inspects what comes out of them. SubjectScenario writes the scenario text. LoadSubject
 * starts the test's trail with that text and loads it into a Simulation that also serves the
 * checker's own empty class. A Walker then turns presses, holds, steps, focus changes and time
 * acceleration into script events, checking the simulation after each frame. A check fails on the
 * host's first error, or else on the first non-finite value NonFiniteState finds, and FindingNow
 * ties that to a replay of the trail up to the current time. The remaining helpers read saved
 * scenario text.
 */
#include "check_kit.h"

#include "class_file.h"
#include "file_system.h"
#include "key_names.h"
#include "world.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace varn {

// The focus vessel of every generated scenario; further instances get a number appended by
// SubjectName.
const char* const kSubject = "Subject";

// Instance numbers start at 2, so index 0 gives "Subject", index 1 "Subject2" and index 2
// "Subject3".
std::string SubjectName(int index) { return index == 0 ? kSubject : kSubject + std::to_string(index + 1); }

const char* const kPadClass = "LaunchPad";

// The class file must read. A class with no module name counts as available, while a class naming
// a module also needs its .so file in modulesDir to exist. The file is only stat'ed, never loaded.
bool PadAvailable(const CheckContext& context) {
  ClassInfo info;
  std::string error;
  bool missing = false;
  struct stat library;
  return ReadClassFile(ClassFilePath(context.configDir, kPadClass), info, error, missing) &&
         (info.moduleName.empty() || stat((context.modulesDir + "/" + info.moduleName + ".so").c_str(), &library) == 0);
}

// Every call to PadAvailable reads the class file again, so the pad block appears exactly when the
// pad class is usable in this context.
std::string SubjectScenario(const CheckContext& context, const std::string& className, int count,
                            const std::vector<std::string>& extraLines, bool emptyBlocks, bool nearPad) {
  std::string text = "BEGIN_ENVIRONMENT\nEND_ENVIRONMENT\nBEGIN_FOCUS\n  Ship " + std::string(kSubject) +
                     "\nEND_FOCUS\nBEGIN_SHIPS\n";
  // The pad is written before the subjects, and only when its class can be served; otherwise the
  // scenario holds only the subject vessels.
  if (PadAvailable(context))
    text += "LP39_VARN:" + std::string(kPadClass) +
            "\n  STATUS Landed Earth\n  POS -80.6040000000 28.6083000000\n  HEADING 0\nEND\n";
  // Each vessel gets its own block, and the focus line above always names the first vessel.
  for (int i = 0; i < count; ++i) {
    text += SubjectName(i) + ":" + className + "\n";
    // With emptyBlocks the block is just the header and END, so the host has to supply position,
    // status and heading itself.
    if (!emptyBlocks) {
      // Ten to a row, 100 m apart, the first about 200 m (or 30 m) west of the pad.
      char position[96];
      // Vessel i sits in column i % 10 and row i / 10. For example, i = 13 away from the pad gives
      // longitude -80.606 - 0.003 = -80.609 and latitude 28.6083 + 0.0009 = 28.6092.
      std::snprintf(position, sizeof position, "  POS %.10f %.10f\n", (nearPad ? -80.6043 : -80.606) - 0.001 * (i % 10),
                    28.6083 + 0.0009 * (i / 10));
      text += std::string("  STATUS Landed Earth\n") + position + "  HEADING 90\n";
      for (const auto& line : extraLines) text += "  " + line + "\n";
    }
    text += "END\n";
  }
  return text + "END_SHIPS\n";
}

// Each call with filesInMemory makes a new MemoryFileSystem, so files written by one simulation
// are never seen by the next. Otherwise the host's default files are left in place, rooted at the
// working folder ".".
HostOptions SubjectOptions(const CheckContext& context, double dt, bool filesInMemory) {
  HostOptions options;
  options.modulesDir = context.modulesDir;
  options.configDir = context.configDir;
  options.workDir = ".";
  options.dt = dt;
  if (filesInMemory) options.files = std::make_shared<MemoryFileSystem>();
  return options;
}

namespace {

// What the cost of a class is weighed against: a vessel that defines its size, mass and stance
// and does nothing else.
class EmptyVessel : public VESSEL2 {
 public:
  using VESSEL2::VESSEL2;
  // Sets only size, empty mass and three touchdown points, which are enough for a vessel to stand
  // landed without any further behaviour.
  void clbkSetClassCaps(FILEHANDLE) override {
    SetSize(10);
    SetEmptyMass(1000);
    SetTouchdownPoints(_V(0, 0, 5), _V(-5, 0, -5), _V(5, 0, -5));
  }
};

VESSEL* CreateEmptyVessel(OBJHANDLE handle, int flightModel) { return new EmptyVessel(handle, flightModel); }
// The cast matches CreateEmptyVessel, the only place these vessels are made.
void DestroyEmptyVessel(VESSEL* vessel) { delete static_cast<EmptyVessel*>(vessel); }

}  // namespace

const char* const kEmptyClass = "CheckEmptyVessel";

// The trail is begun before the simulation exists, so the replay of any later finding starts from
// this exact scenario text and step length.
std::unique_ptr<Simulation> LoadSubject(const CheckContext& context, const std::string& text, std::string& error,
                                        double dt, bool filesInMemory) {
  context.trail->Begin(text, dt);
  auto sim = std::make_unique<Simulation>(SubjectOptions(context, dt, filesInMemory));
  ModuleEntries empty;
  empty.init = CreateEmptyVessel;
  empty.exit = DestroyEmptyVessel;
  // Registered before the scenario loads, so scenario text may name kEmptyClass next to the class
  // under test.
  sim->RegisterClass(kEmptyClass, "varnsim check", empty);
  // On failure the simulation is destroyed here and the caller gets null with the host's message
  // in error.
  if (!sim->LoadScenarioText(text, "check.scn", error)) return nullptr;
  return sim;
}

// The state advances by a fixed increment on every call, and the result is a mix of that state.
// The same seed therefore always yields the same sequence.
std::uint64_t Rng::Next() {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

std::string KeyText(DWORD key, DWORD modifier) {
  // Only the two modifiers in kModifiers get a suffix; any other modifier value prints the bare
  // key name.
  return "key " + KeyName(key) + (modifier == 0x2A ? " with Shift" : modifier == 0x1D ? " with Ctrl" : "");
}

// A host error takes precedence over non-finite state, and only the first recorded error is
// reported. The time is formatted to milliseconds, as in "(at 1.240 s)".
bool Walker::Check(const std::string& after) {
  char when[48];
  std::snprintf(when, sizeof when, " (at %.3f s)", sim.Time());
  std::string bad;
  if (!sim.Errors().empty()) bad = "the host saw: " + sim.Errors().front().message;
  else bad = NonFiniteState(sim);
  if (bad.empty()) return true;
  problem = "after " + after + when + ", " + bad;
  finding = FindingNow(context, sim, bad);
  // The finding names the callback that failed, adding the key and the vessel when the host
  // recorded them.
  if (!sim.Errors().empty()) {
    const HostError& error = sim.Errors().front();
    finding.callback = error.callback + (error.key.empty() ? "" : " (key " + error.key + ")") +
                       (error.vessel.empty() ? "" : " of vessel '" + error.vessel + "'");
  }
  return false;
}

Finding FindingNow(const CheckContext& context, const Simulation& sim, const std::string& observed) {
  Finding finding;
  finding.observed = observed;
  // The replay is the trail so far, cut off at the current simulation time.
  finding.replay = context.trail->Now();
  finding.replay.until = sim.Time();
  return finding;
}

void Walker::Say(const std::string& action) {
  char when[32];
  std::snprintf(when, sizeof when, " at %.3f s", sim.Time());
  // Without an activity nothing is reported, so walks that leave activity empty stay silent in the
  // phase.
  if (!activity.empty()) context.phase(activity + ", " + action + when);
}

// Each event is stamped with the current time, written to the trail with that exact time and then
// queued. This keeps the trail and the simulation in step.
void Walker::Script(ScriptEvent event, const std::string& line) {
  event.time = sim.Time();
  context.trail->Event(ExactTime(event.time) + " " + line);
  sim.AddScriptEvent(event);
}

// An unknown vessel is treated like one that refuses the focus.
bool Walker::TakesKeys(const std::string& vessel) {
  const VesselRecord* record = sim.Find(vessel);
  return record && record->focusEnabled;
}

bool Walker::Press(DWORD key, DWORD modifier, const std::string& vessel) {
  // A refused press still uses one frame and appends 0 to consumed. Consumed therefore keeps one
  // entry per press, and the walk keeps its timing.
  if (!TakesKeys(vessel)) {  // no key reaches a vessel that refuses the focus, in a run either
    consumed.push_back(0);
    return Steps(1);
  }
  Say(KeyText(key, modifier));
  ScriptEvent press;
  press.kind = ScriptEvent::Kind::Key;
  press.vessel = vessel;
  press.key = key;
  press.modifier = modifier;
  Script(press, vessel + " key " + KeyName(key) + (modifier == 0x2A ? " shift" : modifier == 0x1D ? " ctrl" : ""));
  // The trail is told to run one step ahead, since the press is handled within the single step
  // that follows.
  context.trail->Until(sim.Time() + sim.StepLength());
  const std::uint64_t before = sim.GetWorld().keysConsumed;
  sim.Step();
  // A press counts as consumed when the world's key counter changed during that one step.
  consumed.push_back(sim.GetWorld().keysConsumed != before);
  return Check(KeyText(key, modifier) + " down and up");
}

// Holds always go to the subject. The hold's length in seconds is frames times the step length, so
// 30 frames at 0.02 s gives 0.6 s.
bool Walker::Hold(DWORD key, int frames) {
  if (!TakesKeys(kSubject)) return Steps(frames);
  ScriptEvent hold;
  hold.kind = ScriptEvent::Kind::Hold;
  hold.vessel = kSubject;
  hold.key = key;
  hold.value = frames * sim.StepLength();
  Say(KeyText(key, 0) + " held for " + std::to_string(frames) + " frames");
  Script(hold, std::string(kSubject) + " hold " + KeyName(key) + " " + ExactTime(hold.value));
  context.trail->Until(sim.Time() + hold.value);
  // Checks after every frame of the hold and stops at the first failing frame, so the problem
  // names how many frames had passed.
  for (int i = 0; i < frames; ++i) {
    sim.Step();
    if (!Check(KeyText(key, 0) + " held for " + std::to_string(i + 1) + " frames")) return false;
  }
  return true;
}

bool Walker::Steps(int frames) {
  // The trail is extended by the whole span first, so a finding partway through still replays
  // every frame up to the failure.
  context.trail->Until(sim.Time() + frames * sim.StepLength());
  for (int i = 0; i < frames; ++i) {
    sim.Step();
    if (!Check(std::to_string(i + 1) + " steps")) return false;
  }
  return true;
}

void Walker::Accelerate(double factor) {
  ScriptEvent accelerate;
  accelerate.kind = ScriptEvent::Kind::Accel;
  // The vessel "-" marks an event that belongs to no vessel.
  accelerate.vessel = "-";
  accelerate.value = factor;
  Script(accelerate, "- accel " + ExactTime(factor));
}

void Walker::Focus(const std::string& vessel) {
  // A vessel that refuses the focus is skipped without an event, matching how Press treats it.
  if (!TakesKeys(vessel)) return;
  ScriptEvent focus;
  focus.kind = ScriptEvent::Kind::Focus;
  focus.vessel = vessel;
  Script(focus, vessel + " focus");
}

namespace {
// The keys a module most likely acts on: the main keyboard's digit and letter rows and the
// numeric keypad.
std::vector<DWORD> CommonKeys() {
  // Each pair is an inclusive range of scan codes, appended in order.
  std::vector<DWORD> keys;
  for (auto range : {std::make_pair(0x02, 0x0B), std::make_pair(0x10, 0x19), std::make_pair(0x1E, 0x26),
                     std::make_pair(0x2C, 0x32), std::make_pair(0x47, 0x53)})
    for (int key = range.first; key <= range.second; ++key) keys.push_back(static_cast<DWORD>(key));
  return keys;
}
}  // namespace

bool Walker::RandomWalk(Rng& rng, int actions, int maxSteps) {
  // Built once and shared by every walk in the process.
  static const std::vector<DWORD> common = CommonKeys();
  for (int i = 0; i < actions; ++i) {
    // A choice of 0 to 8 presses a key (9 in 20), 9 to 12 holds it (4 in 20), and 13 to 19 only
    // steps (7 in 20).
    const int choice = rng.Below(20);
    // Mostly the common keys, sometimes any scan code.
    const DWORD key = rng.Below(4) == 0 ? static_cast<DWORD>(1 + rng.Below(255))
                                        : common[static_cast<size_t>(rng.Below(static_cast<int>(common.size())))];
    bool ok;
    if (choice < 9) {
      // Three draws in five press with no modifier; the other two split evenly between Shift and
      // Ctrl.
      ok = Press(key, kModifiers[rng.Below(5) < 3 ? 0 : 1 + rng.Below(2)]);
    } else if (choice < 13) {
      // Holds and step runs last from 1 to maxSteps frames.
      ok = Hold(key, 1 + rng.Below(maxSteps));
    } else {
      ok = Steps(1 + rng.Below(maxSteps));
    }
    // The walk stops at the first failed check, leaving problem and finding as Check set them.
    if (!ok) return false;
  }
  return true;
}

namespace {

bool Finite(const VECTOR3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

const char* NotFinite(double value) { return std::isnan(value) ? "is NaN" : "is infinite"; }
// Returns the description of the first non-finite component in x, y, z order; callers use it only
// after Finite has failed.
const char* NotFinite(const VECTOR3& v) { return NotFinite(std::isfinite(v.x) ? std::isfinite(v.y) ? v.z : v.y : v.x); }

std::string Describe(const VesselRecord& r, const std::string& what, const char* how) {
  return "vessel '" + r.name + "': " + what + " " + how;
}

}  // namespace

// Checks are made vessel by vessel in a fixed order, and the first non-finite value found is the
// only one reported. For example, a NaN thruster level hides a bad position on the same vessel.
std::string NonFiniteState(Simulation& sim) {
  for (const VesselRecord* vessel : sim.Vessels()) {
    const VesselRecord& r = *vessel;
    auto index = [](const char* what, size_t i) { return std::string(what) + " " + std::to_string(i); };
    for (size_t i = 0; i < r.animations.size(); ++i)
      if (!std::isfinite(r.animations[i].state))
        return Describe(r, index("animation", i) + " state", NotFinite(r.animations[i].state));
    for (size_t i = 0; i < r.thrusters.size(); ++i)
      if (!std::isfinite(r.thrusters[i].level))
        return Describe(r, index("thruster", i) + " level", NotFinite(r.thrusters[i].level));
    for (size_t i = 0; i < r.propellants.size(); ++i)
      if (!std::isfinite(r.propellants[i].mass))
        return Describe(r, index("propellant", i) + " mass", NotFinite(r.propellants[i].mass));
    for (size_t i = 0; i < r.meshes.size(); ++i)
      if (!Finite(r.meshes[i].offset)) return Describe(r, index("mesh", i) + " offset", NotFinite(r.meshes[i].offset));
    for (size_t i = 0; i < r.attachments.size(); ++i) {
      const AttachmentEntry& a = r.attachments[i];
      for (const VECTOR3* v : {&a.pos, &a.dir, &a.rot})
        if (!Finite(*v)) return Describe(r, index("attachment point", i) + " position or direction", NotFinite(*v));
    }
    for (size_t i = 0; i < r.beacons.size(); ++i)
      if (r.beacons[i] && r.beacons[i]->pos && !Finite(*r.beacons[i]->pos))
        return Describe(r, index("beacon", i) + " position", NotFinite(*r.beacons[i]->pos));
    for (size_t i = 0; i < r.touchdown.size(); ++i)
      if (!Finite(r.touchdown[i].pos)) return Describe(r, index("touchdown point", i), NotFinite(r.touchdown[i].pos));
    for (double value : {r.lon, r.lat, r.heading, r.altitude})
      if (!std::isfinite(value)) return Describe(r, "position or heading", NotFinite(value));
    for (const VECTOR3* v : {&r.rpos, &r.rvel, &r.vrot})
      if (!Finite(*v)) return Describe(r, "position, velocity or rotation", NotFinite(*v));
    for (const VECTOR3* v : {&r.cameraOffset, &r.cameraDirection})
      if (!Finite(*v)) return Describe(r, "camera offset or direction", NotFinite(*v));
    for (double value : {r.emptyMass, r.size})
      if (!std::isfinite(value)) return Describe(r, "mass or size", NotFinite(value));
  }
  return "";
}

// A line counts as a vessel header when it does not start with a space and contains a colon, and
// every later finding is attributed to the last such header. A word is flagged only if all of it
// parses as a number, and strtod accepts "nan" and "inf" spellings. A name like "Class" after a
// colon never parses, so it is skipped.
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
  // Line numbers count from 1.
  if (expected == seen) return "";
  std::istringstream a(expected), b(seen);
  std::string lineA, lineB;
  for (int number = 1;; ++number) {
    const bool moreA = static_cast<bool>(std::getline(a, lineA));
    const bool moreB = static_cast<bool>(std::getline(b, lineB));
    // Both texts ran out with every line equal although the strings differ. For example, "a\n" and
    // "a" split into the same lines and end up here.
    if (!moreA && !moreB) return "they differ in line endings";
    if (!moreA || !moreB || lineA != lineB) {
      return "line " + std::to_string(number) + ": first '" + (moreA ? lineA : "(end)") + "', then '" +
             (moreB ? lineB : "(end)") + "'";
    }
  }
}

// The header must match the vessel's name followed by a colon, so "Subject" does not pick up
// "Subject2:…". Leading spaces are stripped and a line of only spaces becomes empty. Collecting
// stops at the first END, and a vessel with no block gives an empty list.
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

// An exact, case-sensitive match against the host's own keys; anything else is taken to belong to
// the module.
bool IsHostKey(const std::string& key) {
  for (const char* host : {"STATUS", "POS", "HEADING", "ALT", "RPOS", "RVEL", "AROT", "VROT", "ATTACHED",
                           "PRPLEVEL", "THLEVEL", "FUEL", "NAVFREQ", "XPDR", "DOCKINFO", "AFCMODE", "FLIGHTDATA"})
    if (key == host) return true;
  return false;
}

Outcome Pass(const std::string& message) { return Outcome{Verdict::Passed, message}; }
// A failure can carry a finding, so the report can point at a replay.
Outcome Fail(const std::string& message, const Finding& finding) { return Outcome{Verdict::Failed, message, finding}; }

}  // namespace varn
