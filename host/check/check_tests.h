// The tests of `varnsim check`: each takes one vessel class and says whether the module serving
// it behaved. A test runs in a child process of its own, so that a crash or a hang is reported
// rather than taking the checker down; everything random in it comes from the seed.
#pragma once

#include "check_trail.h"

#include <cstdint>
#include <string>
#include <vector>

namespace varn {

// How far apart two records of a vessel may be and still count as the same state.
struct Tolerance {
  double level = 1e-3;     // absolute: thruster and group levels, animation states
  double relative = 1e-6;  // everything else
};

struct CheckContext {
  std::string className;
  std::string moduleName;
  std::string modulesDir, configDir;
  int level = 5;
  std::uint64_t seed = 0;
  Tolerance tolerance;
  // What the test has done in its latest simulation, and what it is doing now.
  Trail* trail = nullptr;
  void phase(const std::string& text) const { trail->Phase(text); }
};

enum class Verdict { Passed, Failed, Skipped, Warning };

// What a failed test saw, beyond its message: the callback it was in (where the host knew it),
// the values expected and observed, and the replay that shows it again. A finding without a
// replay of its own takes the test's trail.
struct Finding {
  std::string callback;
  std::string expected, observed;
  Replay replay;
};

struct Outcome {
  Verdict verdict = Verdict::Passed;
  std::string message;  // what it saw
  Finding finding = {};
};

struct CheckTest {
  const char* name;
  int startLevel;  // the lowest level that runs it
  const char* what;
  Outcome (*run)(const CheckContext&);
};

// What a test reports that a module's documented behaviour makes so: the outcome is kept in the
// report, marked as expected with the reason, and does not count against the module.
struct Expectation {
  const char* module;  // the module library's name
  const char* test;
  const char* reason;
  // For the state test: the record values (by the start of their names) that the module is
  // documented not to save; they are left out of the comparison. Null: the whole test.
  const char* values = nullptr;
};
const std::vector<Expectation>& Expectations();

// Every test, in the order they run.
const std::vector<CheckTest>& CheckTests();

// The tests, by concern.
Outcome CheckLibrary(const CheckContext& context);
Outcome CheckLifecycle(const CheckContext& context);
Outcome CheckKeys(const CheckContext& context);
Outcome CheckState(const CheckContext& context);
Outcome CheckSteps(const CheckContext& context);
Outcome CheckCost(const CheckContext& context);
Outcome CheckDeterminism(const CheckContext& context);

}  // namespace varn
