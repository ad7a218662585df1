// The varnsim command line (its options and their help come from one table in command_line.cpp):
//   varnsim run SCENARIO [--until SECONDS] [--dt SECONDS] [--script FILE] [--save FILE]
//                        [--dump FILE] [--trace FILE] [--workdir DIR] [--host-build N]
//                        [--hud WIDTHxHEIGHT] [--sound] [--modules DIR] [--config DIR]
//                        [--flight-model N] [--report FILE.html] [--trace-every SECONDS] [--quiet]
//   varnsim modules [--modules DIR] [--config DIR]
//   varnsim --help | --version;  varnsim COMMAND --help
#pragma once

#include <string>

namespace varn {

// Exit codes of the program.
const int kBadInput = 1;    // a file, a line or a value; the message names file and line
const int kUsageError = 2;  // the command line itself
const int kRunFailed = 3;   // a module misbehaved during the run

struct CommandLine {
  std::string command;  // "run" or "modules"
  bool help = false;    // --help after the command: print its usage and stop
  std::string scenario;
  double until = 10;
  double dt = 0.02;
  std::string script, save, dump, trace, report, workdir;
  double traceEvery = 0;  // 0: a trace sample after every step
  int hostBuild = 0;      // 0: the host's default
  int flightModel = 1;
  int hudWidth = 1024, hudHeight = 768;
  bool sound = false;
  bool quiet = false;
  std::string modulesDir, configDir;
};

// Parses the arguments after the program's name and the command's (argv[0] is the command);
// false with a message naming the option if they are not a valid use of the command.
bool ParseCommandLine(const std::string& command, int argc, const char* const* argv, CommandLine& cl,
                      std::string& error);

// The usage text of a command, or of the program for an empty command.
std::string Usage(const std::string& command);

// Runs the program: prints results and messages, returns the exit code.
int RunVarnsim(int argc, const char* const* argv);

}  // namespace varn
