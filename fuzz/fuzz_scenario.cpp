// The host's scenario reader on fuzzed text: load, step, save, and load the save again. A crash,
// a sanitizer report, or a save that does not load back or changes when saved again is a finding.
#include "file_system.h"
#include "keep_modules_loaded.h"
#include "save_round_trip.h"
#include "simulation.h"

#include <memory>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  KeepModulesLoaded(VARN_DEFAULT_MODULES_DIR);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  auto options = [] {
    varn::HostOptions options;
    options.modulesDir = VARN_DEFAULT_MODULES_DIR;
    options.configDir = VARN_DEFAULT_CONFIG_DIR;
    options.workDir = ".";
    options.files = std::make_shared<varn::MemoryFileSystem>();
    return options;
  };
  std::string saved, error;
  {
    varn::Simulation sim(options());
    if (!sim.LoadScenarioText(std::string(reinterpret_cast<const char*>(data), size), "fuzz.scn", error)) return 0;
    for (int i = 0; i < 5; ++i) sim.Step();
    // A run that a module failed saves nothing.
    if (!sim.Errors().empty()) return 0;
    saved = sim.SaveScenario();
  }
  fuzz::CheckSaveReadsBack(saved, options);
  return 0;
}
