#include "class_file.h"

#include "text.h"

#include <algorithm>
#include <cmath>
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
    values[i] = std::strtod(cursor, &end);
    if (end == cursor || !std::isfinite(values[i])) return false;
    cursor = end;
  }
  while (*cursor == ' ' || *cursor == '\t') ++cursor;
  return *cursor == '\0';
}

}  // namespace

bool StaysInsideFolder(const std::string& name) {
  if (name.empty() || name[0] == '/' || name[0] == '\\') return false;
  size_t begin = 0;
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

bool ReadClassFile(const std::string& path, ClassInfo& info, std::string& error, bool& missing) {
  std::ifstream in(path);
  missing = !in;
  if (missing) {
    error = "no class file " + path;
    return false;
  }
  // Number keys: where each goes and how many numbers it takes.
  double touchdown[9] = {};
  struct NumberKey {
    const char* key;
    double* values;
    int count;
  };
  const NumberKey numberKeys[] = {
      {"Size", &info.size, 1},           {"Mass", &info.mass, 1},         {"CW_z_pos", &info.cw[0], 1},
      {"CW_z_neg", &info.cw[1], 1},      {"CW_x", &info.cw[2], 1},        {"CW_y", &info.cw[3], 1},
      {"CrossSections", info.crossSections.data, 3}, {"Inertia", info.pmi.data, 3},
      {"RotResistance", info.rotDrag.data, 3},       {"TouchdownPoints", touchdown, 9},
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
      ok = ok && static_cast<bool>(fields >> point.id) && (fields >> std::ws).eof();
      if (!ok) {
        error = where + "ChildAttachment needs position, direction, rotation (nine numbers) and an identifier";
        return false;
      }
      point.pos = _V(v[0], v[1], v[2]), point.dir = _V(v[3], v[4], v[5]), point.rot = _V(v[6], v[7], v[8]);
      info.childAttachments.push_back(point);
    } else if (EqualNoCase(key, "AnimationNames")) {
      info.animationNames.clear();
      for (size_t start = 0; start <= value.size();) {
        const size_t comma = std::min(value.find(',', start), value.size());
        info.animationNames.push_back(Trim(value.substr(start, comma - start)));
        if (info.animationNames.back().empty()) {
          error = path + ":" + std::to_string(lineNumber) + ": AnimationNames has an empty name";
          return false;
        }
        start = comma + 1;
      }
    } else {
      for (const NumberKey& number : numberKeys) {
        if (!EqualNoCase(key, number.key)) continue;
        if (!ScanNumbers(value, number.values, number.count)) {
          error = where + key + " needs " + std::to_string(number.count) +
                  (number.count == 1 ? " number" : " numbers") + ", found '" + value + "'";
          return false;
        }
        if (number.values == touchdown)
          info.touchdown = {_V(touchdown[0], touchdown[1], touchdown[2]), _V(touchdown[3], touchdown[4], touchdown[5]),
                            _V(touchdown[6], touchdown[7], touchdown[8])};
      }
    }
  }
  return true;
}

}  // namespace varn
