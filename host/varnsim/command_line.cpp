/*
 * Turns the arguments of varnsim run or varnsim modules into a CommandLine, driven by one table,
 * kOptions, that also writes the usage text. ParseCommandLine walks the arguments in order: --help
 * stops at once, a bare word becomes the scenario, and every other argument is looked up in the
 * table. An option's value comes joined by '=' or from the next argument, and goes to the option's
 * reader, which stores it or names what was expected. After the loop come the rules that tie
 * several options together, and for run the path check of CheckOutputPaths.
 */
#include "command_line.h"

#include "nearest_name.h"
#include "output_paths.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace varn {

namespace {

// A finite number written whole; nan, inf and numbers that overflow are not.
bool Number(const char* text, double& value) {
  char* end = nullptr;
  // errno is cleared so that an ERANGE left by an earlier call cannot refuse this number.
  errno = 0;
  value = std::strtod(text, &end);
  // *text refuses the empty string, where strtod parses nothing, and *end == '\0' refuses trailing
  // text such as "1.5s".
  return *text && *end == '\0' && std::isfinite(value) && errno != ERANGE;
}

// A whole number written whole, within [low, high].
bool Integer(const char* text, long low, long high, int& value) {
  char* end = nullptr;
  errno = 0;
  const long parsed = std::strtol(text, &end, 10);
  // The range is checked on the long before narrowing, so the cast to int keeps the value whenever
  // [low, high] lies within int, as it does for every caller here.
  if (!*text || *end != '\0' || errno == ERANGE || parsed < low || parsed > high) return false;
  value = static_cast<int>(parsed);
  return true;
}

// A path: an empty one would read as "not given" and the output would silently not be written.
const char* Path(std::string& into, const char* value) {
  into = value;
  return into.empty() ? "a path (it is empty)" : nullptr;
}

// The --hud message spells out this limit as 16384, so the two change together.
const int kMaxHudSide = 16384;

// One option: its name, the placeholder of its value (null for a flag), its help, whether
// `varnsim modules` takes it too, and how its value is read. A reader returns what the value
// should have been, or null if it is good.
struct Option {
  const char* name;
  const char* value;
  const char* help;
  bool forModules;
  // Gets a null value for a flag; the string it returns is placed after "is not" in
  // ParseCommandLine's message.
  const char* (*read)(CommandLine& cl, const char* value);
};

// The order here is the order of the usage text, and only the entries with forModules set are
// accepted by varnsim modules; the defaults in parentheses are help text only.
const Option kOptions[] = {
    {"--until", "SECONDS", "simulated seconds to run (10)", false,
     [](CommandLine& cl, const char* v) -> const char* {
       return Number(v, cl.until) && cl.until >= 0 ? nullptr : "a finite number of seconds, 0 or more";
     }},
    {"--dt", "SECONDS", "the step length (0.02)", false,
     [](CommandLine& cl, const char* v) -> const char* {
       return Number(v, cl.dt) && cl.dt > 0 ? nullptr : "a positive number of seconds";
     }},
    {"--script", "FILE", "timed input: keys, holds, focus, thruster groups, time acceleration", false,
     [](CommandLine& cl, const char* v) { return Path(cl.script, v); }},
    {"--save", "FILE", "the scenario as the host writes it at the end", false,
     [](CommandLine& cl, const char* v) { return Path(cl.save, v); }},
    {"--dump", "FILE", "JSON of every vessel's record at the end", false,
     [](CommandLine& cl, const char* v) { return Path(cl.dump, v); }},
    {"--trace", "FILE", "CSV rows time,vessel,field,value for every field that changed", false,
     [](CommandLine& cl, const char* v) { return Path(cl.trace, v); }},
    {"--trace-every", "SECONDS", "the trace's sampling interval (0: every step)", false,
     [](CommandLine& cl, const char* v) -> const char* {
       return Number(v, cl.traceEvery) && cl.traceEvery >= 0 ? nullptr : "a finite number of seconds, 0 or more";
     }},
    {"--report", "FILE.html", "a page with the run's summary and plots, for any browser", false,
     [](CommandLine& cl, const char* v) { return Path(cl.report, v); }},
    {"--workdir", "DIR", "the run's folder, where modules write their files (.)", false,
     [](CommandLine& cl, const char* v) { return Path(cl.workdir, v); }},
    {"--host-build", "N", "the build number the host reports (160903)", false,
     [](CommandLine& cl, const char* v) -> const char* {
       return Integer(v, 1, INT_MAX, cl.hostBuild) ? nullptr : "a build number from 1 to 2147483647";
     }},
    {"--hud", "WIDTHxHEIGHT", "the HUD size (1024x768)", false,
     [](CommandLine& cl, const char* v) -> const char* {
       // Splits at the first 'x': "800x600" gives width "800" and height "600"; "800x" fails
       // because Integer refuses the empty rest, "x600" because the width is empty, and a second
       // 'x' lands in the height text and is refused there.
       const char* x = std::strchr(v, 'x');
       const std::string width = x ? std::string(v, x) : std::string();
       return x && Integer(width.c_str(), 1, kMaxHudSide, cl.hudWidth) && Integer(x + 1, 1, kMaxHudSide, cl.hudHeight)
                  ? nullptr
                  : "WIDTHxHEIGHT, each from 1 to 16384";
     }},
    {"--flight-model", "N", "0 easy, 1 realistic (1)", false,
     [](CommandLine& cl, const char* v) -> const char* {
       return Integer(v, 0, 1, cl.flightModel) ? nullptr : "0 or 1";
     }},
    {"--sound", nullptr, "load the sound engine stand-in before the scenario starts", false,
     [](CommandLine& cl, const char*) -> const char* { return cl.sound = true, nullptr; }},
    {"--quiet", nullptr, "print nothing but errors", false,
     [](CommandLine& cl, const char*) -> const char* { return cl.quiet = true, nullptr; }},
    {"--modules", "DIR", "where the module libraries are (the build's modules/)", true,
     [](CommandLine& cl, const char* v) { return Path(cl.modulesDir, v); }},
    {"--config", "DIR", "where the class files are (the repository's config/)", true,
     [](CommandLine& cl, const char* v) { return Path(cl.configDir, v); }},
};

const Option* FindOption(const std::string& name) {
  for (const Option& option : kOptions)
    if (name == option.name) return &option;
  return nullptr;
}

}  // namespace

// Any command other than "run" gets the modules text, listing only the options marked forModules.
std::string Usage(const std::string& command) {
  const bool run = command == "run";
  std::string text = run ? "usage: varnsim run SCENARIO [options]\n  Runs a scenario and writes what was asked for.\n"
                         : "usage: varnsim modules [options]\n  Lists the module libraries found, with their "
                           "classes, versions and dates.\n";
  text += "options:\n";
  for (const Option& option : kOptions) {
    if (!run && !option.forModules) continue;
    const std::string left = std::string(option.name) + (option.value ? std::string(" ") + option.value : "");
    char line[160];
    // snprintf cuts a line at 159 characters rather than overrun the buffer; names are padded to
    // 24 columns.
    std::snprintf(line, sizeof line, "  %-24s %s\n", left.c_str(), option.help);
    text += line;
  }
  // Not in the table, because ParseCommandLine handles --help and -h before any lookup.
  text += "  --help                   this text\n";
  return text;
}

bool ParseCommandLine(const std::string& command, int argc, const char* const* argv, CommandLine& cl,
                      std::string& error) {
  cl.command = command;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    // Returns at once, so the arguments after it are never checked; those before it have already
    // passed.
    if (argument == "--help" || argument == "-h") {
      cl.help = true;
      return true;
    }
    // Only run takes a word, and only one; an empty argument counts as a word, and for run it
    // leaves the scenario empty, refused after the loop.
    if (argument.empty() || argument[0] != '-') {
      if (command != "run" || !cl.scenario.empty()) {
        error = "unexpected argument '" + argument + "'";
        return false;
      }
      cl.scenario = argument;
      continue;
    }
    // An option's value follows it, or is joined to it by '='.
    const auto equals = argument.find('=');
    std::string joined;
    const bool hasJoined = equals != std::string::npos;
    // Splits at the first '=', so "--save=a=b" is --save with the value "a=b", and "--sound="
    // still counts as joined and is refused as a flag with a value.
    if (hasJoined) joined = argument.substr(equals + 1), argument.resize(equals);
    const Option* option = FindOption(argument);
    if (!option) {
      std::vector<std::string> names;
      for (const Option& known : kOptions)
        if (known.forModules || command == "run") names.push_back(known.name);
      const std::string nearest = NearestName(argument, names);
      error = "unknown option " + argument + (nearest.empty() ? "" : " (did you mean " + nearest + "?)");
      return false;
    }
    if (!option->forModules && command != "run") {
      error = "option " + argument + " does not apply to varnsim " + command;
      return false;
    }
    const char* value = nullptr;
    if (option->value) {
      // The next argument is taken as it is, even when it starts with '-': "--workdir -x" names
      // the folder "-x".
      if (!hasJoined && i + 1 >= argc) {
        error = "option " + argument + " needs a value";
        return false;
      }
      value = hasJoined ? joined.c_str() : argv[++i];
    } else if (hasJoined) {
      error = "option " + argument + " takes no value";
      return false;
    }
    // value is null only for flags, whose readers always return null, so the message never joins a
    // null value.
    if (const char* expected = option->read(cl, value)) {
      error = "option " + argument + ": '" + value + "' is not " + expected;
      return false;
    }
  }
  if (command == "run" && cl.scenario.empty()) {
    error = "varnsim run needs a scenario file";
    return false;
  }
  // Each step must move the time on, up to the end of the run.
  if (command == "run" && !(cl.until + cl.dt > cl.until)) {
    char message[160];
    std::snprintf(message, sizeof message, "option --dt: %g s is too small to advance the time to %g s", cl.dt,
                  cl.until);
    error = message;
    return false;
  }
  // A trace samples at most once a step: a shorter interval asks for samples that cannot be had.
  if (command == "run" && cl.traceEvery > 0 && cl.traceEvery < cl.dt) {
    char message[160];
    std::snprintf(message, sizeof message,
                  "option --trace-every: %g s is shorter than the step (%g s); 0 samples after every step",
                  cl.traceEvery, cl.dt);
    error = message;
    return false;
  }
  // modules has no output options, so only run's paths are checked.
  return command != "run" || CheckOutputPaths(cl, error);
}

}  // namespace varn
