// Key scripts: every number must be one the run can act on.
#include "script_reader.h"

#include <gtest/gtest.h>

namespace {

TEST(ScriptRead, RefusesNumbersTheRunCannotActOn) {
  struct Case {
    const char* line;
    const char* message;
  };
  const Case cases[] = {
      {"nan Mast focus", "'nan' is not a time"},  // would stop every later event
      {"inf Mast focus", "'inf' is not a time"},
      {"1e999 Mast focus", "'1e999' is not a time"},  // too large for a double: infinite
      {"1 Mast hold K nan", "'nan' is not a positive number of seconds"},
      {"1 Mast hold K inf", "'inf' is not a positive number of seconds"},
      {"1 Mast group main nan", "'nan' is not a level from 0 to 1"},
      {"1 Mast group main -inf", "'-inf' is not a level from 0 to 1"},
      {"1 Mast group 4294967296 0.5", "unknown thruster group '4294967296'"},  // wrapped to main
      {"1 - accel nan", "'nan' is not a factor from 0.1 to 100000"},
      {"1 - accel inf", "'inf' is not a factor from 0.1 to 100000"},
      {"1 - accel 1e-300", "'1e-300' is not a factor from 0.1 to 100000"},  // time would stand still
      {"1 - accel 1e300", "'1e300' is not a factor from 0.1 to 100000"},
      // A misspelt name: the nearest known one is suggested.
      {"1 Mast key NUMPAD", "unknown key 'NUMPAD' (did you mean 'NUMPAD7'?)"},
      {"1 Mast hold kk 2", "unknown key 'kk' (did you mean 'K'?)"},
      {"1 Mast group mian 1", "unknown thruster group 'mian' (did you mean 'main'?)"},
      {"1 Mast navmode sideways on",
       "unknown navigation mode 'sideways' (killrot, hlevel, prograde, retrograde, normal, antinormal or holdalt)"},
      {"1 Mast navmode killrot maybe", "'maybe' is neither on nor off"},
      {"1 Mast navmode killrot", "expected '<time> <vessel> navmode <mode> on|off'"},
  };
  for (const Case& c : cases) {
    std::vector<varn::ScriptEvent> events;
    std::string error;
    EXPECT_FALSE(varn::ReadScript(std::string("# header\n") + c.line + "\n", "test.script", events, error)) << c.line;
    EXPECT_EQ(error, std::string("test.script:2: ") + c.message) << c.line;
  }
}

}  // namespace
