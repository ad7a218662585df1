// The options of `varnsim check`:
//   varnsim check CLASS... [--level N] [--seed N] [--json FILE] [--only NAMES] [--skip NAMES]
//                 [--timeout SECONDS] [--modules DIR] [--config DIR] [--replay-dir DIR]
//                 [--tolerance LEVEL[,RELATIVE]] [--inline]
//   varnsim check --list | --help
// An option's value follows it or is joined to it by '=' (--level=7). NAMES is a comma-separated list of test names. --inline runs every test in the checking
// process itself (for a debugger), instead of one child process per test.
#pragma once

#include "check_tests.h"

#include <cstdint>
#include <string>
#include <vector>

namespace varn {

struct CheckOptions {
  std::vector<std::string> classes;
  bool list = false;
  bool help = false;
  int level = 5;  // 1 (quick) to 10 (thorough)
  std::uint64_t seed = 0;
  bool seedGiven = false;
  std::string json;
  std::vector<std::string> only, skip;
  double timeout = 120;  // seconds a test may take before it is stopped
  std::string modulesDir, configDir;
  std::string replayDir;  // where replays of findings go; empty: beside the JSON, else here
  Tolerance tolerance;
  bool runInline = false;
};

// Parses the arguments after "check"; false with a message if they are not a valid command.
bool ParseCheckOptions(int argc, const char* const* argv, CheckOptions& options, std::string& error);

// The usage text: its first line is the synopsis, the rest lists the options.
const char* CheckUsage();

}  // namespace varn
