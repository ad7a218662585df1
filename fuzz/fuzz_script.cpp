// The key script reader on fuzzed text: it reads the events or refuses a line, never more.
#include "script_reader.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  std::vector<varn::ScriptEvent> events;
  std::string error;
  varn::ReadScript(std::string(reinterpret_cast<const char*>(data), size), "fuzz.script", events, error);
  return 0;
}
