#include "check.h"

#include "check_options.h"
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

namespace varn {

namespace {

const int kBadInput = 1, kUsage = 2, kFailed = 3;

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

struct Result {
  std::string className, test;
  Status status = Status::Passed;
  double seconds = 0;
  std::string message;
  std::string command;  // repeats the test, for what went wrong
};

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

std::string Absolute(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) ? resolved : path;
}

// The build's modules folder beside the program and the repository's class files, as for runs.
void FindDefaultFolders(CheckOptions& options) {
  if (options.modulesDir.empty()) {
    const std::string program = ExecutablePath();
    const std::string beside = program.substr(0, program.rfind('/')) + "/modules";
    options.modulesDir = IsFolder(beside) ? beside : VARN_DEFAULT_MODULES_DIR;
  }
  if (options.configDir.empty())
    options.configDir = IsFolder(VARN_DEFAULT_CONFIG_DIR) ? VARN_DEFAULT_CONFIG_DIR : "config";
  options.modulesDir = Absolute(options.modulesDir);
  options.configDir = Absolute(options.configDir);
}

std::string Quoted(const std::string& word) {
  if (!word.empty() && word.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-./=,+:@") ==
                           std::string::npos)
    return word;
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string Command(const CheckOptions& options, const std::string& className, const std::string& test) {
  std::string command = Quoted(ExecutablePath()) + " check " + Quoted(className) + " --only " + test + " --level " +
                        std::to_string(options.level) + " --seed " + std::to_string(options.seed) + " --modules " +
                        Quoted(options.modulesDir) + " --config " + Quoted(options.configDir);
  return command;
}

Status FromVerdict(Verdict verdict) {
  switch (verdict) {
    case Verdict::Passed: return Status::Passed;
    case Verdict::Failed: return Status::Failed;
    case Verdict::Skipped: return Status::Skipped;
    case Verdict::Warning: return Status::Warning;
  }
  return Status::Failed;
}

CheckContext ContextFor(const CheckOptions& options, const std::string& className) {
  CheckContext context;
  context.className = className;
  context.modulesDir = options.modulesDir;
  context.configDir = options.configDir;
  context.level = options.level;
  context.seed = options.seed;
  return context;
}

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return std::remove(path); }

// A fresh folder for a test's files that modules write by relative name.
std::string MakeWorkFolder() {
  char folder[] = "/tmp/varnsim-check-XXXXXX";
  return mkdtemp(folder) ? folder : "";
}

void RemoveFolder(const std::string& folder) {
  if (!folder.empty()) nftw(folder.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

void WriteAll(int fd, const std::string& text) {
  for (size_t done = 0; done < text.size();) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

std::string OneLine(std::string text) {
  for (char& c : text)
    if (c == '\n' || c == '\t') c = ' ';
  return text;
}

// In the child: runs the test, telling the parent each phase and then the outcome.
[[noreturn]] void RunChild(const CheckTest& test, CheckContext context, const std::string& folder, int fd) {
  const int null = open("/dev/null", O_WRONLY);
  if (null >= 0) dup2(null, STDOUT_FILENO);  // the report is the parent's; modules may print
  if (folder.empty() || chdir(folder.c_str()) != 0) _exit(kBadInput);
  context.phase = [fd](const std::string& phase) { WriteAll(fd, "phase\t" + OneLine(phase) + "\n"); };
  const Outcome outcome = test.run(context);
  WriteAll(fd, "result\t" + std::to_string(static_cast<int>(outcome.verdict)) + "\t" + OneLine(outcome.message) + "\n");
  _exit(0);
}

// In the parent: what the child said, how it ended.
void Collect(pid_t child, int fd, double timeout, Result& result) {
  std::string said;
  const auto start = std::chrono::steady_clock::now();
  int status = 0;
  bool ended = false, timedOut = false;
  while (!ended) {
    pollfd wait{fd, POLLIN, 0};
    if (poll(&wait, 1, 50) > 0) {
      char buffer[4096];
      const ssize_t n = read(fd, buffer, sizeof buffer);
      if (n > 0) said.append(buffer, static_cast<size_t>(n));
    }
    if (waitpid(child, &status, WNOHANG) == child) {
      ended = true;
    } else if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > timeout) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      ended = timedOut = true;
    }
  }
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<size_t>(n));

  std::string phase, outcome;
  size_t lineStart = 0;
  for (size_t end; (end = said.find('\n', lineStart)) != std::string::npos; lineStart = end + 1) {
    const std::string line = said.substr(lineStart, end - lineStart);
    if (line.compare(0, 6, "phase\t") == 0) phase = line.substr(6);
    if (line.compare(0, 7, "result\t") == 0) outcome = line.substr(7);
  }
  const std::string during = phase.empty() ? "" : " during: " + phase;
  if (timedOut) {
    result.status = Status::Timeout;
    char text[96];
    std::snprintf(text, sizeof text, "stopped after %.0f s", timeout);
    result.message = text + during;
  } else if (!outcome.empty()) {
    result.status = FromVerdict(static_cast<Verdict>(std::atoi(outcome.c_str())));
    const auto tab = outcome.find('\t');
    result.message = tab == std::string::npos ? "" : outcome.substr(tab + 1);
  } else if (WIFSIGNALED(status)) {
    result.status = Status::Crashed;
    result.message = std::string("signal ") + sigabbrev_np(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) +
                     ")" + during;
  } else {
    result.status = Status::Crashed;
    result.message = "ended with exit status " + std::to_string(WEXITSTATUS(status)) + " and no result" + during;
  }
}

std::string ModuleOf(const CheckOptions& options, const std::string& className) {
  ClassInfo info;
  std::string error;
  bool missing = false;
  ReadClassFile(ClassFilePath(options.configDir, className), info, error, missing);
  return info.moduleName;
}

Result RunTest(const CheckOptions& options, const std::string& className, const CheckTest& test) {
  Result result;
  result.className = className;
  result.test = test.name;
  const auto start = std::chrono::steady_clock::now();
  CheckContext context = ContextFor(options, className);
  if (options.level < test.startLevel) {
    result.status = Status::Skipped;
    result.message = "starts at level " + std::to_string(test.startLevel);
  } else if (options.runInline) {
    context.phase = [](const std::string& phase) { std::fprintf(stderr, "  %s\n", phase.c_str()); };
    const Outcome outcome = test.run(context);
    result.status = FromVerdict(outcome.verdict);
    result.message = outcome.message;
  } else {
    int pipeEnds[2];
    const std::string folder = MakeWorkFolder();
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t child = -1;
    if (pipe(pipeEnds) == 0) child = fork();
    if (child == 0) {
      close(pipeEnds[0]);
      RunChild(test, context, folder, pipeEnds[1]);
    }
    if (child < 0) {
      result.status = Status::Crashed;
      result.message = std::string("cannot start a child process: ") + std::strerror(errno);
    } else {
      close(pipeEnds[1]);
      Collect(child, pipeEnds[0], options.timeout, result);
      close(pipeEnds[0]);
    }
    RemoveFolder(folder);
  }
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (result.status == Status::Failed || result.status == Status::Warning) {
    const std::string module = ModuleOf(options, className);
    for (const Expectation& expected : Expectations()) {
      if (module == expected.module && result.test == expected.test) {
        result.status = Status::Passed;
        result.message = "as expected (" + std::string(expected.reason) + "): " + result.message;
      }
    }
  }
  if (result.status == Status::Failed || result.status == Status::Crashed || result.status == Status::Timeout)
    result.command = Command(options, className, test.name);
  return result;
}

bool Selected(const CheckOptions& options, const std::string& name) {
  auto in = [&name](const std::vector<std::string>& list) {
    for (const auto& entry : list)
      if (entry == name) return true;
    return false;
  };
  return (options.only.empty() || in(options.only)) && !in(options.skip);
}

// A class that can be checked: one with a class file that reads.
bool KnownClass(const CheckOptions& options, const std::string& className, std::string& error) {
  ClassInfo info;
  bool missing = false;
  if (ReadClassFile(ClassFilePath(options.configDir, className), info, error, missing)) return true;
  if (missing) error = "unknown vessel class '" + className + "' (" + error + ")";
  return false;
}

std::string ResultsJson(const CheckOptions& options, const std::vector<Result>& results) {
  JsonWriter json;
  json.BeginObject().Key("level").Int(options.level).Key("seed").Int(static_cast<long long>(options.seed));
  json.Key("results").BeginArray();
  for (const Result& r : results) {
    json.BeginObject().Key("class").String(r.className).Key("test").String(r.test);
    json.Key("status").String(StatusName(r.status)).Key("seconds").Number(r.seconds);
    json.Key("message").String(r.message).Key("command");
    if (r.command.empty()) json.Null();
    else json.String(r.command);
    json.EndObject();
  }
  json.EndArray().EndObject();
  return json.Text() + "\n";
}

bool WriteFileWhole(const std::string& path, const std::string& text) {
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
    const std::string usage = CheckUsage();
    std::fprintf(stderr, "varnsim: %s\n%s  (varnsim check --help lists the options)\n", error.c_str(),
                 usage.substr(0, usage.find('\n') + 1).c_str());
    return kUsage;
  }
  if (options.help) {
    std::fputs(CheckUsage(), stdout);
    return 0;
  }
  if (options.list) return List();
  FindDefaultFolders(options);
  for (const std::string& className : options.classes) {
    if (!KnownClass(options, className, error)) {
      std::fprintf(stderr, "varnsim: %s\n", error.c_str());
      return kBadInput;
    }
  }
  if (!options.seedGiven) options.seed = std::random_device()() % 1000000;
  std::printf("varnsim check: level %d, seed %llu (--seed %llu repeats this run)\n", options.level,
              static_cast<unsigned long long>(options.seed), static_cast<unsigned long long>(options.seed));

  std::vector<Result> results;
  int counts[6] = {};
  for (const std::string& className : options.classes) {
    for (const CheckTest& test : CheckTests()) {
      if (!Selected(options, test.name)) continue;
      const Result result = RunTest(options, className, test);
      std::printf("%-24s %-12s %-8s %7.2f s  %s\n", className.c_str(), test.name, StatusName(result.status),
                  result.seconds, result.message.c_str());
      if (!result.command.empty()) std::printf("%-24s   repeat: %s\n", "", result.command.c_str());
      std::fflush(stdout);
      ++counts[static_cast<int>(result.status)];
      results.push_back(result);
    }
  }
  std::printf("%d passed, %d failed, %d crashed, %d timed out, %d warnings, %d skipped\n", counts[0], counts[1],
              counts[4], counts[5], counts[3], counts[2]);
  if (!options.json.empty() && !WriteFileWhole(options.json, ResultsJson(options, results))) {
    std::fprintf(stderr, "varnsim: cannot write %s\n", options.json.c_str());
    return kBadInput;
  }
  return counts[1] + counts[4] + counts[5] > 0 ? kFailed : 0;
}

}  // namespace varn
