// The steps test (odd step lengths and time acceleration), the determinism test and the cost
// test (allocations and time per vessel-step against an empty vessel).
#include "allocation_count.h"
#include "check_kit.h"
#include "world.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace varn {

// Each case runs twice, far from and then near the pad, and each run loads a fresh simulation at
// that case's step length. The random generator is reseeded for every run, so each walk starts
// from the same seed. The first problem found ends the whole test.
Outcome CheckSteps(const CheckContext& context) {
  struct Case {
    const char* name;
    double dt, acceleration;
  };
  // Step length 0 checks that a frame of no time keeps every value finite. The last case keeps a
  // 0.02 s step and sets time acceleration 100 on the walker instead of lengthening the step.
  const Case cases[] = {{"step length 0", 0, 1},
                        {"step length 1e-6 s", 1e-6, 1},
                        {"step length 1 s", 1, 1},
                        {"step length 10 s", 10, 1},
                        {"time acceleration 100", 0.02, 100}};
  for (const Case& c : cases) {
    for (bool nearPad : {false, true}) {
      const std::string where = std::string(c.name) + (nearPad ? ", near the pad" : "");
      context.phase(where);
      std::string error;
      auto sim = LoadSubject(context, SubjectScenario(context, context.className, 1, {}, false, nearPad), error, c.dt);
      if (!sim) return Fail(where + ": the vessel does not load: " + error);
      Walker walker(context, *sim);
      if (c.acceleration != 1) walker.Accelerate(c.acceleration);
      Rng rng(context.seed);
      // The walk lasts 8 times the level, which is 24 at level 3.
      if (!walker.RandomWalk(rng, 8 * context.level, 10)) return Fail(where + ", " + walker.problem, walker.finding);
      // The walk passing is not enough: the saved scenario must also hold only finite numbers. A
      // non-empty result names what was not finite, and it becomes both the message and the
      // finding.
      const std::string bad = NonFiniteSaved(sim->SaveScenario());
      if (!bad.empty()) return Fail(where + ": " + bad, FindingNow(context, *sim, bad));
    }
  }
  return Pass();
}

// Two runs from the same scenario and the same seed must give identical text. Each run's text is
// the JSON dump followed by the save, so a difference in either one shows up.
Outcome CheckDeterminism(const CheckContext& context) {
  std::string outputs[2];
  for (std::string& output : outputs) {
    // The first run is told apart by its address in the array, so the phases read "the walk" and
    // then "the walk again".
    context.phase(&output == outputs ? "the walk" : "the walk again");
    std::string error;
    auto sim = LoadSubject(context, SubjectScenario(context, context.className, 2), error);
    if (!sim) return Fail("the vessel does not load: " + error);
    Walker walker(context, *sim);
    Rng rng(context.seed);
    if (!walker.RandomWalk(rng, 20 * context.level)) return Fail(walker.problem, walker.finding);
    output = sim->DumpJson() + sim->SaveScenario();
  }
  // An empty difference means the two texts match byte for byte. Otherwise its text is put into
  // the message.
  const std::string difference = FirstDifference(outputs[0], outputs[1]);
  if (!difference.empty()) return Fail("the same walk twice gave different dumps or saves: " + difference);
  return Pass();
}

namespace {

// Holds one measured run. The time is averaged over vessels and frames, and the allocation count
// covers only the timed frames. The per-callback list is filled only when that count is above
// zero.
struct Cost {
  double nanosecondsPerVesselStep = 0;
  unsigned long long allocations = 0;
  Replay replay;  // the run measured
  std::vector<CallbackAllocations> byCallback;  // where there were allocations
};

// Steps count vessels of a class, set going by a few seeded key presses each, after a warm-up.
bool Measure(const CheckContext& context, const std::string& className, int count, int frames, Cost& cost,
             std::string& problem, Finding& finding) {
  std::string error;
  // Files on disk, as in a run: the memory version serves tests, not speed.
  auto sim = LoadSubject(context, SubjectScenario(context, className, count), error, 0.02, false);
  if (!sim) {
    problem = "the vessels do not load: " + error;
    return false;
  }
  Walker walker(context, *sim);
  Rng rng(context.seed);
  // Every vessel gets eight seeded presses, addressed by its name. Each press uses a scan code of
  // 1 plus a seeded value below 255 and one of three modifiers. This puts the vessels in varied
  // states before timing.
  for (int i = 0; i < count; ++i) {
    for (int k = 0; k < 8; ++k) {
      if (!walker.Press(static_cast<DWORD>(1 + rng.Below(255)), kModifiers[rng.Below(3)], SubjectName(i))) {
        problem = walker.problem;
        finding = walker.finding;
        return false;
      }
    }
  }
  // Focus returns to the subject, and 50 warm-up steps follow. One-time work done in early steps
  // therefore falls outside the measured frames.
  walker.Focus(kSubject);
  if (!walker.Steps(50)) {
    problem = walker.problem;
    finding = walker.finding;
    return false;
  }
  // The trail's end time is set before the frames run, so a crash or hang during them still leaves
  // a replay that reaches far enough.
  context.trail->Until(sim->Time() + frames * sim->StepLength());
  const unsigned long long before = AllocationCount();
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < frames; ++i) sim->Step();
  const auto stop = std::chrono::steady_clock::now();
  cost.allocations = AllocationCount() - before;
  // The attribution pass runs extra, untimed frames. It only explains where the allocations
  // counted above came from and does not change cost.allocations.
  if (cost.allocations > 0) {
    // Where they come from: the same frames once more, each allocation counted against the
    // callback in progress.
    AttributeAllocations(true);
    for (int i = 0; i < frames; ++i) sim->Step();
    cost.byCallback = AllocationsByCallback();
    AttributeAllocations(false);
  }
  cost.replay = context.trail->Now();
  // The replay's end is taken after both passes, so it covers the attribution frames too.
  cost.replay.until = sim->Time();
  // The time is divided by frames times the number of vessels in the simulation. For example, 40
  // frames of 20 vessels in 8 ms give 8e6 / 800 = 10000 ns.
  cost.nanosecondsPerVesselStep =
      std::chrono::duration<double, std::nano>(stop - start).count() / (static_cast<double>(frames) * sim->Vessels().size());
  // The state after measuring must still pass the walker's check, so a fast but broken step cannot
  // pass.
  if (!walker.Check("the measured steps")) {
    problem = walker.problem;
    finding = walker.finding;
    return false;
  }
  return true;
}

}  // namespace

Outcome CheckCost(const CheckContext& context) {
  // At level 3, frames is 120 per round, so the three rounds sum to the 360 steps named in the
  // failure text.
  const int count = 20, frames = 40 * context.level;
  // Side by side with empty vessels, the best of three rounds each, so that a busy machine
  // disturbs both alike.
  double best = 1e300, emptyBest = 1e300;
  unsigned long long allocations = 0;
  Finding finding;
  std::vector<CallbackAllocations> byCallback;
  for (int round = 0; round < 3; ++round) {
    context.phase("round " + std::to_string(round + 1) + ": the class, then empty vessels");
    Cost cost, empty;
    std::string problem;
    if (!Measure(context, context.className, count, frames, cost, problem, finding)) return Fail(problem, finding);
    if (!Measure(context, kEmptyClass, count, frames, empty, problem, finding))
      return Fail("empty vessels: " + problem, finding);
    // The timings keep each side's fastest round, but the allocations add up over all three
    // rounds.
    best = std::min(best, cost.nanosecondsPerVesselStep);
    emptyBest = std::min(emptyBest, empty.nanosecondsPerVesselStep);
    allocations += cost.allocations;
    // The replay and the callbacks kept are those of the latest round that allocated.
    if (cost.allocations > 0) {
      finding.replay = cost.replay;
      byCallback = cost.byCallback;
    }
  }
  char text[256];
  // Allocations fail the test only where the build counts them. Otherwise the timing result below
  // is reported alone.
  if (AllocationsCounted() && allocations > 0) {
    std::snprintf(text, sizeof text, "%llu heap allocations in %d steady-state steps of %d vessels (must be 0)",
                  allocations, 3 * frames, count);
    std::string where;
    for (const CallbackAllocations& callback : byCallback)
      where += (where.empty() ? "" : ", ") + callback.callback + " " + std::to_string(callback.count);
    // The finding names the first callback listed as its callback.
    if (!byCallback.empty()) finding.callback = byCallback.front().callback;
    finding.expected = "no heap allocations";
    finding.observed = std::string(text) + "; by callback, over " + std::to_string(frames) + " more steps: " + where;
    return Fail(finding.observed, finding);
  }
  const char* counted = AllocationsCounted() ? "no allocations in steady state" : "allocations not counted in this build";
  // The floor of 1e-3 ns keeps a zero empty-vessel time from dividing by zero. For example, 5000
  // ns against 200 ns gives a ratio of 25, which is a warning.
  const double ratio = best / std::max(emptyBest, 1e-3);
  std::snprintf(text, sizeof text, "%.0f ns per vessel-step, %.1f times an empty vessel (%.0f ns); %s", best, ratio,
                emptyBest, counted);
  return ratio > 20 ? Outcome{Verdict::Warning, std::string(text) + "; above 20 times"} : Pass(text);
}

}  // namespace varn
