// Any module's scenario reader, key callbacks and flight on fuzzed bytes. The first byte picks a
// class served by a module library and where its vessel starts: landed, in orbit, in the air, or
// in the air under time acceleration; the bytes up to the next NUL are the vessel's scenario
// block; the rest are actions, two bytes each: a scan code, and what to do with it (press it
// plain, with Shift or with Ctrl, or step that many frames). What it saves at the end must load
// back and save the same again.
#include "check_kit.h"
#include "class_file.h"
#include "keep_modules_loaded.h"
#include "save_round_trip.h"

#include <dirent.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<std::string> ModuleClasses() {
  std::vector<std::string> classes;
  const std::string folder = std::string(VARN_DEFAULT_CONFIG_DIR) + "/vessels";
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name.size() <= 4 || name.compare(name.size() - 4, 4, ".cfg") != 0) continue;
      varn::ClassInfo info;
      std::string error;
      bool missing = false;
      if (varn::ReadClassFile(folder + "/" + name, info, error, missing) && !info.moduleName.empty())
        classes.push_back(name.substr(0, name.size() - 4));
    }
    closedir(dir);
  }
  std::sort(classes.begin(), classes.end());
  return classes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  KeepModulesLoaded(VARN_DEFAULT_MODULES_DIR);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  static const std::vector<std::string> classes = ModuleClasses();
  if (size < 1 || classes.empty()) return 0;
  const std::string& className = classes[data[0] % classes.size()];
  // Where the vessel starts: its block's own lines come after these, and may move it again.
  const std::vector<std::string> starts[] = {
      {},
      {"STATUS Orbiting Earth", "RPOS 6771010 0 0", "RVEL 0 0 7672.6", "AROT 0 0 0", "VROT 0 0 0"},
      {"STATUS Orbiting Earth", "RPOS 0 6374010 0", "RVEL 200 -30 0", "AROT 0 90 0", "VROT 1 0 0"},
  };
  const size_t start = data[0] / classes.size() % 4;
  const unsigned char* end = data + size;
  const unsigned char* blockEnd = static_cast<const unsigned char*>(std::memchr(data + 1, 0, size - 1));
  if (!blockEnd) blockEnd = end;
  const std::string block(reinterpret_cast<const char*>(data + 1), static_cast<size_t>(blockEnd - data - 1));

  varn::Trail trail;  // what the input did, as the checker keeps it; not needed here
  varn::CheckContext context;
  context.trail = &trail;
  context.className = className;
  context.modulesDir = VARN_DEFAULT_MODULES_DIR;
  context.configDir = VARN_DEFAULT_CONFIG_DIR;
  std::string error;
  std::vector<std::string> lines = starts[std::min<size_t>(start, 2)];
  lines.push_back(block);
  std::string saved;
  {
    auto sim = varn::LoadSubject(context, varn::SubjectScenario(context, className, 1, lines), error);
    if (!sim) return 0;
    if (start == 3) {
      varn::ScriptEvent accel;
      accel.kind = varn::ScriptEvent::Kind::Accel;
      accel.vessel = "-";
      accel.value = 100;
      sim->AddScriptEvent(accel);
    }
    for (int i = 0; i < 5; ++i) sim->Step();
    for (const unsigned char* action = blockEnd + 1; action + 1 < end; action += 2) {
      const int what = action[1] % 4;
      if (what == 3) {
        for (int i = 0; i <= action[0] % 16; ++i) sim->Step();
      } else {
        sim->PressKey(action[0], varn::kModifiers[what]);
        sim->Step();
      }
    }
    // A run that a module failed saves nothing.
    if (!sim->Errors().empty()) return 0;
    saved = sim->SaveScenario();
  }
  fuzz::CheckSaveReadsBack(saved, [&] { return varn::SubjectOptions(context); });
  return 0;
}
