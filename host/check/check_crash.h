// A crash in a check test's child process, told to the checker before the process dies: the
// callback the host was in (where it knew one) and the stack, symbolized from the debug
// information of the program and the module libraries.
#pragma once

namespace varn {

// From now on a fatal signal in this process writes the lines "crash\t<callback>" and
// "backtrace\t<frames, escaped>" to fd, then ends the process by the same signal. (What the
// sanitizers catch before any signal they report themselves, on stderr.)
void ReportCrashesTo(int fd);

}  // namespace varn
