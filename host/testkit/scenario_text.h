// Scenario texts as the tests and the fuzz targets compare them. Header only, so that the fuzz
// targets use it without the test framework.
#pragma once

#include <sstream>
#include <string>

namespace varn {

// The scenario text without the blocks of vessels that hang on a parent: after a load, a
// parent's point may stand elsewhere (a crawler's deck comes back down, as the crawler keeps only
// the host's lines), and its child with it.
inline std::string WithoutChildren(const std::string& text) {
  std::string kept, block;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    block += line + "\n";
    if (line == "END" || line.compare(0, 6, "BEGIN_") == 0 || line.compare(0, 4, "END_") == 0) {
      if (block.find("\n  ATTACHED ") == std::string::npos) kept += block;
      block.clear();
    }
  }
  return kept + block;
}

}  // namespace varn
