// What the tests of `varnsim check` share: the scenario a class is checked in, seeded random
// walks of key presses and steps, and the checks made after every action of a walk.
#pragma once

#include "check_tests.h"
#include "simulation.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace varn {

// The vessel under test is "Subject" (further instances "Subject2", ...). Where the class files
// have the launch pad ("LaunchPad", served by a built library), a pad "LP39_VARN" stands about
// 200 m (or 30 m) east of it, for vessels that look for the pad.
extern const char* const kSubject;
extern const char* const kPadClass;
// A class served by the checker itself whose vessels do nothing, to weigh other classes against.
extern const char* const kEmptyClass;
std::string SubjectName(int index);  // 0 -> "Subject"
bool PadAvailable(const CheckContext& context);

// A scenario of count vessels of the class, landed on a grid, each block with extraLines (or,
// with emptyBlocks, nothing at all); the first has the focus. With nearPad the grid starts 30 m
// from the pad instead of 200 m, where vessels that act near the pad do so.
std::string SubjectScenario(const CheckContext& context, const std::string& className, int count, const std::vector<std::string>& extraLines = {},
                            bool emptyBlocks = false, bool nearPad = false);

// Host options for a check: the context's folders, the step length given, and files kept in
// memory (a fresh set for each simulation, so that no state passes between them) or, as in a run,
// on disk in the working folder.
HostOptions SubjectOptions(const CheckContext& context, double dt = 0.02, bool filesInMemory = true);

// Loads a scenario, which begins the test's trail; null with the host's message in error if it
// does not load.
std::unique_ptr<Simulation> LoadSubject(const CheckContext& context, const std::string& text, std::string& error,
                                        double dt = 0.02, bool filesInMemory = true);

// A small deterministic random source (splitmix64), the same on every machine.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state(seed) {}
  std::uint64_t Next();
  int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }

 private:
  std::uint64_t state;
};

// The modifiers a key is pressed with: none, Shift, Ctrl.
const DWORD kModifiers[] = {0, 0x2A, 0x1D};
std::string KeyText(DWORD key, DWORD modifier);  // "key ADD with Shift"

// Drives a simulation the way a key script drives a run (every action is a script event, told to
// the test's trail) and checks after every frame that the host saw no misbehaviour and that every
// state is finite. Whether each press was consumed is appended to consumed.
class Walker {
 public:
  Walker(const CheckContext& context, Simulation& sim) : sim(sim), context(context) {}
  // One press of a key to a vessel (the focus moves to it first): key-down in the next frame,
  // key-up in the one after; the next frame is stepped.
  bool Press(DWORD key, DWORD modifier, const std::string& vessel = kSubject);
  bool Hold(DWORD key, int frames);
  bool Steps(int frames);
  void Accelerate(double factor);            // from the next frame on
  void Focus(const std::string& vessel);     // in the next frame
  // A seeded random walk of presses (every scan code, plain, Shift or Ctrl), holds and steps.
  bool RandomWalk(Rng& rng, int actions, int maxSteps = 60);
  // Checks the simulation now; false with problem and finding set if something is wrong.
  bool Check(const std::string& after);

  Simulation& sim;
  // When set, each press says what it is in the test's phase: "<activity>, key K at 1.2 s".
  std::string activity;
  std::vector<int> consumed;
  std::string problem;
  Finding finding;

 private:
  void Script(ScriptEvent event, const std::string& line);
  void Say(const std::string& action);  // in the phase, where there is an activity
  bool TakesKeys(const std::string& vessel);
  const CheckContext& context;
};

// A finding of what is seen now in a simulation, replayed by the test's trail up to now.
Finding FindingNow(const CheckContext& context, const Simulation& sim, const std::string& observed);

// The first value of any vessel's record that is not finite, described; empty if all are.
std::string NonFiniteState(Simulation& sim);
// A number in a vessel's saved block that is nan or inf, described; empty if none.
std::string NonFiniteSaved(const std::string& scenario);
// The first line where two texts differ, both versions shown; empty if they are the same.
std::string FirstDifference(const std::string& expected, const std::string& seen);
// The lines "KEY value..." of a vessel's block in a saved scenario.
std::vector<std::string> BlockLines(const std::string& scenario, const std::string& vessel);
// The host's own scenario keys (STATUS, POS, ...), which are not the module's.
bool IsHostKey(const std::string& key);

Outcome Pass(const std::string& message = "");
Outcome Fail(const std::string& message, const Finding& finding = {});

}  // namespace varn
