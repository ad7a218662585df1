/*
 * Runs the `check` command: parses the options, makes sure every named class is checkable, then
 * runs each selected test against each class, prints one report line per result, tallies them and
 * can write a JSON report. Each test normally runs in a forked child (RunChild) that sends
 * tab-separated, escaped records over a pipe. The parent (Collect) reads these as they arrive,
 * rebuilds the replay trail, enforces the timeout and reports a child that sent no verdict as
 * crashed. Failures, crashes and timeouts get a repeat command and replay files. A library test
 * that neither passes nor warns skips the class's remaining tests.
 */
#include "check.h"

#include "check_crash.h"
#include "check_options.h"
#include "check_replay.h"
#include "check_tests.h"
#include "class_file.h"
#include "json_writer.h"

#include <fcntl.h>
#include <ftw.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

namespace varn {

namespace {

// Process exit codes: 1 for an unusable class, replay folder or JSON file; 2 for invalid
// arguments; 3 when any test failed, crashed or timed out; 0 otherwise.
const int kBadInput = 1, kUsage = 2, kFailed = 3;

// The order matters: RunCheck indexes counts[] by these values (0 Passed through 5 Timeout) for
// its summary line and its exit code.
enum class Status { Passed, Failed, Skipped, Warning, Crashed, Timeout };

const char* StatusName(Status status) {
  switch (status) {
    case Status::Passed: return "PASSED";
    case Status::Failed: return "FAILED";
    case Status::Skipped: return "SKIPPED";
    case Status::Warning: return "WARNING";
    case Status::Crashed: return "CRASHED";
    case Status::Timeout: return "TIMEOUT";
  }
  return "?";
}

// One report line and one JSON entry. command is set only for Failed, Crashed and Timeout results,
// and both PrintResult and ResultsJson use its being non-empty to decide whether to show the
// finding.
struct Result {
  std::string className, test;
  Status status = Status::Passed;
  double seconds = 0;
  std::string message;
  std::string command;  // repeats the test, for what went wrong
  Finding finding;      // for what went wrong
  std::string backtrace;
  // The replay's files and the run that shows the finding again.
  std::string replayScenario, replayScript, replaySaved, replayCommand;
};

// readlink does not add a terminator, hence the byte kept free and the explicit '\0'. If the link
// cannot be read, the bare name "varnsim" is used.
std::string ExecutablePath() {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "varnsim";
  path[n] = '\0';
  return path;
}

bool IsFolder(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsFile(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// realpath resolves symlinks and relative parts; if it fails, for instance on a path that does not
// exist, the path is returned as given.
std::string Absolute(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) ? resolved : path;
}

// The build's modules folder beside the program and the repository's class files, as for runs.
void FindDefaultFolders(CheckOptions& options) {
  // A modules folder next to the executable wins over the compiled-in default. The default config
  // folder is used only if it exists; otherwise the relative "config" is used.
  if (options.modulesDir.empty()) {
    const std::string program = ExecutablePath();
    const std::string beside = program.substr(0, program.rfind('/')) + "/modules";
    options.modulesDir = IsFolder(beside) ? beside : VARN_DEFAULT_MODULES_DIR;
  }
  if (options.configDir.empty())
    options.configDir = IsFolder(VARN_DEFAULT_CONFIG_DIR) ? VARN_DEFAULT_CONFIG_DIR : "config";
  // Both paths are made absolute because the child changes into a temporary folder, where relative
  // paths would no longer resolve, and because they go into the repeat and replay commands.
  options.modulesDir = Absolute(options.modulesDir);
  options.configDir = Absolute(options.configDir);
}

// Builds a command that reruns just this test with the same level, seed and folders. For example,
// level 5 and seed 42 give "... check CLASS --only NAME --level 5 --seed 42 --modules ... --config
// ...".
std::string Command(const CheckOptions& options, const std::string& className, const std::string& test) {
  std::string command = ShellWord(ExecutablePath()) + " check " + ShellWord(className) + " --only " + test + " --level " +
                        std::to_string(options.level) + " --seed " + std::to_string(options.seed) + " --modules " +
                        ShellWord(options.modulesDir) + " --config " + ShellWord(options.configDir);
  return command;
}

// Any value outside the four verdicts, such as a garbled number from the child, counts as Failed.
Status FromVerdict(Verdict verdict) {
  switch (verdict) {
    case Verdict::Passed: return Status::Passed;
    case Verdict::Failed: return Status::Failed;
    case Verdict::Skipped: return Status::Skipped;
    case Verdict::Warning: return Status::Warning;
  }
  return Status::Failed;
}

// The class file's errors are ignored here. RunCheck has already passed every class through
// CheckableClass, so this only fetches the module name.
std::string ModuleOf(const CheckOptions& options, const std::string& className) {
  ClassInfo info;
  std::string error;
  bool missing = false;
  ReadClassFile(ClassFilePath(options.configDir, className), info, error, missing);
  return info.moduleName;
}

CheckContext ContextFor(const CheckOptions& options, const std::string& className) {
  CheckContext context;
  context.className = className;
  context.moduleName = ModuleOf(options, className);
  context.modulesDir = options.modulesDir;
  context.configDir = options.configDir;
  context.level = options.level;
  context.seed = options.seed;
  context.tolerance = options.tolerance;
  return context;
}

// This is the nftw callback. std::remove deletes files and empty folders alike; FTW_DEPTH visits a
// folder's contents before the folder itself, and FTW_PHYS keeps symlinks from being followed. A
// non-zero return stops the walk.
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return std::remove(path); }

// A fresh folder for a test's files that modules write by relative name.
std::string MakeWorkFolder() {
  // mkdtemp fills in the XXXXXX in this writable array and creates the folder. An empty return
  // means it failed, which makes RunChild exit with status 1.
  char folder[] = "/tmp/varnsim-check-XXXXXX";
  return mkdtemp(folder) ? folder : "";
}

void RemoveFolder(const std::string& folder) {
  if (!folder.empty()) nftw(folder.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

// write may send less than asked, so this loops until all is sent, giving up on the first error or
// zero-length write.
void WriteAll(int fd, const std::string& text) {
  for (size_t done = 0; done < text.size();) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

// In the child: runs the test, telling the parent its trail as it goes and then the outcome.
[[noreturn]] void RunChild(const CheckTest& test, CheckContext context, const std::string& folder, int fd) {
  // The report is the parent's; what modules print goes nowhere, what the host and the
  // sanitizers say goes to a file the parent reads if the test crashes.
  const int null = open("/dev/null", O_WRONLY);
  // stdout goes to /dev/null so that module prints cannot mix with the parent's report. If
  // /dev/null cannot be opened, stdout is left as it is.
  if (null >= 0) dup2(null, STDOUT_FILENO);
  // The child works inside the folder so that files written by relative name land there and are
  // removed with it. Without the folder, the child exits with 1 before sending a verdict, and the
  // parent reports "ended with exit status 1 and no result".
  if (folder.empty() || chdir(folder.c_str()) != 0) _exit(kBadInput);
  const int log = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (log >= 0) dup2(log, STDERR_FILENO);
  // The crash reporting is handed the same pipe before the test starts, so it covers the whole
  // run.
  ReportCrashesTo(fd);
  // Every record is one line: its kind, a tab, then the text escaped by EscapeLine, so that
  // Collect can split the stream at newlines.
  auto send = [fd](const char* kind, const std::string& text) {
    WriteAll(fd, std::string(kind) + "\t" + EscapeLine(text) + "\n");
  };
  Trail trail;
  trail.send = send;
  context.trail = &trail;
  const Outcome outcome = test.run(context);
  const Finding& finding = outcome.finding;
  // A replay that the test returned itself is resent as trail records after whatever the trail
  // streamed during the run, so the trail the parent rebuilds ends with this replay.
  if (!finding.replay.Empty()) {
    trail.Begin(finding.replay.scenario, finding.replay.dt);
    for (const std::string& line : finding.replay.script) trail.Event(line);
    trail.Until(finding.replay.until);
    send("saved", finding.replay.saved);
  }
  send("callback", finding.callback);
  send("expected", finding.expected);
  send("observed", finding.observed);
  send("message", outcome.message);
  // The verdict goes last, as the enum's integer. Its arrival is what tells the parent that the
  // test finished and did not crash.
  send("verdict", std::to_string(static_cast<int>(outcome.verdict)));
  // _exit skips static destructors, atexit handlers and stdio flushing, which belong to the
  // parent's copy of the process state.
  _exit(0);
}

// The line of a sanitizer's or the runtime's stderr that sums up why a process ended: the
// sanitizers' summary, an undefined behaviour found (with its file and line) or an uncaught
// exception.
std::string Summary(const std::string& stderrFile) {
  // The last matching line wins, so a final sanitizer summary overrides earlier runtime errors; an
  // unreadable file gives an empty string. "SUMMARY: " is the sanitizers' prefix, and "terminate
  // called" is the C++ runtime's message for an uncaught exception.
  std::ifstream in(stderrFile);
  std::string summary;
  for (std::string line; std::getline(in, line);)
    if (line.compare(0, 9, "SUMMARY: ") == 0 || line.find(": runtime error: ") != std::string::npos ||
        line.find("terminate called") != std::string::npos)
      summary = line;
  return summary;
}

// In the parent: what the child said, how it ended.
void Collect(pid_t child, int fd, double timeout, const std::string& folder, Result& result) {
  Trail trail;
  std::string pending, verdict, crashedIn;
  bool crashed = false;
  // take parses each complete line in pending and routes trail records to trail.Apply and the rest
  // into the result. A partial last line is kept for the next read unless all is set, when it is
  // dropped. For example, "verdict\t0\nmess" gives verdict "0" and keeps "mess".
  auto take = [&](bool all) {
    size_t start = 0;
    for (size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1) {
      const std::string line = pending.substr(start, end - start);
      const auto tab = line.find('\t');
      const std::string kind = line.substr(0, tab);
      // A line without a tab is all kind, with empty text.
      const std::string text = tab == std::string::npos ? "" : UnescapeLine(line.substr(tab + 1));
      if (trail.Apply(kind, text)) continue;
      if (kind == "verdict") verdict = text;
      else if (kind == "message") result.message = text;
      else if (kind == "callback") result.finding.callback = text;
      else if (kind == "expected") result.finding.expected = text;
      else if (kind == "observed") result.finding.observed = text;
      else if (kind == "saved") trail.Saved(text);
      else if (kind == "crash") crashed = true, crashedIn = text;
      else if (kind == "backtrace") result.backtrace = text;
    }
    pending.erase(0, all ? pending.size() : start);
  };
  const auto start = std::chrono::steady_clock::now();
  int status = 0;
  bool ended = false, timedOut = false;
  char buffer[65536];
  // poll waits at most 50 ms, so the child's end and the timeout are checked at least that often
  // even while nothing is sent.
  while (!ended) {
    pollfd wait{fd, POLLIN, 0};
    if (poll(&wait, 1, 50) > 0) {
      // A read of 0 (end of file) or an error adds nothing; the loop still ends through waitpid.
      const ssize_t n = read(fd, buffer, sizeof buffer);
      if (n > 0) pending.append(buffer, static_cast<size_t>(n));
      take(false);
    }
    // With WNOHANG, waitpid reaps the child if it has ended and returns at once otherwise.
    if (waitpid(child, &status, WNOHANG) == child) {
      ended = true;
    } else if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > timeout) {
      // SIGKILL cannot be caught; the blocking waitpid that follows reaps the child.
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      ended = timedOut = true;
    }
  }
  // Records still in the pipe when the child ended are drained. read returns 0 once no process
  // holds the write end, which the parent closed before calling Collect.
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) pending.append(buffer, static_cast<size_t>(n));
  take(true);

  // The replay is rebuilt from whatever trail records arrived, so a crash or timeout can still
  // have a replay up to the point it reached.
  result.finding.replay = trail.Now();
  const std::string during = trail.PhaseText().empty() ? "" : " during: " + trail.PhaseText();
  // A timeout takes precedence over a verdict; otherwise any verdict received means the child
  // finished its test.
  if (timedOut) {
    result.status = Status::Timeout;
    char text[96];
    std::snprintf(text, sizeof text, "stopped after %.0f s", timeout);
    result.message = text + during;
  } else if (!verdict.empty()) {
    result.status = FromVerdict(static_cast<Verdict>(std::atoi(verdict.c_str())));
  } else {
    // No verdict arrived, so the child died or left early. A segmentation fault gives "signal SEGV
    // (Segmentation fault)", and _exit(1) gives "ended with exit status 1 and no result"; "in
    // <where>" and the phase are added when they are known.
    result.status = Status::Crashed;
    const int signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    result.message = signal ? std::string("signal ") + sigabbrev_np(signal) + " (" + strsignal(signal) + ")"
                            : "ended with exit status " + std::to_string(WEXITSTATUS(status)) + " and no result";
    if (crashed && !crashedIn.empty()) result.message += " in " + crashedIn;
    result.finding.callback = crashedIn;
    result.message += during;
    // The sanitizer summary is read from the work folder's stderr.txt here, before RunTest removes
    // the folder.
    const std::string summary = Summary(folder + "/stderr.txt");
    if (!summary.empty()) result.message += "; " + summary;
  }
}


// The replay of a finding, in the replay folder as <class>-<test>-seed<N>.*.
void WriteReplayOf(const CheckOptions& options, Result& result) {
  const Replay& replay = result.finding.replay;
  if (replay.Empty() || replay.dt <= 0) return;  // a run's step length is above 0
  // For example, class "A/B", test "keys" and seed 7 give "A_B-keys-seed7". Slashes, backslashes
  // and spaces become '_' so the base stays a single file name inside the replay folder.
  std::string base = result.className + "-" + result.test + "-seed" + std::to_string(options.seed);
  for (char& c : base)
    if (c == '/' || c == '\\' || c == ' ') c = '_';
  ReplayFiles files;
  std::string error;
  if (!WriteReplay(replay, options.replayDir, base, ExecutablePath(), options.modulesDir, options.configDir, files,
                   error)) {
    // A write failure is printed but does not change the test's status; the result is then left
    // without replay paths or a replay command.
    std::fprintf(stderr, "varnsim: %s\n", error.c_str());
    return;
  }
  result.replayScenario = files.scenario;
  result.replayScript = files.script;
  result.replaySaved = files.saved;
  result.replayCommand = files.command;
}

Result RunTest(const CheckOptions& options, const std::string& className, const CheckTest& test) {
  Result result;
  result.className = className;
  result.test = test.name;
  const auto start = std::chrono::steady_clock::now();
  CheckContext context = ContextFor(options, className);
  // Tests that start above the chosen level are skipped without running; the elapsed time still
  // covers the context set-up.
  if (options.level < test.startLevel) {
    result.status = Status::Skipped;
    result.message = "starts at level " + std::to_string(test.startLevel);
  } else if (options.runInline) {
    Trail trail;
    trail.send = [](const char* kind, const std::string& text) {
      if (std::strcmp(kind, "phase") == 0) std::fprintf(stderr, "  %s\n", text.c_str());
    };
    context.trail = &trail;
    const Outcome outcome = test.run(context);
    result.status = FromVerdict(outcome.verdict);
    result.message = outcome.message;
    result.finding = outcome.finding;
    // A test that gave no replay of its own gets what the trail recorded.
    if (result.finding.replay.Empty()) result.finding.replay = trail.Now();
  } else {
    int pipeEnds[2];
    // The folder is made before forking so that both processes share its name: the child works in
    // it, and the parent reads its stderr.txt and removes it.
    const std::string folder = MakeWorkFolder();
    // Flushing before fork keeps buffered output from being written twice, once by each process.
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t child = -1;
    // fork is tried only if the pipe was made; a failed pipe leaves child at -1, and the failure
    // is reported as a crash with errno's text.
    if (pipe(pipeEnds) == 0) child = fork();
    if (child == 0) {
      close(pipeEnds[0]);
      RunChild(test, context, folder, pipeEnds[1]);
    }
    if (child < 0) {
      result.status = Status::Crashed;
      result.message = std::string("cannot start a child process: ") + std::strerror(errno);
    } else {
      // The parent closes its copy of the write end so that reading the pipe can reach end of file
      // once the child has gone.
      close(pipeEnds[1]);
      Collect(child, pipeEnds[0], options.timeout, folder, result);
      close(pipeEnds[0]);
    }
    RemoveFolder(folder);
  }
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Expectations turn a failure or warning into a pass for a listed module and test, keeping the
  // reason in the message. Entries whose values field is set are not matched here.
  if (result.status == Status::Failed || result.status == Status::Warning) {
    for (const Expectation& expected : Expectations()) {
      if (context.moduleName == expected.module && result.test == expected.test && !expected.values) {
        result.status = Status::Passed;
        result.message = "as expected (" + std::string(expected.reason) + "): " + result.message;
      }
    }
  }
  // Only failures, crashes and timeouts get a repeat command and replay files; warnings do not,
  // and neither do failures turned into passes above.
  if (result.status == Status::Failed || result.status == Status::Crashed || result.status == Status::Timeout) {
    result.command = Command(options, className, test.name);
    WriteReplayOf(options, result);
  }
  return result;
}

Result Skipped(const std::string& className, const CheckTest& test, const std::string& why) {
  Result result;
  result.className = className;
  result.test = test.name;
  result.status = Status::Skipped;
  result.message = why;
  return result;
}

// A finding's lines: the test's line, then what was expected and observed, the callback, the
// backtrace, the command that repeats the test and the run that replays the finding.
void PrintResult(const Result& r) {
  // The columns have fixed widths: class 24, test 12, status 8. Observed and callback are shown
  // only for results with a repeat command, while expected is shown for any result that has one.
  std::printf("%-24s %-12s %-8s %7.2f s  %s\n", r.className.c_str(), r.test.c_str(), StatusName(r.status), r.seconds,
              r.message.c_str());
  const char* indent = "                           ";
  if (!r.finding.expected.empty()) std::printf("%sexpected: %s\n", indent, r.finding.expected.c_str());
  if (!r.command.empty()) {
    if (!r.finding.observed.empty()) std::printf("%sobserved: %s\n", indent, r.finding.observed.c_str());
    if (!r.finding.callback.empty()) std::printf("%scallback: %s\n", indent, r.finding.callback.c_str());
  }
  if (!r.backtrace.empty()) {
    std::printf("%sbacktrace:\n", indent);
    std::istringstream frames(r.backtrace);
    for (std::string frame; std::getline(frames, frame);) std::printf("%s  %s\n", indent, frame.c_str());
  }
  if (!r.command.empty()) std::printf("%srepeat: %s\n", indent, r.command.c_str());
  if (!r.replayCommand.empty()) {
    std::printf("%sreplay: %s\n", indent, r.replayCommand.c_str());
    if (!r.replaySaved.empty())
      std::printf("%ssaved:  %s (what the vessel saved there)\n", indent, r.replaySaved.c_str());
  }
  std::fflush(stdout);
}

// A test runs if --only is empty or names it, and --skip does not. Skip wins over only, so "--only
// a,b --skip b" runs only a.
bool Selected(const CheckOptions& options, const std::string& name) {
  auto in = [&name](const std::vector<std::string>& list) {
    for (const auto& entry : list)
      if (entry == name) return true;
    return false;
  };
  return (options.only.empty() || in(options.only)) && !in(options.skip);
}

// A class that can be checked: its class file reads (its warnings are printed, once) and names a
// module library that is there. Without a module there is nothing to check: a misspelt Module key
// would otherwise pass as a passive class.
bool CheckableClass(const CheckOptions& options, const std::string& className, std::string& error) {
  // missing distinguishes a class file that is not there from one that does not read; only the
  // first gets the "unknown vessel class" wording.
  ClassInfo info;
  bool missing = false;
  const std::string path = ClassFilePath(options.configDir, className);
  if (!ReadClassFile(path, info, error, missing)) {
    if (missing) error = "unknown vessel class '" + className + "' (" + error + ")";
    return false;
  }
  for (const std::string& warning : info.warnings) std::fprintf(stderr, "varnsim: warning: %s\n", warning.c_str());
  if (info.moduleName.empty()) {
    error = path + ": class '" + className + "' names no module library (no Module line), so there is nothing to check";
    return false;
  }
  // The library is looked for as <modules folder>/<Module>.so.
  const std::string library = options.modulesDir + "/" + info.moduleName + ".so";
  if (!IsFile(library)) {
    error = path + ": class '" + className + "': no module library " + library;
    return false;
  }
  return true;
}

void StringOrNull(JsonWriter& json, const char* key, const std::string& value) {
  json.Key(key);
  // An empty string is written as JSON null.
  if (value.empty()) json.Null();
  else json.String(value);
}

// The seed is repeated in every result so that each entry can be rerun on its own. finding is null
// for results without a repeat command, and replay is null when no replay files were written.
std::string ResultsJson(const CheckOptions& options, const std::vector<Result>& results) {
  JsonWriter json;
  json.BeginObject().Key("level").Int(options.level).Key("seed").Int(static_cast<long long>(options.seed));
  json.Key("results").BeginArray();
  for (const Result& r : results) {
    json.BeginObject().Key("class").String(r.className).Key("test").String(r.test);
    json.Key("seed").Int(static_cast<long long>(options.seed));
    json.Key("status").String(StatusName(r.status)).Key("seconds").Number(r.seconds);
    json.Key("message").String(r.message);
    StringOrNull(json, "command", r.command);
    const bool found = !r.command.empty();
    json.Key("finding");
    if (!found) {
      json.Null();
    } else {
      json.BeginObject();
      StringOrNull(json, "callback", r.finding.callback);
      json.Key("keys").BeginArray();
      for (const std::string& key : KeySequence(r.finding.replay)) json.String(key);
      json.EndArray();
      StringOrNull(json, "expected", r.finding.expected);
      StringOrNull(json, "observed", r.finding.observed);
      StringOrNull(json, "backtrace", r.backtrace);
      json.Key("replay");
      if (r.replayCommand.empty()) {
        json.Null();
      } else {
        json.BeginObject().Key("scenario").String(r.replayScenario).Key("script").String(r.replayScript);
        StringOrNull(json, "saved", r.replaySaved);
        json.Key("until").Number(r.finding.replay.until).Key("command").String(r.replayCommand).EndObject();
      }
      json.EndObject();
    }
    json.EndObject();
  }
  json.EndArray().EndObject();
  return json.Text() + "\n";
}

bool WriteFileWhole(const std::string& path, const std::string& text) {
  // The text goes to "<path>.tmp", which is then renamed over the path, so a reader of the path
  // sees either the old file or the whole new one.
  const std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out || !(out << text) || !out.flush()) return false;
  }
  return std::rename(temporary.c_str(), path.c_str()) == 0;
}

int List() {
  std::printf("%-12s %-6s %s\n", "test", "level", "what it checks");
  for (const CheckTest& test : CheckTests()) std::printf("%-12s %-6d %s\n", test.name, test.startLevel, test.what);
  return 0;
}

}  // namespace

int RunCheck(int argc, const char* const* argv) {
  CheckOptions options;
  std::string error;
  if (!ParseCheckOptions(argc, argv, options, error)) {
    // After the parse error, only the usage synopsis (the first line) is printed.
    const std::string usage = CheckUsage();
    std::fprintf(stderr, "varnsim: %s\n%s  (varnsim check --help lists the options)\n", error.c_str(),
                 usage.substr(0, usage.find('\n') + 1).c_str());
    return kUsage;
  }
  // --help takes precedence over --list, and both return before any folder or class is looked at.
  if (options.help) {
    std::fputs(CheckUsage(), stdout);
    return 0;
  }
  if (options.list) return List();
  FindDefaultFolders(options);
  // Every class is checked before any test runs. The first bad one stops the command with exit
  // code 1, and if --json was given, the JSON file gets the error and an empty results list.
  for (const std::string& className : options.classes) {
    if (!CheckableClass(options, className, error)) {
      std::fprintf(stderr, "varnsim: %s\n", error.c_str());
      if (!options.json.empty()) {
        JsonWriter json;
        json.BeginObject().Key("error").String(error).Key("results").BeginArray().EndArray().EndObject();
        WriteFileWhole(options.json, json.Text() + "\n");
      }
      return kBadInput;
    }
  }
  // Without --replay-dir, replays go beside the JSON file: "out/r.json" gives "out", "/r.json"
  // gives "/", and a name without a slash (or no --json) gives ".".
  if (options.replayDir.empty()) {
    const auto slash = options.json.rfind('/');
    options.replayDir = slash == std::string::npos ? "." : slash == 0 ? "/" : options.json.substr(0, slash);
  }
  // Only the last level of the folder is made; mkdir fails if its parent does not exist.
  if (!IsFolder(options.replayDir) && mkdir(options.replayDir.c_str(), 0755) != 0) {
    std::fprintf(stderr, "varnsim: cannot make the replay folder %s: %s\n", options.replayDir.c_str(),
                 std::strerror(errno));
    return kBadInput;
  }
  // Without --seed, a random seed below 1000000 is drawn and printed so that the run can be
  // repeated.
  if (!options.seedGiven) options.seed = std::random_device()() % 1000000;
  std::printf("varnsim check: level %d, seed %llu (--seed %llu repeats this run)\n", options.level,
              static_cast<unsigned long long>(options.seed), static_cast<unsigned long long>(options.seed));

  std::vector<Result> results;
  int counts[6] = {};
  for (const std::string& className : options.classes) {
    std::string skipRest;  // why the class's other tests are not run
    for (const CheckTest& test : CheckTests()) {
      if (!Selected(options, test.name)) continue;
      const Result result = skipRest.empty() ? RunTest(options, className, test) : Skipped(className, test, skipRest);
      PrintResult(result);
      // Once the library test neither passes nor warns, the class's later tests are recorded as
      // skipped with this reason; tests listed before it have already run.
      if (test.run == CheckLibrary && result.status != Status::Passed && result.status != Status::Warning)
        skipRest = "the library failed its test; see that finding";
      ++counts[static_cast<int>(result.status)];
      results.push_back(result);
    }
  }
  // counts follows Status order (passed, failed, skipped, warning, crashed, timeout), so this line
  // picks the entries out in its own order.
  std::printf("%d passed, %d failed, %d crashed, %d timed out, %d warnings, %d skipped\n", counts[0], counts[1],
              counts[4], counts[5], counts[3], counts[2]);
  if (!options.json.empty() && !WriteFileWhole(options.json, ResultsJson(options, results))) {
    std::fprintf(stderr, "varnsim: cannot write %s\n", options.json.c_str());
    return kBadInput;
  }
  // Exit code 3 if anything failed, crashed or timed out; warnings and skips alone give 0.
  return counts[1] + counts[4] + counts[5] > 0 ? kFailed : 0;
}

}  // namespace varn
