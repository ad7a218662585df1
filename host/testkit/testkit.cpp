/*
 * Builds the shared test set-up: host options whose module and class-file folders come from
 * environment variables, falling back to build defaults, with an in-memory file system. Loading a
 * scenario or a demo and its script fails and stops the current test on any load error. SavedLines
 * reads back one vessel's block of a fresh save as a keyword-to-text map.
 */
#include "testkit.h"

#include <gtest/gtest.h>

#include "script_reader.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace varn {

namespace {
// A variable that is set but empty is returned as it is; only an unset one takes the fallback.
std::string FromEnvironment(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value ? value : fallback;
}
}  // namespace

HostOptions TestOptions() {
  HostOptions options;
  options.modulesDir = FromEnvironment("VARN_MODULES_DIR", VARN_DEFAULT_MODULES_DIR);
  options.configDir = FromEnvironment("VARN_CONFIG_DIR", VARN_DEFAULT_CONFIG_DIR);
  options.workDir = ".";
  options.files = std::make_shared<MemoryFileSystem>();
  return options;
}

std::string SourceFile(const std::string& relative) {
  return FromEnvironment("VARN_SOURCE_DIR", VARN_DEFAULT_SOURCE_DIR) + "/" + relative;
}

// The cast holds only for options made by TestOptions, whose files are a MemoryFileSystem.
MemoryFileSystem& MemoryFiles(const HostOptions& options) {
  return static_cast<MemoryFileSystem&>(*options.files);
}

void StopUnlessLoaded(bool loaded, const std::string& error) {
  if (loaded) return;
  ADD_FAILURE() << "the scenario does not load: " << error;
  // ADD_FAILURE records the message first; the throw then ends the test before its next lines use
  // the vessels.
  throw std::runtime_error("the scenario does not load");
}

std::unique_ptr<Simulation> LoadTestScenario(const std::string& text, HostOptions options) {
  auto sim = std::make_unique<Simulation>(std::move(options));
  std::string error;
  StopUnlessLoaded(sim->LoadScenarioText(text, "test.scn", error), error);
  return sim;
}

void ExpectVectorNear(const VECTOR3& seen, const VECTOR3& expected, double tolerance, const std::string& what) {
  EXPECT_NEAR(seen.x, expected.x, tolerance) << what << " x";
  EXPECT_NEAR(seen.y, expected.y, tolerance) << what << " y";
  EXPECT_NEAR(seen.z, expected.z, tolerance) << what << " z";
}

std::unique_ptr<Simulation> LoadDemo(const std::string& name, HostOptions options) {
  auto sim = std::make_unique<Simulation>(std::move(options));
  std::string error;
  StopUnlessLoaded(sim->LoadScenarioFile(SourceFile("scenarios/" + name + ".scn"), error), error);
  std::ifstream scriptFile(SourceFile("scenarios/" + name + ".script"));
  // The script is optional: a missing file leaves the stream false, and the scenario runs alone.
  if (scriptFile) {
    std::ostringstream script;
    script << scriptFile.rdbuf();
    std::vector<ScriptEvent> events;
    StopUnlessLoaded(ReadScript(script.str(), name + ".script", events, error), error);
    for (const ScriptEvent& event : events) sim->AddScriptEvent(event);
  }
  return sim;
}

std::map<std::string, std::string> SavedLines(Simulation& sim, const std::string& vessel) {
  std::map<std::string, std::string> lines;
  std::istringstream text(sim.SaveScenario());
  bool inBlock = false;
  for (std::string line; std::getline(text, line);) {
    // A prefix test: the block starts at the line beginning "<vessel>:".
    if (line.rfind(vessel + ":", 0) == 0) {
      inBlock = true;
    } else if (line == "END") {
      inBlock = false;
    } else if (inBlock) {
      const size_t start = line.find_first_not_of(' ');
      const size_t space = line.find(' ', start);
      // "  STATUS Landed Earth" gives "STATUS" -> "Landed Earth"; a keyword with no text maps to
      // "", and a repeated keyword keeps its last text.
      lines[line.substr(start, space - start)] = space == std::string::npos ? "" : line.substr(space + 1);
    }
  }
  return lines;
}

}  // namespace varn
