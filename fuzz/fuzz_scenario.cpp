// The host's scenario reader on fuzzed text: load, step, save, and load the save again. A crash,
// a sanitizer report, or a save that does not load back is a finding.
#include "file_system.h"
#include "keep_modules_loaded.h"
#include "simulation.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  KeepModulesLoaded(VARN_DEFAULT_MODULES_DIR);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  varn::HostOptions options;
  options.modulesDir = VARN_DEFAULT_MODULES_DIR;
  options.configDir = VARN_DEFAULT_CONFIG_DIR;
  options.workDir = ".";
  std::string saved, error;
  {
    options.files = std::make_shared<varn::MemoryFileSystem>();
    varn::Simulation sim(options);
    if (!sim.LoadScenarioText(std::string(reinterpret_cast<const char*>(data), size), "fuzz.scn", error)) return 0;
    for (int i = 0; i < 5; ++i) sim.Step();
    // A run that a module failed saves nothing.
    if (!sim.Errors().empty()) return 0;
    saved = sim.SaveScenario();
  }
  options.files = std::make_shared<varn::MemoryFileSystem>();
  varn::Simulation again(options);
  if (!again.LoadScenarioText(saved, "saved.scn", error)) {
    std::fprintf(stderr, "the save does not load back: %s\n--- the save:\n%s", error.c_str(), saved.c_str());
    std::abort();
  }
  return 0;
}
