// The command line on fuzzed arguments (NUL separates them): the parsers of varnsim and of
// varnsim check accept or refuse them, never more; and a `varnsim run` is run, for a few steps,
// in a folder of its own holding a scenario, a script and earlier outputs. A run that fails
// must leave every file as it was (one that fails in a module may write its trace, dump and
// report, never a save). Paths outside the folder are not run, but for /dev/null and /dev/full.
#include "check_options.h"
#include "command_line.h"
#include "keep_modules_loaded.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The folder's files before a run: a scenario, a script, and outputs of an earlier run.
const std::map<std::string, std::string> kFiles = {
    {"mast.scn",
     "BEGIN_SHIPS\nMast:SMOKESTACK\n  STATUS Landed Earth\n  POS -80.6043 28.6085\n  HEADING 0\nEND\nEND_SHIPS\n"},
    {"mast.script", "0 Mast focus\n0.02 Mast key K\n"},
    {"old.scn", "an earlier save\n"},
    {"old.json", "an earlier dump\n"},
    {"old.csv", "an earlier trace\n"},
    {"old.html", "an earlier report\n"},
};

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every file under the folder with its text.
std::map<std::string, std::string> Files(const fs::path& folder) {
  std::map<std::string, std::string> files;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error))
    if (it->is_regular_file()) files[fs::relative(it->path(), folder).string()] = Read(it->path());
  return files;
}

// Whether a word, or the value joined to an option by '=', names nothing outside the folder.
bool InsideOrDevice(const std::string& word) {
  const auto equals = word.find('=');
  const std::string path = word.compare(0, 2, "--") == 0 && equals != std::string::npos ? word.substr(equals + 1) : word;
  if (path == "/dev/null" || path == "/dev/full") return true;
  return path.find("..") == std::string::npos && (path.empty() || (path[0] != '/' && path[0] != '~'));
}

fs::path folder;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  KeepModulesLoaded(VARN_DEFAULT_MODULES_DIR);
  char name[] = "/tmp/fuzz-command-line-XXXXXX";
  folder = mkdtemp(name);
  std::atexit([] {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  std::vector<std::string> words = {"varnsim"};
  std::string word;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == '\0') {
      words.push_back(word);
      word.clear();
    } else {
      word += static_cast<char>(data[i]);
    }
  }
  words.push_back(word);
  std::vector<const char*> argv;
  for (const auto& w : words) argv.push_back(w.c_str());
  std::string error;
  varn::CommandLine cl;
  // As the program hands them over: the command's name first, then its arguments.
  const int argc = static_cast<int>(argv.size()) - 1;
  const bool parsed = varn::ParseCommandLine(words[1], argc, argv.data() + 1, cl, error);
  varn::CheckOptions options;
  varn::ParseCheckOptions(argc - 1, argv.data() + 2, options, error);

  if (words[1] != "run" || (parsed && cl.help)) return 0;
  for (const auto& w : words)
    if (!InsideOrDevice(w)) return 0;
  // A short run: a few steps of the folder's scenario, whatever the arguments asked.
  words.insert(words.end(), {"--until", "0.06", "--dt", "0.02", "--quiet"});
  argv.clear();
  for (const auto& w : words) argv.push_back(w.c_str());
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  fs::create_directories(folder);
  for (const auto& file : kFiles) std::ofstream(folder / file.first, std::ios::binary) << file.second;
  const auto before = Files(folder);
  const fs::path start = fs::current_path();
  fs::current_path(folder);
  std::fflush(stdout);
  const int code = varn::RunVarnsim(static_cast<int>(argv.size()), argv.data());
  fs::current_path(start);
  if (code == 0) return 0;
  const auto after = Files(folder);
  for (const auto& file : before) {
    const auto now = after.find(file.first);
    const bool kept = now != after.end() && now->second == file.second;
    // A run a module failed writes its trace, dump and report, saying it failed; never a save.
    const bool mayChange =
        code == varn::kRunFailed && fs::weakly_canonical(folder / file.first) != fs::weakly_canonical(folder / cl.save);
    if (!kept && !mayChange) {
      std::fprintf(stderr, "a failing run (exit %d) changed %s\n", code, file.first.c_str());
      std::abort();
    }
  }
  for (const auto& file : after) {
    if (before.count(file.first) || code == varn::kRunFailed) continue;
    std::fprintf(stderr, "a failing run (exit %d) left %s\n", code, file.first.c_str());
    std::abort();
  }
  return 0;
}
