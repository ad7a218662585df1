/*
 * Records a test's trail and mirrors each change through send when it is set. Apply, on the
 * checker's side, calls the same methods, so both sides end with the same Replay.
 */
#include "check_trail.h"

#include <cstdio>
#include <cstdlib>

namespace varn {

void Trail::Begin(const std::string& scenario, double dt) {
  now = Replay{};
  now.scenario = scenario;
  now.dt = dt;
  // The step length goes first, then a newline, then the scenario. Apply splits at that first
  // newline, and atof stops reading the step length there.
  if (send) send("begin", ExactTime(dt) + "\n" + scenario);
}

void Trail::Event(const std::string& line) {
  now.script.push_back(line);
  if (send) send("event", line);
}

void Trail::Until(double time) {
  now.until = time;
  if (send) send("until", ExactTime(time));
}

void Trail::Phase(const std::string& text) {
  phase = text;
  if (send) send("phase", text);
}

bool Trail::Apply(const std::string& kind, const std::string& text) {
  if (kind == "begin") {
    const auto newline = text.find('\n');
    Begin(text.substr(newline == std::string::npos ? text.size() : newline + 1), std::atof(text.c_str()));
  } else if (kind == "event") {
    Event(text);
  } else if (kind == "until") {
    Until(std::atof(text.c_str()));
  } else if (kind == "phase") {
    Phase(text);
  } else {
    return false;
  }
  return true;
}

std::string EscapeLine(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\t') out += "\\t";
    else out += c;
  }
  return out;
}

// A backslash at the very end is kept as it is. Any other escaped character loses its backslash,
// so "\x" gives "x".
std::string UnescapeLine(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char next = text[++i];
    out += next == 'n' ? '\n' : next == 't' ? '\t' : next;
  }
  return out;
}

std::string ExactTime(double time) {
  // The shortest form that reads back exactly, so that scripts stay readable.
  char text[32];
  // For example, 0.02 reads back at 6 digits, but 0.1+0.2 needs 17 ("0.30000000000000004"). A NaN
  // never compares equal, so it ends at 17 digits.
  for (int digits = 6; digits <= 17; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, time);
    if (std::strtod(text, nullptr) == time) break;
  }
  return text;
}

}  // namespace varn
