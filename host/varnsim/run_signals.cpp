/*
 * Installs, for the life of a RunSignals, handlers that leave no temporary output behind when the
 * run crashes or is stopped. Crash signals run OnCrash on a separate stack, so a stack overflow
 * still has room: it removes the temporary files, prints the vessel, module and callback that were
 * running with the step and time, and exits with kRunFailed. SIGINT and SIGTERM run OnStop, which
 * removes the files, prints a line and raises the signal again with its default action. Messages
 * are built by Line in a fixed buffer and sent with write, without allocating; the destructor
 * restores the previous handlers and stack.
 */
#include "run_signals.h"

#include "command_line.h"
#include "key_names.h"
#include "output_files.h"
#include "world.h"

#include <unistd.h>

#include <cmath>
#include <cstring>

namespace varn {

namespace {

const int kSignals[7] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGINT, SIGTERM};
// kSignals must list the crash signals first: indexes 0 to 4 get OnCrash, 5 and 6 get OnStop.
const int kCrashSignals = 5;  // the first five

// Room for the crash handler even when the crash was a stack overflow.
alignas(16) char handlerStack[64 * 1024];

// A line built in a fixed buffer, without allocating; what does not fit is cut.
class Line {
 public:
  Line& Text(const char* text) {
    while (text && *text && used < sizeof buffer) buffer[used++] = *text++;
    return *this;
  }
  Line& Unsigned(unsigned long long value) {
    char digits[24];
    int count = 0;
    do digits[count++] = static_cast<char>('0' + value % 10);
    while ((value /= 10) != 0);
    while (count > 0 && used < sizeof buffer) buffer[used++] = digits[--count];
    return *this;
  }
  // A time with four decimals, as the host's messages write it.
  Line& Seconds(double value) {
    // The 1e15 bound keeps value * 10000 within unsigned long long.
    if (!std::isfinite(value) || value < 0 || value > 1e15) return Text("?");
    // Rounding to ten-thousandths before splitting lets a carry reach the whole part: 2.99996
    // becomes 30000 and prints as 3.0000.
    const unsigned long long tenThousandths = static_cast<unsigned long long>(std::llround(value * 10000));
    Unsigned(tenThousandths / 10000).Text(".");
    const unsigned long long fraction = tenThousandths % 10000;
    for (unsigned long long unit = 1000; unit > 0; unit /= 10) {
      const char digit[2] = {static_cast<char>('0' + fraction / unit % 10), '\0'};
      Text(digit);
    }
    return *this;
  }
  Line& Key(int code) {
    if (const char* name = KnownKeyName(static_cast<unsigned>(code))) return Text(name);
    const char* hex = "0123456789ABCDEF";
    // A key without a name prints as two hex digits of its low byte, so code 200 prints as 0xC8.
    const char digits[5] = {'0', 'x', hex[(code >> 4) & 0xF], hex[code & 0xF], '\0'};
    return Text(digits);
  }
  void Write() const {
    size_t done = 0;
    while (done < used) {
      const ssize_t n = write(STDERR_FILENO, buffer + done, used - done);
      if (n <= 0) return;
      done += static_cast<size_t>(n);
    }
  }

 private:
  char buffer[1024];
  size_t used = 0;
};

const char* Describe(int signal) {
  switch (signal) {
    case SIGSEGV: return "SIGSEGV, an invalid memory access";
    case SIGBUS: return "SIGBUS, a bus error";
    case SIGFPE: return "SIGFPE, an arithmetic fault";
    case SIGILL: return "SIGILL, an illegal instruction";
    case SIGABRT: return "SIGABRT, an abort";
    default: return "a signal";
  }
}

void OnCrash(int signal) {
  // The files go first: naming the vessel reads memory the crash may have damaged.
  RemoveTemporaryFiles();
  Line line;
  line.Text("varnsim: ");
  if (World::Exists()) {
    const World& world = World::Current();
    const World::CallbackInProgress& callback = world.callback;
    if (callback.vessel) {
      const std::string& module = callback.vessel->moduleName;
      line.Text("vessel '").Text(callback.vessel->name.c_str()).Text("' (module ");
      line.Text(module.empty() ? "none" : module.c_str()).Text(") crashed (").Text(Describe(signal));
      line.Text(") in ").Text(callback.name);
      if (callback.key >= 0) line.Text(" (key ").Key(callback.key).Text(")");
    } else {
      line.Text("the run crashed (").Text(Describe(signal)).Text(") outside any module's callback");
    }
    line.Text(" at step ").Unsigned(world.frame).Text(" (t = ").Seconds(world.simTime).Text(" s)");
  } else {
    line.Text("the run crashed (").Text(Describe(signal)).Text(")");
  }
  line.Text("; nothing was written\n").Write();
  _exit(kRunFailed);
}

void OnStop(int signal) {
  RemoveTemporaryFiles();
  Line().Text(signal == SIGINT ? "varnsim: interrupted\n" : "varnsim: terminated\n").Write();
  ::signal(signal, SIG_DFL);
  raise(signal);
}

}  // namespace

RunSignals::RunSignals() {
  stack_t stack{};
  stack.ss_sp = handlerStack;
  stack.ss_size = sizeof handlerStack;
  sigaltstack(&stack, &previousStack);
  for (int k = 0; k < 7; ++k) {
    struct sigaction action{};
    sigemptyset(&action.sa_mask);
    if (k < kCrashSignals) {
      action.sa_handler = OnCrash;
      // A second crash inside the handler ends the program as the signal would.
      action.sa_flags = SA_ONSTACK | SA_RESETHAND;
    } else {
      action.sa_handler = OnStop;
    }
    sigaction(kSignals[k], &action, &previous[k]);
  }
}

RunSignals::~RunSignals() {
  for (int k = 0; k < 7; ++k) sigaction(kSignals[k], &previous[k], nullptr);
  sigaltstack(&previousStack, nullptr);
}

}  // namespace varn
