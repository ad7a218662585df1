// Which paths a run may write: no output on the path of another output or of a file the run
// reads, since writing it would lose one of the two. Checked with the command line, before
// anything is read or run.
#pragma once

#include "command_line.h"

#include <string>

namespace varn {

// False with a message naming both options if two outputs of cl (save, dump, trace, report) are
// one file, or if an output is the scenario or the script. Paths name one file when they lead to
// the same file on disk (through links or "..") or, for files not made yet, to the same place.
// Devices and pipes (/dev/null, /dev/stdout) may take several outputs.
bool CheckOutputPaths(const CommandLine& cl, std::string& error);

}  // namespace varn
