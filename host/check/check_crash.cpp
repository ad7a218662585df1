#include "check_crash.h"

#include "check_trail.h"
#include "key_names.h"
#include "world.h"

#include <signal.h>
#include <unistd.h>

#include <boost/stacktrace.hpp>

#include <string>

namespace varn {

namespace {

int reportFd = -1;
const int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

void Send(const char* kind, const std::string& text) {
  const std::string line = std::string(kind) + "\t" + EscapeLine(text) + "\n";
  for (size_t done = 0; done < line.size();) {
    const ssize_t n = write(reportFd, line.data() + done, line.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

// "clbkConsumeBufferedKey (key K) of vessel 'Subject'", as far as the host knows what is running.
std::string CallbackInProgress() {
  if (!World::Exists()) return "";
  const World::CallbackInProgress& callback = World::Current().callback;
  if (!callback.vessel || !callback.name) return "";
  const char* key = callback.key >= 0 ? KnownKeyName(static_cast<unsigned>(callback.key)) : nullptr;
  std::string text = callback.name;
  if (callback.key >= 0) text += std::string(" (key ") + (key ? key : std::to_string(callback.key).c_str()) + ")";
  return text + " of vessel '" + callback.vessel->name + "'";
}

// The frames from the one that crashed down to the host's call into the module, "#n function
// at file:line"; this handler and the signal's return path are left out, and so is the checker
// below the host.
std::string Backtrace() {
  const boost::stacktrace::stacktrace stack;
  std::string text;
  int number = 0, skip = -1;  // frames still to leave out; -1 until the handler is found
  for (const boost::stacktrace::frame& frame : stack) {
    const std::string name = frame.name();
    if (skip < 0) {
      if (name.find("OnFatalSignal") != std::string::npos) skip = 1;  // then the signal trampoline
      continue;
    }
    if (skip > 0) {
      --skip;
      continue;
    }
    text += "#" + std::to_string(number++) + " " + (name.empty() ? "??" : name);
    const std::string file = frame.source_file();
    if (!file.empty()) text += " at " + file + ":" + std::to_string(frame.source_line());
    text += "\n";
    if (name.compare(0, 13, "varn::World::") == 0) break;
  }
  return skip < 0 ? boost::stacktrace::to_string(stack) : text;
}

void OnFatalSignal(int signal) {
  Send("crash", CallbackInProgress());
  // Symbolizing reads debug information and may itself fail in a broken process: a few
  // seconds at most, and the checker already knows the signal and the callback.
  alarm(5);
  Send("backtrace", Backtrace());
  raise(signal);  // the handler was reset: the process ends by this signal
}

}  // namespace

void ReportCrashesTo(int fd) {
  reportFd = fd;
  // Its own stack, so that a stack overflow is reported too.
  static char alternateStack[1 << 18];
  stack_t stack{};
  stack.ss_sp = alternateStack;
  stack.ss_size = sizeof alternateStack;
  sigaltstack(&stack, nullptr);
  struct sigaction action {};
  action.sa_handler = OnFatalSignal;
  action.sa_flags = SA_RESETHAND | SA_ONSTACK | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  for (int signal : kFatalSignals) sigaction(signal, &action, nullptr);
}

}  // namespace varn
