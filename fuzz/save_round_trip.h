// The property every scenario-reading target checks on what it saved: the save loads back, and
// saving what was loaded gives the same text, so the same state, since the host writes its numbers
// so that they read back exactly. A vessel that hangs on a parent is compared from the second
// round on (see WithoutChildren).
#pragma once

#include "scenario_text.h"
#include "simulation.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace fuzz {

[[noreturn]] inline void Finding(const char* what, const std::string& first, const std::string& second) {
  std::fprintf(stderr, "%s\n--- first:\n%s--- then:\n%s", what, first.c_str(), second.c_str());
  std::abort();
}

// Loads a text in a simulation of its own and saves it again; aborts if it does not load.
inline std::string LoadAndSave(const std::string& saved, const varn::HostOptions& options) {
  varn::Simulation sim(options);
  std::string error;
  if (!sim.LoadScenarioText(saved, "saved.scn", error)) Finding("the save does not load back", saved, error + "\n");
  return sim.SaveScenario();
}

// Checks the property on a save; options() gives each simulation its options (fresh files).
inline void CheckSaveReadsBack(const std::string& saved, const std::function<varn::HostOptions()>& options) {
  const std::string second = LoadAndSave(saved, options());
  if (varn::WithoutChildren(second) != varn::WithoutChildren(saved)) Finding("a save loaded and saved again changed", saved, second);
  const std::string third = LoadAndSave(second, options());
  if (third != second) Finding("a save loaded and saved again changed", second, third);
}

}  // namespace fuzz
