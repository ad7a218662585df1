/*
 * Reads the host's vessel class files, and lists and locates them. ReadClassFile walks a file line
 * by line, trims each line, skips blanks and comments, splits at the first '=' and dispatches on
 * the key without regard to case. Text keys are stored as written, ChildAttachment and
 * AnimationNames are parsed in place, and the numeric keys all go through one table giving each
 * key's destination, count and allowed range. A bad line stops the read with a "path:line: "
 * message, while an unknown key only adds a warning that names the nearest known key.
 * StaysInsideFolder guards the Module name, and ClassFilePath and ClassNames map between class
 * names and files under vessels/.
 */
#include "class_file.h"

#include "nearest_name.h"
#include "number_text.h"
#include "text.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <dirent.h>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace varn {

namespace {

// Exactly count finite numbers separated by blanks.
bool ScanNumbers(const std::string& text, double* values, int count) {
  const char* cursor = text.c_str();
  for (int i = 0; i < count; ++i) {
    char* end = nullptr;
    // strtod skips leading blanks itself, so only the blanks after the last number are skipped by
    // hand. "inf" and "nan" do parse, but they fail the isfinite test.
    values[i] = std::strtod(cursor, &end);
    if (end == cursor || !std::isfinite(values[i])) return false;
    cursor = end;
  }
  while (*cursor == ' ' || *cursor == '\t') ++cursor;
  // Any text left over fails: "1 2" read with count 1 stops at "2" and returns false.
  return *cursor == '\0';
}

// "unknown key 'Modul' (did you mean 'Module'?)": a misspelt key is otherwise lost without a
// trace, and a misspelt Module turns a module's class into a passive one.
template <class NumberKeys>
std::string UnknownKey(const std::string& key, const NumberKeys& numberKeys) {
  // This is a template because the number table's element type is local to ReadClassFile. The
  // candidates are the text keys plus every number key.
  std::vector<std::string> known = {"Module", "ClassName", "MeshName", "AnimationNames", "ChildAttachment"};
  for (const auto& number : numberKeys) known.push_back(number.key);
  const std::string nearest = NearestName(key, known);
  return "unknown key '" + key + "'" + (nearest.empty() ? "" : " (did you mean '" + nearest + "'?)");
}

}  // namespace

bool StaysInsideFolder(const std::string& name) {
  if (name.empty() || name[0] == '/' || name[0] == '\\') return false;
  size_t begin = 0;
  // Each part runs from begin to the next '/' or '\' or to the end. "a/../b" yields "a", "..", "b"
  // and fails on the second part, while "a..b" and "." pass, since only a part that is exactly
  // ".." is refused. After the last part, begin passes size and the loop stops.
  while (begin <= name.size()) {
    const size_t end = std::min(name.find_first_of("/\\", begin), name.size());
    if (name.compare(begin, end - begin, "..") == 0) return false;
    begin = end + 1;
  }
  return true;
}

std::string ClassFilePath(const std::string& configDir, const std::string& className) {
  std::string relative = className;
  for (char& c : relative)
    if (c == '\\') c = '/';
  return configDir + "/vessels/" + relative + ".cfg";
}

std::vector<std::string> ClassNames(const std::string& configDir) {
  std::vector<std::string> names;
  const std::string folder = configDir + "/vessels";
  if (DIR* listing = opendir(folder.c_str())) {
    while (dirent* entry = readdir(listing)) {
      const std::string name = entry->d_name;
      // The ".cfg" suffix test also drops "." and "..". Sorting gives a fixed order, since
      // readdir's order is not defined.
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".cfg") == 0) names.push_back(name.substr(0, name.size() - 4));
    }
    closedir(listing);
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool ReadClassFile(const std::string& path, ClassInfo& info, std::string& error, bool& missing) {
  // errno is cleared first so that a stale value from earlier calls is not reported. If the stream
  // fails without setting errno, the message falls back to EIO.
  errno = 0;
  std::ifstream in(path);
  if (!in) {
    // Only a file that is not there makes the class unknown; any other reason is the file's fault.
    missing = errno == ENOENT || errno == ENOTDIR;
    error = missing ? "no class file " + path : path + ": cannot be read: " + std::strerror(errno ? errno : EIO);
    return false;
  }
  missing = false;
  // Number keys: where each goes, how many numbers it takes, and the range that any vessel's
  // values lie in. A negative size, mass, drag coefficient, area, moment or resistance, or a
  // number far past any vessel's, is a damaged value.
  double touchdown[9] = {};
  struct NumberKey {
    const char* key;
    double* values;
    int count;
    double lowest, highest;
  };
  const double kLength = 1e6, kCoefficient = 1e3, kLarge = 1e12;
  // ScanNumbers writes straight into info (touchdown goes into the local array instead), so after
  // a refused line info can already hold the rejected numbers.
  const NumberKey numberKeys[] = {
      {"Size", &info.size, 1, 0, kLength},
      {"Mass", &info.mass, 1, 0, kLarge},
      {"CW_z_pos", &info.cw[0], 1, 0, kCoefficient},
      {"CW_z_neg", &info.cw[1], 1, 0, kCoefficient},
      {"CW_x", &info.cw[2], 1, 0, kCoefficient},
      {"CW_y", &info.cw[3], 1, 0, kCoefficient},
      {"CrossSections", info.crossSections.data, 3, 0, kLarge},
      {"Inertia", info.pmi.data, 3, 0, kLarge},
      {"RotResistance", info.rotDrag.data, 3, 0, kLarge},
      {"TouchdownPoints", touchdown, 9, -kLength, kLength},
  };
  std::string line;
  int lineNumber = 0;
  while (std::getline(in, line)) {
    ++lineNumber;
    line = Trim(line);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    const std::string where = path + ":" + std::to_string(lineNumber) + ": ";
    const auto eq = line.find('=');
    if (eq == std::string::npos) {
      error = where + "expected 'Key = Value'";
      return false;
    }
    const std::string key = Trim(line.substr(0, eq));
    const std::string value = Trim(line.substr(eq + 1));
    if (EqualNoCase(key, "Module")) {
      if (!StaysInsideFolder(value)) {
        error = path + ":" + std::to_string(lineNumber) + ": module name '" + value + "' leaves the modules folder";
        return false;
      }
      info.moduleName = value;
    } else if (EqualNoCase(key, "MeshName")) {
      info.mesh = value;
    } else if (EqualNoCase(key, "ChildAttachment")) {
      ClassInfo::Point point;
      std::istringstream fields(value);
      double v[9];
      bool ok = true;
      for (double& number : v) ok = ok && static_cast<bool>(fields >> number) && std::isfinite(number);
      // After nine finite numbers the identifier is read as one word, and only whitespace may
      // follow it. So "PL extra", or a line with no identifier, fails.
      ok = ok && static_cast<bool>(fields >> point.id) && (fields >> std::ws).eof();
      if (!ok) {
        error = where + "ChildAttachment needs position, direction, rotation (nine numbers) and an identifier";
        return false;
      }
      point.pos = _V(v[0], v[1], v[2]), point.dir = _V(v[3], v[4], v[5]), point.rot = _V(v[6], v[7], v[8]);
      info.childAttachments.push_back(point);
    } else if (EqualNoCase(key, "AnimationNames")) {
      info.animationNames.clear();
      // The test start <= size lets a trailing comma produce one more, empty, name. For "a," the
      // first pass gives "a", then start 2 equals size and the empty substring fails. An empty
      // value fails the same way.
      for (size_t start = 0; start <= value.size();) {
        const size_t comma = std::min(value.find(',', start), value.size());
        info.animationNames.push_back(Trim(value.substr(start, comma - start)));
        if (info.animationNames.back().empty()) {
          error = path + ":" + std::to_string(lineNumber) + ": AnimationNames has an empty name";
          return false;
        }
        start = comma + 1;
      }
    } else if (EqualNoCase(key, "ClassName")) {
      // The class's own name, which the file's name already gives.
    } else {
      bool known = false;
      for (const NumberKey& number : numberKeys) {
        if (!EqualNoCase(key, number.key)) continue;
        known = true;
        if (!ScanNumbers(value, number.values, number.count)) {
          error = where + key + " needs " + std::to_string(number.count) +
                  (number.count == 1 ? " number" : " numbers") + ", found '" + value + "'";
          return false;
        }
        for (int k = 0; k < number.count; ++k) {
          // The range is checked only after all the numbers parse. "Size = -1" scans, then -1 is
          // below lowest 0, giving "Size needs a number from 0 to 1e+06, found '-1'".
          if (number.values[k] < number.lowest || number.values[k] > number.highest) {
            error = where + key + " needs " + (number.count == 1 ? "a number" : "numbers") + " from " +
                    FormatShortest(number.lowest) + " to " + FormatShortest(number.highest) + ", found '" + value + "'";
            return false;
          }
        }
        // Touchdown points are staged in the local array and become three vectors only once all
        // nine are in range. A later TouchdownPoints line replaces them.
        if (number.values == touchdown)
          info.touchdown = {_V(touchdown[0], touchdown[1], touchdown[2]), _V(touchdown[3], touchdown[4], touchdown[5]),
                            _V(touchdown[6], touchdown[7], touchdown[8])};
      }
      // An unknown key never fails the read. The warning carries "path:line: " so that it can be
      // shown beside errors.
      if (!known) info.warnings.push_back(where + UnknownKey(key, numberKeys));
    }
  }
  return true;
}

}  // namespace varn
