/*
 * Decides whether the outputs named on a run's command line collide with each other or with its
 * inputs. Each path becomes a Place: an existing file by device and inode, so links and ".." lead
 * to the same file, and a file not yet made by its folder's resolved path plus its own name.
 * CheckOutputPaths lists the inputs first, then compares each output with everything listed before
 * it and adds it, so the first clash found is reported, naming both options.
 */
#include "output_paths.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <vector>

namespace varn {

namespace {

// Where a path leads: the file's device and inode if it exists, else the resolved path of its
// folder with its own name.
struct Place {
  bool exists = false, regular = false;
  dev_t device = 0;
  ino_t inode = 0;
  std::string path;
};

Place PlaceOf(const std::string& path) {
  Place place;
  struct stat info;
  if (stat(path.c_str(), &info) == 0) {
    place.exists = true;
    place.regular = S_ISREG(info.st_mode);
    place.device = info.st_dev, place.inode = info.st_ino;
    return place;
  }
  const auto slash = path.rfind('/');
  // The folder of "a/b.txt" is "a", of "/b" is "/", of "b" is "."; if realpath fails the folder
  // stays as written.
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  char resolved[PATH_MAX];
  place.path = (realpath(folder.c_str(), resolved) ? std::string(resolved) : folder) + "/" +
               (slash == std::string::npos ? path : path.substr(slash + 1));
  return place;
}

bool SamePlace(const Place& a, const Place& b) {
  if (a.exists != b.exists) return false;
  return a.exists ? a.device == b.device && a.inode == b.inode : a.path == b.path;
}

}  // namespace

bool CheckOutputPaths(const CommandLine& cl, std::string& error) {
  struct Named {
    const char* option;
    const std::string* path;
  };
  const Named inputs[] = {{"the scenario file", &cl.scenario}, {"the script file", &cl.script}};
  const Named outputs[] = {{"--save", &cl.save}, {"--dump", &cl.dump}, {"--trace", &cl.trace}, {"--report", &cl.report}};
  std::vector<std::pair<const Named*, Place>> seen;
  for (const Named& input : inputs)
    if (!input.path->empty()) seen.emplace_back(&input, PlaceOf(*input.path));
  // Entries below this index are inputs, which chooses the wording of the message.
  const size_t inputCount = seen.size();
  for (const Named& output : outputs) {
    if (output.path->empty()) continue;
    const Place place = PlaceOf(*output.path);
    for (size_t k = 0; k < seen.size(); ++k) {
      const bool isInput = k < inputCount;
      // A device or a pipe takes any number of outputs; no input is ever written.
      if (!SamePlace(place, seen[k].second) || (!isInput && place.exists && !place.regular)) continue;
      error = (isInput ? std::string("option ") + output.option + " would overwrite " + seen[k].first->option
                       : std::string("options ") + seen[k].first->option + " and " + output.option + " name one file") +
              " '" + *output.path + "'";
      return false;
    }
    seen.emplace_back(&output, place);
  }
  return true;
}

}  // namespace varn
