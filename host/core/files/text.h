// Small text helpers of the host's file readers.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <strings.h>

namespace varn {

// The text without leading and trailing blanks, tabs and carriage returns.
inline std::string Trim(const std::string& text) {
  const auto begin = text.find_first_not_of(" \t\r");
  if (begin == std::string::npos) return "";
  const auto end = text.find_last_not_of(" \t\r");
  return text.substr(begin, end - begin + 1);
}

// A whole text that reads as a finite number: "nan", "inf" and numbers too large for a double
// (which read as infinite) are refused with the rest.
inline bool ParseFinite(const std::string& text, double& value) {
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return !text.empty() && end != text.c_str() && *end == '\0' && std::isfinite(value);
}

inline bool EqualNoCase(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

// Whether a vessel name can be written in a scenario and read back as itself: not empty, no
// blanks around it, no ':' (which ends it in a block's first line) and no control characters.
inline bool IsScenarioName(const std::string& name) {
  if (name.empty() || name != Trim(name)) return false;
  for (char c : name)
    if (c == ':' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  return true;
}

// Orders names without regard to case; finds by C string without making a string.
struct NoCaseLess {
  using is_transparent = void;
  bool operator()(const std::string& a, const std::string& b) const { return strcasecmp(a.c_str(), b.c_str()) < 0; }
  bool operator()(const std::string& a, const char* b) const { return strcasecmp(a.c_str(), b) < 0; }
  bool operator()(const char* a, const std::string& b) const { return strcasecmp(a, b.c_str()) < 0; }
};

// A number in fixed notation with that many decimals, however long the line it makes. A number
// that rounds to zero is written without a sign, so that -0 and 0 read and write alike.
inline std::string FormatFixed(double value, int decimals) {
  const int length = std::snprintf(nullptr, 0, "%.*f", decimals, value);
  std::string text(static_cast<size_t>(length) + 1, '\0');
  std::snprintf(&text[0], text.size(), "%.*f", decimals, value);
  text.pop_back();
  if (text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
  return text;
}

}  // namespace varn
