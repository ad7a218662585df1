#include "class_file.h"

#include "text.h"

#include <algorithm>
#include <fstream>

namespace varn {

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
  std::string line;
  int lineNumber = 0;
  while (std::getline(in, line)) {
    ++lineNumber;
    line = Trim(line);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    const auto eq = line.find('=');
    if (eq == std::string::npos) {
      error = path + ":" + std::to_string(lineNumber) + ": expected 'Key = Value'";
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
    } else if (EqualNoCase(key, "Size") || EqualNoCase(key, "Mass")) {
      double number = 0;
      if (!ParseFinite(value, number)) {
        error = path + ":" + std::to_string(lineNumber) + ": '" + value + "' is not a number";
        return false;
      }
      (EqualNoCase(key, "Size") ? info.size : info.mass) = number;
    } else if (EqualNoCase(key, "MeshName")) {
      info.mesh = value;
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
    }
  }
  return true;
}

}  // namespace varn
