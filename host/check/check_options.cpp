/*
 * Turns the arguments of "varnsim check" into CheckOptions and reports the first bad one in error.
 * Bare words are class names, three flags take no value, and every other option takes a value
 * either after "=" or in the next argument. Numeric values are checked to be whole and within
 * range. Test names are checked against the registered tests. The final checks require classes
 * unless --list is given, and reject classes with --list.
 */
#include "check_options.h"

#include "check_tests.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace varn {

namespace {

bool KnownTest(const std::string& name) {
  for (const CheckTest& test : CheckTests())
    if (name == test.name) return true;
  return false;
}

// The text is split on commas with no trimming, so "a, b" looks up a test named " b". Empty text
// yields no names and fails with its own message. Names are appended, so a repeated --only or
// --skip adds to the list.
bool TestNames(const std::string& text, std::vector<std::string>& names, std::string& error) {
  std::istringstream in(text);
  for (std::string name; std::getline(in, name, ',');) {
    if (!KnownTest(name)) {
      error = "no test named '" + name + "' (varnsim check --list shows them)";
      return false;
    }
    names.push_back(name);
  }
  if (names.empty()) error = "a list of test names is empty";
  return !names.empty();
}

// Base 10 only. Empty text, trailing characters, overflow reported through errno and values
// outside low to high are all rejected.
bool WholeNumber(const char* text, long long low, long long high, long long& value) {
  char* end = nullptr;
  errno = 0;
  value = std::strtoll(text, &end, 10);
  return *text && *end == '\0' && errno == 0 && value >= low && value <= high;
}

}  // namespace

bool ParseCheckOptions(int argc, const char* const* argv, CheckOptions& options, std::string& error) {
  // Starts at argv[0], so every element passed in is read as an argument.
  for (int i = 0; i < argc; ++i) {
    std::string option = argv[i];
    // Help ends parsing at once; the arguments after it are neither read nor checked.
    if (option == "--help" || option == "-h") {
      options.help = true;
      return true;
    }
    if (option == "--list") {
      options.list = true;
      continue;
    }
    if (option == "--inline") {
      options.runInline = true;
      continue;
    }
    // Any argument not starting with '-' is a class name. An empty argument also counts as a class
    // name.
    if (option.empty() || option[0] != '-') {
      options.classes.push_back(option);
      continue;
    }
    // The value follows the option, or is joined to it by '='.
    const auto equals = option.find('=');
    std::string joined;
    if (equals != std::string::npos) {
      joined = option.substr(equals + 1);
      option.resize(equals);
    } else if (i + 1 >= argc) {
      error = "option " + option + " needs a value";
      return false;
    }
    // Without "=", the next argument is taken as the value even if it starts with '-'.
    const char* value = equals != std::string::npos ? joined.c_str() : argv[++i];
    long long number = 0;
    if (option == "--level") {
      if (!WholeNumber(value, 1, 10, number)) {
        error = std::string("--level takes a whole number from 1 to 10, not '") + value + "'";
        return false;
      }
      options.level = static_cast<int>(number);
    } else if (option == "--seed") {
      char* end = nullptr;
      errno = 0;
      options.seed = std::strtoull(value, &end, 10);
      // strtoull accepts a leading minus and negates the result, hence the explicit check. The
      // upper bound is the largest signed 64-bit value.
      if (!*value || *end || errno || value[0] == '-' || options.seed > 9223372036854775807ull) {
        error = std::string("--seed takes a whole number from 0 to 9223372036854775807, not '") + value + "'";
        return false;
      }
      options.seedGiven = true;
    } else if (option == "--timeout") {
      char* end = nullptr;
      const double seconds = std::strtod(value, &end);
      // Zero, negative, NaN and infinite timeouts are rejected.
      if (!*value || *end || !std::isfinite(seconds) || seconds <= 0) {
        error = std::string("--timeout takes a number of seconds above 0, not '") + value + "'";
        return false;
      }
      options.timeout = seconds;
    } else if (option == "--tolerance") {
      // LEVEL[,RELATIVE]: one number sets both.
      char* end = nullptr;
      const double level = std::strtod(value, &end);
      // "1e-3" sets both values to 1e-3, while "1e-3,1e-6" gives level 1e-3 and relative 1e-6.
      const double relative = *end == ',' ? std::strtod(end + 1, &end) : level;
      if (!*value || *end || !std::isfinite(level) || !std::isfinite(relative) || level < 0 || relative < 0) {
        error = std::string("--tolerance takes LEVEL[,RELATIVE], numbers of 0 or more, not '") + value + "'";
        return false;
      }
      options.tolerance = Tolerance{level, relative};
    } else if (option == "--replay-dir") {
      options.replayDir = value;
    } else if (option == "--json") {
      options.json = value;
    } else if (option == "--modules") {
      options.modulesDir = value;
    } else if (option == "--config") {
      options.configDir = value;
    } else if (option == "--only" || option == "--skip") {
      if (!TestNames(value, option == "--only" ? options.only : options.skip, error)) return false;
    } else {
      error = "unknown option " + option + " for varnsim check";
      return false;
    }
  }
  // These two checks run only after every argument has been parsed, so their order in the command
  // line does not matter.
  if (options.list && !options.classes.empty()) {
    error = "varnsim check --list takes no classes";
    return false;
  }
  if (!options.list && options.classes.empty()) {
    error = "varnsim check needs a vessel class";
    return false;
  }
  return true;
}

// The defaults listed in the text are not taken from the code in this file.
const char* CheckUsage() {
  return "usage: varnsim check CLASS... [options] | varnsim check --list\n"
         "  Runs the module validator's tests on each vessel class, each test in a child process.\n"
         "options:\n"
         "  --level N                how thorough, 1 to 10 (5)\n"
         "  --seed N                 the seed of every random case (printed when not given)\n"
         "  --json FILE              the report as JSON too\n"
         "  --only NAMES             only these tests (comma-separated)\n"
         "  --skip NAMES             not these tests\n"
         "  --timeout SECONDS        stop a test that takes longer (120)\n"
         "  --modules DIR            where the module libraries are\n"
         "  --config DIR             where the class files are\n"
         "  --replay-dir DIR         where the replays of findings go (beside the JSON, else here)\n"
         "  --tolerance L[,R]        state test: absolute for levels, relative for the rest (1e-3,1e-6)\n"
         "  --inline                 run the tests in this process (for a debugger)\n"
         "  --list                   the tests\n"
         "  --help                   this text\n";
}

}  // namespace varn
