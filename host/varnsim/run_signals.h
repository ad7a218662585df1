// What ends a run from outside its own course. While a RunSignals exists:
// - a crash (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) removes the run's temporary output files,
//   prints which vessel, module and callback it happened in (and the key of a key callback) with
//   the step and time, and exits with code 3;
// - SIGINT and SIGTERM remove the temporary output files and end the program as the signal
//   would (a shell sees 130 or 143).
// The handlers only call write, unlink and _exit: what they name was set before, in the World's
// callback in progress, and runs on a stack of its own, so that a stack overflow is reported too.
#pragma once

#include <signal.h>

namespace varn {

class RunSignals {
 public:
  RunSignals();
  ~RunSignals();  // the handlers and the stack there were before
  RunSignals(const RunSignals&) = delete;
  RunSignals& operator=(const RunSignals&) = delete;

 private:
  struct sigaction previous[7];
  stack_t previousStack;
};

}  // namespace varn
