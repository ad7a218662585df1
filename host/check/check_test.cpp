// varnsim check, as its users run it: modules built to misbehave are caught by the matching test,
// which names the cause and hands back a command that repeats it and a run that replays it; the
// command line is held to its contract.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// The exit code stays -1 when the pipe could not be opened or the process did not exit normally.
struct Finished {
  int exitCode = -1;
  std::string output;
};

// Runs the command through the shell with stderr merged into stdout, so messages from either
// stream are searched alike. pclose gives a wait status, which is decoded into an exit code.
Finished Shell(const std::string& command) {
  Finished run;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, n);
  const int status = pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Replays of findings go to a folder of the tests' own, not the working folder.
std::string ReplayFolder() { return testing::TempDir() + "check_replays"; }

Finished Check(const std::string& arguments) {
  // CHECK_MODULES_DIR and CHECK_CONFIG_DIR are joined to their neighbours by string-literal
  // concatenation, so they must expand to string literals.
  return Shell(std::string(VARNSIM_PROGRAM) + " check --modules " CHECK_MODULES_DIR " --config " CHECK_CONFIG_DIR
               " --replay-dir " + ReplayFolder() + " " + arguments);
}

// The line of the report for a class and test.
std::string ReportLine(const std::string& output, const std::string& className, const std::string& test) {
  // A report line is matched by its first two words, the class and then the test, as in "BADSAVE
  // state FAILED ...". An empty result makes any later find on it fail the expectation.
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string first, second;
    words >> first >> second;
    if (first == className && second == test) return line;
  }
  return "";
}

// The command the report gives to repeat a test.
std::string RepeatCommand(const std::string& output, const std::string& test) {
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    const auto at = line.find("repeat: ");
    // The space after the test name keeps one test's name from matching a longer name that starts
    // with it. The 8 skips "repeat: " itself.
    if (at != std::string::npos && line.find("--only " + test + " ") != std::string::npos) return line.substr(at + 8);
  }
  return "";
}

// The line of the report that starts with label (after its indent), for a finding of test.
std::string FindingLine(const std::string& output, const std::string& test, const std::string& label) {
  // A line not starting with a space opens a class's test line and decides, by its second word,
  // whether the indented lines after it belong to the test. An empty line also closes the test,
  // since its second word is empty. The result skips the label and the one character after it.
  std::istringstream lines(output);
  bool inTest = false;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string first, second;
    words >> first >> second;
    if (line.compare(0, 1, " ") != 0) inTest = second == test;
    if (inTest && first == label) return line.substr(line.find(label) + label.size() + 1);
  }
  return "";
}

// A missing file gives empty text, so the checks that use it fail rather than crash.
std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Each case is a test module built to misbehave in one way. Exit 3 marks a run with findings.
// replayExit is 3 where the replayed run itself crashes or fails, and 0 where it runs through and
// the evidence lies in its save or dump.
TEST(Check, NamesTheCauseOfEachMisbehaviourInTheReportTheJsonAndAReplay) {
  struct Case {
    const char* className;
    const char* test;
    const char* status;
    const char* seen;      // part of the report's line
    const char* json;      // part of the JSON
    int replayExit;        // what the replayed run ends with
    const char* replayed;  // part of what the replayed run says, or of its save
  };
  const Case cases[] = {
      {"CRASHONKEY", "keys", "CRASHED",
       "signal SEGV (Segmentation fault) in clbkConsumeBufferedKey (key K) of vessel 'Subject'",
       "\"callback\": \"clbkConsumeBufferedKey (key K) of vessel 'Subject'\"", 3,
       "crashed (SIGSEGV, an invalid memory access) in clbkConsumeBufferedKey (key K)"},
      {"NANONKEY", "keys", "FAILED", "SetThrusterLevel level is NaN in clbkConsumeBufferedKey",
       "\"callback\": \"clbkConsumeBufferedKey (key N) of vessel 'Subject'\"", 3,
       "\"callback\": \"clbkConsumeBufferedKey\",\n    \"key\": \"N\",\n    \"call\": \"SetThrusterLevel\""},
      {"ROUNDSAVE", "state", "FAILED",
       "thruster 0 level is 0.01, was 0.0137 (carried by the saved line 'THROTTLE 0.01')",
       "\"observed\": \"0.01\"", 0, "THROTTLE 0.01"},
      {"BADSAVE", "state", "FAILED", "saved, loaded and saved again, the save changed", "\"keys\": [", 0, "COUNT 1"},
#ifndef VARN_SANITIZE  // the sanitizer builds do not count allocations
      {"ALLOCPERSTEP", "cost", "FAILED",
       "heap allocations in 360 steady-state steps of 20 vessels (must be 0); by callback, over 120 more steps: "
       "clbkPostStep ",
       "\"callback\": \"clbkPostStep\"", 0, ""},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.className);
    const std::string json = testing::TempDir() + "check_finding.json";
    // Level 3 is the lowest that runs the cost test, and it yields the 360 and 120 steps expected
    // in the allocation case.
    const Finished run = Check(std::string(c.className) + " --seed 3 --level 3 --json " + json);
    EXPECT_EQ(run.exitCode, 3) << run.output;
    const std::string line = ReportLine(run.output, c.className, c.test);
    EXPECT_NE(line.find(c.status), std::string::npos) << run.output;
    EXPECT_NE(line.find(c.seen), std::string::npos) << line;
    // The other tests of the same module pass: the fault is placed, not smeared.
    EXPECT_NE(ReportLine(run.output, c.className, "library").find("PASSED"), std::string::npos) << run.output;
    EXPECT_NE(ReadText(json).find(c.json), std::string::npos) << ReadText(json);

    // The command that repeats the test finds the same.
    const std::string repeat = RepeatCommand(run.output, c.test);
    ASSERT_NE(repeat, "") << run.output;
    // The replay folder is added to the repeated command so that its replays also land in the
    // tests' own folder.
    const Finished again = Shell(repeat + " --replay-dir " + ReplayFolder());
    EXPECT_EQ(again.exitCode, 3) << again.output;
    EXPECT_NE(ReportLine(again.output, c.className, c.test).find(c.status), std::string::npos) << again.output;

    // The replay, run, shows it again: the same failure (in the dump of a failed run too), or
    // the state the vessel saved.
    const std::string replay = FindingLine(run.output, c.test, "replay:");
    ASSERT_NE(replay, "") << run.output;
    const std::string saved = testing::TempDir() + "check_replay_saved.scn";
    const std::string dump = testing::TempDir() + "check_replay_dump.json";
    // The replay is asked to write a save and a dump. The expected text may then come from the
    // run's output, its save or its dump.
    const Finished replayed = Shell(replay + " --save " + saved + " --dump " + dump);
    EXPECT_EQ(replayed.exitCode, c.replayExit) << replay << "\n" << replayed.output;
    const std::string shown = replayed.output + ReadText(saved) + ReadText(dump);
    EXPECT_NE(shown.find(c.replayed), std::string::npos) << shown;
    // Removing these files keeps the next case from reading a stale save or dump.
    std::remove(saved.c_str());
    std::remove(dump.c_str());
  }
}

TEST(Check, RefusesAClassFileWithAMisspeltModuleKey) {
  const std::string json = testing::TempDir() + "check_misspelt.json";
  // A configuration error gives exit 1. The message names the file and line and suggests the
  // nearest known key.
  const Finished run = Check("MISSPELT --json " + json);
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_NE(run.output.find("MISSPELT.cfg:2: unknown key 'Modul' (did you mean 'Module'?)"), std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("class 'MISSPELT' names no module library"), std::string::npos) << run.output;
  EXPECT_NE(ReadText(json).find("\"error\": "), std::string::npos) << ReadText(json);
}

TEST(Check, ReportsALibraryThatDoesNotLoadOnce) {
  const std::string root = testing::TempDir() + "check_broken";
  ASSERT_EQ(std::system(("mkdir -p " + root + "/modules " + root + "/config/vessels").c_str()), 0);
  // A text file named as a shared library makes the load fail. The library test must fail and
  // later tests must be skipped rather than each failing again.
  std::ofstream(root + "/modules/BROKENLIB.so") << "not a library\n";
  std::ofstream(root + "/config/vessels/BROKENLIB.cfg") << "Module = BROKENLIB\n";
  const Finished run = Shell(std::string(VARNSIM_PROGRAM) + " check BROKENLIB --seed 1 --level 1 --modules " + root +
                             "/modules --config " + root + "/config --replay-dir " + root);
  EXPECT_EQ(run.exitCode, 3) << run.output;
  EXPECT_NE(ReportLine(run.output, "BROKENLIB", "library").find("FAILED"), std::string::npos) << run.output;
  EXPECT_NE(ReportLine(run.output, "BROKENLIB", "keys").find("SKIPPED"), std::string::npos) << run.output;
  // find and rfind agree only when the phrase occurs at most once.
  EXPECT_EQ(run.output.find("does not load"), run.output.rfind("does not load")) << run.output;
}

TEST(Check, AWellBehavedModulePassesAndTheJsonSaysTheSame) {
  const std::string json = testing::TempDir() + "check.json";
  // No module or config folders are given here, so the program's defaults are used. At level 3 all
  // seven tests run, hence "7 passed".
  const Finished run = Shell(std::string(VARNSIM_PROGRAM) + " check SMOKESTACK --level 3 --json " + json);
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("7 passed, 0 failed, 0 crashed, 0 timed out"), std::string::npos) << run.output;
  std::ifstream in(json);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("\"test\": \"determinism\""), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("\"status\": \"PASSED\""), std::string::npos) << text.str();
}

TEST(Check, RefusesBadCommandLinesAndUnknownClasses) {
  // Command-line errors give exit 2, help gives 0, and an unknown class gives 1, each with a
  // message to find.
  const struct {
    const char* arguments;
    int exitCode;
    const char* message;
  } cases[] = {
      {"", 2, "needs a vessel class\nusage: varnsim check CLASS..."},
      {"--help", 0, "--timeout SECONDS"},
      {"BADSAVE --level=0", 2, "--level takes"},
      {"BADSAVE --level 0", 2, "--level takes a whole number from 1 to 10"},
      {"BADSAVE --level 11", 2, "--level takes"},
      {"BADSAVE --seed -1", 2, "--seed takes"},
      {"BADSAVE --timeout nan", 2, "--timeout takes"},
      {"BADSAVE --tolerance 1e-3,x", 2, "--tolerance takes"},
      {"BADSAVE --only keys,nothing", 2, "no test named 'nothing'"},
      {"BADSAVE --json", 2, "needs a value"},
      {"--list BADSAVE", 2, "takes no classes"},
      {"NOSUCHCLASS", 1, "unknown vessel class 'NOSUCHCLASS'"},
  };
  for (const auto& c : cases) {
    const Finished run = Check(c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments << "\n" << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << c.arguments << "\n" << run.output;
  }
}

TEST(Check, StopsATestThatRunsPastItsTimeout) {
  // A timeout of 1 ms at level 10 leaves the keys test no chance to finish, so it must be stopped
  // and reported as TIMEOUT.
  const Finished run = Check("BADSAVE --only keys --level 10 --timeout 0.001 --seed 1");
  EXPECT_EQ(run.exitCode, 3) << run.output;
  EXPECT_NE(ReportLine(run.output, "BADSAVE", "keys").find("TIMEOUT"), std::string::npos) << run.output;
}

}  // namespace
