// The varnsim program end to end: its refusals of bad input, and what a run writes.
#include "class_file.h"
#include "command_line.h"
#include "testkit.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

namespace {

// A fresh folder for one test's files.
class Folder {
 public:
  // mkdtemp replaces the X's in the writable array and creates the folder. The resulting name is
  // copied into path before the array goes out of scope.
  Folder() {
    char name[] = "/tmp/varnsim-test-XXXXXX";
    path = mkdtemp(name);
  }
  // Removes the folder and everything in it through the shell, including any files the program
  // left there.
  ~Folder() { std::system(("rm -rf " + path).c_str()); }
  // Makes every missing folder on the way, so names like config/vessels/X.cfg work. The text is
  // written and flushed when the temporary stream is destroyed at the end of its statement.
  std::string File(const std::string& name, const std::string& text) const {
    const std::string full = path + "/" + name;
    const auto slash = full.rfind('/');
    std::system(("mkdir -p " + full.substr(0, slash)).c_str());
    std::ofstream(full) << text;
    return full;
  }
  std::string path;
};

// A file that cannot be opened reads as empty text, so a check for a missing output simply sees no
// content.
std::string Read(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool Exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

// Only stderr is kept. stdout is captured and dropped so that summaries do not clutter the test
// log.
struct Outcome {
  int code;
  std::string errors;
};

// Calls the program's entry point inside this process, with "varnsim" put in front as argv[0].
// Both streams are captured for the length of the call, and the captured stdout is discarded.
Outcome Varnsim(std::vector<std::string> args) {
  args.insert(args.begin(), "varnsim");
  std::vector<const char*> argv;
  for (const auto& arg : args) argv.push_back(arg.c_str());
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  const int code = varn::RunVarnsim(static_cast<int>(argv.size()), argv.data());
  testing::internal::GetCapturedStdout();
  return Outcome{code, testing::internal::GetCapturedStderr()};
}

// One landed vessel, Mast, of class SMOKESTACK, which is also the focus. Some tests replace the
// name in both of its places.
const char* kMastScenario =
    "BEGIN_ENVIRONMENT\n  System Sol\n  Date MJD 51982.5\nEND_ENVIRONMENT\n\nBEGIN_FOCUS\n  Ship Mast\nEND_FOCUS\n\n"
    "BEGIN_SHIPS\nMast:SMOKESTACK\n  STATUS Landed Earth\n  POS -80.6043000000 28.6085000000\n"
    "  HEADING 0.000000\nEND\nEND_SHIPS\n";

// Every case must exit with 1, print exactly one line naming the file (and line, where there is
// one), and leave no save or report behind, even though both are asked for.
TEST(Varnsim, RefusesBadInputWithOneMessageNamingFileAndLine) {
  Folder folder;
  const std::string mast = folder.File("mast.scn", kMastScenario);
  // A class whose module library is found in the test modules folder but does not export ovcInit,
  // so the refusal comes while the scenario loads.
  const std::string config = folder.File("config/vessels/BROKENCLASS.cfg", "Module = BROKEN\n");
  const std::string brokenScenario =
      folder.File("broken.scn", "BEGIN_SHIPS\nB:BROKENCLASS\nEND\nEND_SHIPS\n");
  const std::string badKey = folder.File("bad-key.script", "# keys\n1.0 Mast key FOO\n");
  const std::string badLine = folder.File("bad-line.script", "\n\n1.0 Mast jump\n");
  const std::string badTime = folder.File("bad-time.script", "soon Mast focus\n");
  const std::string noVessel = folder.File("no-vessel.script", "1 Mast focus\n2 Tower key 7\n3 Crane key 7\n");
  const std::string badPos = folder.File(
      "bad-pos.scn", "BEGIN_SHIPS\nMast:SMOKESTACK\n  STATUS Landed Earth\n  POS -80.6 x\nEND\nEND_SHIPS\n");
  const std::string save = folder.path + "/out.scn", report = folder.path + "/out.html";
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{"run", folder.path + "/none.scn"}, "none.scn: cannot read the scenario file"},
      {{"run", mast, "--script", badKey}, "bad-key.script:2: unknown key 'FOO'"},
      {{"run", mast, "--script", badLine}, "bad-line.script:3: unknown event 'jump'"},
      {{"run", mast, "--script", badTime}, "bad-time.script:1: 'soon' is not a time"},
      {{"run", mast, "--script", noVessel}, "no-vessel.script:2: no vessel 'Tower' in the scenario"},
      {{"run", badPos}, "bad-pos.scn:4: POS needs longitude and latitude"},
      {{"run", brokenScenario, "--modules", VARN_TEST_MODULES_DIR, "--config", folder.path + "/config"},
       "broken.scn:2: module library " VARN_TEST_MODULES_DIR "/BROKEN.so does not export ovcInit"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    // Appends --save and --report to every case. option[2] is 's' only for "--save", so each
    // option gets its own path.
    for (const char* option : {"--save", "--report"}) args.push_back(option), args.push_back(option[2] == 's' ? save : report);
    const Outcome outcome = Varnsim(args);
    EXPECT_EQ(outcome.code, 1) << c.message;
    EXPECT_NE(outcome.errors.find(c.message), std::string::npos) << outcome.errors;
    // Exactly one newline means exactly one line of error output.
    EXPECT_EQ(std::count(outcome.errors.begin(), outcome.errors.end(), '\n'), 1) << outcome.errors;
    EXPECT_FALSE(Exists(save)) << "a refused run left " << save;
    EXPECT_FALSE(Exists(report)) << "a refused run left " << report;
  }
}

// A command line that is not a valid use of the program: the message names the option, the
// usage follows, the exit code is 2 and nothing runs.
TEST(Varnsim, RefusesUsageErrorsWithTheUsage) {
  Folder folder;
  const std::string mast = folder.File("mast.scn", kMastScenario);
  const std::string save = folder.path + "/out.scn";
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // The --dt cases cover zero, not-a-number, infinity, overflow and a negative value. The
  // too-small cases are measured against --until, which is 10 s when not given, as the first such
  // message shows.
  const Case cases[] = {
      {{}, "no command"},
      {{"launch", mast}, "unknown command 'launch'"},
      {{"run"}, "varnsim run needs a scenario file"},
      {{"run", mast, mast}, "unexpected argument"},
      {{"run", mast, "--warp", "9"}, "unknown option --warp"},
      {{"modules", "--config"}, "option --config needs a value"},
      {{"run", mast, "--sound=1"}, "option --sound takes no value"},
      {{"modules", "--dump", save}, "option --dump does not apply to varnsim modules"},
      {{"run", mast, "--dt", "0"}, "option --dt: '0' is not a positive number of seconds"},
      {{"run", mast, "--dt", "nan"}, "option --dt: 'nan' is not a positive number of seconds"},
      {{"run", mast, "--dt", "inf"}, "option --dt: 'inf' is not a positive number of seconds"},
      {{"run", mast, "--dt", "1e400"}, "option --dt: '1e400' is not a positive number of seconds"},
      {{"run", mast, "--dt=-0.02"}, "option --dt: '-0.02' is not a positive number of seconds"},
      {{"run", mast, "--dt", "1e-300"}, "option --dt: 1e-300 s is too small to advance the time to 10 s"},
      {{"run", mast, "--until", "1e9", "--dt", "1e-8"}, "option --dt: 1e-08 s is too small to advance the time"},
      {{"run", mast, "--until", "nan"}, "option --until: 'nan' is not a finite number of seconds"},
      {{"run", mast, "--until", "inf"}, "option --until: 'inf' is not a finite number of seconds"},
      {{"run", mast, "--until", "-1"}, "option --until: '-1' is not a finite number of seconds"},
      {{"run", mast, "--trace-every", "nan"}, "option --trace-every: 'nan' is not a finite number of seconds"},
      {{"run", mast, "--host-build", "4294967297"}, "option --host-build: '4294967297' is not a build number"},
      {{"run", mast, "--host-build", "0"}, "option --host-build: '0' is not a build number"},
      {{"run", mast, "--flight-model", "99"}, "option --flight-model: '99' is not 0 or 1"},
      {{"run", mast, "--hud", "99999999999x99999999999"}, "option --hud: '99999999999x99999999999' is not WIDTHxHEIGHT"},
      {{"run", mast, "--hud", "16385x768"}, "option --hud: '16385x768' is not WIDTHxHEIGHT"},
      {{"run", mast, "--hud", "wide"}, "option --hud: 'wide' is not WIDTHxHEIGHT"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    // A save is asked for on every run case, so any output made before the refusal would be
    // caught.
    if (!args.empty() && args[0] == "run") args.push_back("--save"), args.push_back(save);
    const Outcome outcome = Varnsim(args);
    EXPECT_EQ(outcome.code, 2) << c.message;
    // The message must be the very first text on stderr, at offset 0, right after the program
    // prefix.
    EXPECT_EQ(outcome.errors.find(std::string("varnsim: ") + c.message), 0u) << outcome.errors;
    EXPECT_NE(outcome.errors.find("\nusage: varnsim"), std::string::npos) << outcome.errors;
    EXPECT_FALSE(Exists(save)) << "a refused run left " << save;
  }
}

// Help and version go to stdout and exit with 0. Each case lists fragments that must appear in the
// output.
TEST(Varnsim, HelpAndVersion) {
  struct Case {
    std::vector<std::string> args;
    std::vector<const char*> shows;
  };
  const Case cases[] = {
      {{"--help"}, {"usage: varnsim COMMAND", "run SCENARIO", "modules", "--version", "exit codes: 0 success; 1 bad input"}},
      {{"run", "--help"}, {"usage: varnsim run SCENARIO", "--until SECONDS", "--report FILE.html", "--trace-every",
                           "--quiet", "--flight-model N", "--config DIR"}},
      {{"modules", "--help"}, {"usage: varnsim modules", "--modules DIR", "--config DIR"}},
      {{"--version"}, {"varnsim ", "host build 160903"}},
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv = {"varnsim"};
    for (const auto& arg : c.args) argv.push_back(arg.c_str());
    testing::internal::CaptureStdout();
    EXPECT_EQ(varn::RunVarnsim(static_cast<int>(argv.size()), argv.data()), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    for (const char* expected : c.shows) EXPECT_NE(out.find(expected), std::string::npos) << expected << "\n" << out;
  }
  testing::internal::CaptureStdout();
  // An unknown option that only contains the word help is a usage error: exit code 2, with nothing
  // printed on stdout.
  const char* quiet[] = {"varnsim", "run", "x.scn", "--run-help"};
  testing::internal::CaptureStderr();
  EXPECT_EQ(varn::RunVarnsim(4, quiet), 2);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// Outputs are all or nothing: a path that cannot be written is refused before the run, and
// the files already there stay as they were, with no temporary file left beside them.
TEST(Varnsim, WritesEveryOutputOrNone) {
  Folder folder;
  const std::string mast = folder.File("mast.scn", kMastScenario);
  const std::string save = folder.File("old.scn", "old save\n");
  const std::string dump = folder.File("old.json", "old dump\n");
  const std::string notAFolder = folder.File("plain.txt", "a file\n");
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // Each case has exactly one bad output path or working folder beside a good save and dump, and
  // both of those must stay untouched.
  const Case cases[] = {
      {{"--dump", folder.path}, ": is a folder, not a file"},
      {{"--dump", dump, "--trace", notAFolder + "/trace.csv"}, "plain.txt/trace.csv: cannot be written"},
      {{"--dump", dump, "--report", folder.path + "/none/report.html"}, "none/report.html: cannot be written"},
      {{"--dump", dump, "--workdir", notAFolder}, "cannot make the working folder"},
      {{"--dump", dump, "--workdir", "/proc"}, "cannot write in the working folder /proc"},
  };
  for (const Case& c : cases) {
    // --until 1 keeps the runs short. The old save's path is part of every case.
    std::vector<std::string> args = {"run", mast, "--until", "1", "--save", save};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome outcome = Varnsim(args);
    EXPECT_EQ(outcome.code, 1) << c.message;
    EXPECT_NE(outcome.errors.find(c.message), std::string::npos) << outcome.errors;
    EXPECT_EQ(Read(save), "old save\n") << c.message;
    EXPECT_EQ(Read(dump), "old dump\n") << c.message;
    // No name containing ".tmp" may remain anywhere in the folder after a refusal.
    DIR* listing = opendir(folder.path.c_str());
    while (dirent* entry = readdir(listing))
      EXPECT_EQ(std::string(entry->d_name).find(".tmp"), std::string::npos) << entry->d_name << " left by " << c.message;
    closedir(listing);
  }
  // With every path good, the same kind of command replaces both old files.
  ASSERT_EQ(Varnsim({"run", mast, "--until", "1", "--save", save, "--dump", dump, "--workdir", folder.path}).code, 0);
  EXPECT_NE(Read(save), "old save\n");
  EXPECT_NE(Read(dump).find("\"vessels\""), std::string::npos);
  // A device is written as it is, never replaced.
  ASSERT_EQ(Varnsim({"run", mast, "--until", "1", "--trace", "/dev/null", "--workdir", folder.path}).code, 0);
  struct stat info;
  // After a trace is written to /dev/null, it must still be a character device and not a regular
  // file put in its place.
  EXPECT_TRUE(stat("/dev/null", &info) == 0 && S_ISCHR(info.st_mode));
}

// Vessel names are written as CSV fields: as they are, or quoted with their quotes doubled.
TEST(Varnsim, TraceQuotesNamesAsCsv) {
  // Each case renames the vessel, runs it briefly and looks for its row in the trace.
  Folder folder;
  struct Case {
    const char* name;
    const char* field;
  };
  const Case cases[] = {
      {"Mast", "0.0000,Mast,landed,1\n"},
      {"Mast,East", "0.0000,\"Mast,East\",landed,1\n"},
      {"Mast \"East\"", "0.0000,\"Mast \"\"East\"\"\",landed,1\n"},
  };
  for (const Case& c : cases) {
    std::string scenario = kMastScenario;
    // Both places that hold the name are replaced. The name is the 4 characters ending the match,
    // or ending just before the colon. For "Ship Mast" (length 9) the offset is 9 - 4 - 0 = 5; for
    // "\nMast:" (length 6) it is 6 - 4 - 1 = 1, which keeps the newline and the colon.
    for (const char* from : {"Ship Mast", "\nMast:"}) {
      const auto at = scenario.find(from);
      scenario.replace(at, std::strlen(from), std::string(from).replace(std::strlen(from) - 4 - (from[0] == '\n'), 4, c.name));
    }
    const std::string path = folder.File("named.scn", scenario), trace = folder.path + "/trace.csv";
    // A run of 0.1 s is enough for the first row, at time 0.0000.
    const Outcome outcome = Varnsim({"run", path, "--until", "0.1", "--trace", trace, "--workdir", folder.path});
    ASSERT_EQ(outcome.code, 0) << outcome.errors;
    EXPECT_NE(Read(trace).find(c.field), std::string::npos) << Read(trace);
  }
}

// The report is one page with its library and data inlined; no data can close its scripts.
TEST(Varnsim, WritesASelfContainedReport) {
  Folder folder;
  std::string scenario = kMastScenario;
  // The vessel is renamed, in both places, to a name holding a script end tag and a comment
  // opener, which the page must escape in each place the name appears.
  scenario.replace(scenario.find("\nMast:") + 1, 4, "Mast</script><!--");
  scenario.replace(scenario.find("Ship Mast") + 5, 4, "Mast</script><!--");
  const std::string path = folder.File("mast.scn", scenario), report = folder.path + "/mast.html";
  const Outcome outcome = Varnsim({"run", path, "--until", "1", "--report", report, "--workdir", folder.path});
  ASSERT_EQ(outcome.code, 0) << outcome.errors;
  const std::string page = Read(report);
  EXPECT_EQ(page.find("<!DOCTYPE html>"), 0u);
  for (const char* part : {"Chart.js v3.9.1", "const REPORT_SUMMARY = ", "const REPORT_DUMP = ", "<textarea id=\"trace\" hidden>",
                           "Mast\\u003c/script>\\u003c!--", "0.0000,Mast&lt;/script>&lt;!--,landed,1", "writeVerdict();"})
    EXPECT_NE(page.find(part), std::string::npos) << part;
  size_t scripts = 0;
  // Counts every "</script>"; any unescaped one coming from the data would raise the count above
  // four.
  for (size_t at = page.find("</script>"); at != std::string::npos; at = page.find("</script>", at + 1)) ++scripts;
  EXPECT_EQ(scripts, 4u);  // the error catcher, the library, the data, the page's own script
  // The page must contain no "<!--" at all, so the name's comment opener is escaped everywhere
  // too.
  EXPECT_EQ(page.find("<!--"), std::string::npos);
}

TEST(Varnsim, MastRunDumpsItsDefinitionAndSavesOnlyHostLines) {
  Folder folder;
  const std::string mast = folder.File("mast.scn", kMastScenario);
  const std::string save = folder.path + "/saved.scn", dump = folder.path + "/dump.json";
  // Checks that the dump carries the definition read from the class file and the module, and that
  // the save holds the vessel block in the host's own form.
  ASSERT_EQ(Varnsim({"run", mast, "--until", "1", "--save", save, "--dump", dump, "--workdir", folder.path}).code, 0);
  const std::string json = Read(dump);
  for (const char* expected : {"\"class\": \"SMOKESTACK\"", "\"module\": \"STORMMAST\"", "\"size\": 12",
                               "\"emptyMass\": 550000000", "\"visibility\": 3", "\"name\": \"VARN/NEWLIGHTNING\"",
                               "\"pos\": [-2.5, 182, -0.714]", "\"tofs\": 1.2", "[-4, 0.01, -9]"})
    EXPECT_NE(json.find(expected), std::string::npos) << expected << "\n" << json;
  EXPECT_NE(Read(save).find("Mast:SMOKESTACK\n  STATUS Landed Earth\n  POS -80.6043000000 28.6085000000\n"
                            "  HEADING 0.000000\nEND\n"),
            std::string::npos)
      << Read(save);

  const std::string again = folder.path + "/again.scn";
  // Loading the save, running for zero seconds and saving again must give the identical text.
  ASSERT_EQ(Varnsim({"run", save, "--until", "0", "--save", again, "--workdir", folder.path}).code, 0);
  EXPECT_EQ(Read(again), Read(save));
}

TEST(Varnsim, ListsTheModulesWithVersionsAndDates) {
  testing::internal::CaptureStdout();
  const char* argv[] = {"varnsim", "modules"};
  // Uses the default folders. The listing must show the STORMMAST library with the version and
  // date it exports, and SMOKESTACK as one of its classes.
  EXPECT_EQ(varn::RunVarnsim(2, argv), 0);
  const std::string listing = testing::internal::GetCapturedStdout();
  EXPECT_NE(listing.find("STORMMAST"), std::string::npos) << listing;
  EXPECT_NE(listing.find("20100830"), std::string::npos) << listing;
  EXPECT_NE(listing.find("Jan  1 2015"), std::string::npos) << listing;
  EXPECT_NE(listing.find("SMOKESTACK"), std::string::npos) << listing;
}

// Whether every class a scenario names is served by a built library (a build may leave
// subsystems out) or needs none.
bool ModulesBuilt(const std::string& scenarioPath) {
  // Reads only the ships section. A ship's header is an unindented "Name:CLASS" line; indented
  // property lines and "END" are skipped.
  const varn::HostOptions options = varn::TestOptions();
  std::istringstream text(Read(scenarioPath));
  bool inShips = false;
  for (std::string line; std::getline(text, line);) {
    // The flag turns on at BEGIN_SHIPS and off at END_SHIPS; any other line leaves it as it was.
    if (line == "BEGIN_SHIPS" || line == "END_SHIPS") inShips = line == "BEGIN_SHIPS";
    const auto colon = line.find(':');
    if (!inShips || line.empty() || line[0] == ' ' || colon == std::string::npos) continue;
    varn::ClassInfo info;
    std::string error;
    bool missing = false;
    // The result of the read is not checked; only whether a module name came out matters.
    varn::ReadClassFile(varn::ClassFilePath(options.configDir, line.substr(colon + 1)), info, error, missing);
    // A class whose module's .so is missing from the modules folder means this build cannot run
    // the scenario.
    if (!info.moduleName.empty() && !Exists(options.modulesDir + "/" + info.moduleName + ".so")) return false;
  }
  return true;
}

// Bad input is refused with exit code 1 before anything runs or loads; a run whose state stops
// being a number fails with exit code 3, naming the vessel and the step.
TEST(Varnsim, ExitCodesSayWhatWentWrong) {
  Folder folder;
  const std::string mast = folder.File("mast.scn", kMastScenario);
  const std::string nanScript = folder.File("nan.script", "1 Mast focus\nnan Mast key K\n");
  // A class file whose module lies outside the modules folder: the library there must not be opened.
  folder.File("config/vessels/OUTSIDE.cfg", "; reaches out\nModule = ../testmodules/BROKEN\n");
  const std::string outside = folder.File("outside.scn", "BEGIN_SHIPS\nO:OUTSIDE\nEND\nEND_SHIPS\n");
  // A tower with a TOUCH value of 1e300 and a rocket attached to it. The rocket's position stops
  // being finite at step 1, giving exit code 3.
  const std::string touch = folder.File(
      "touch.scn", "BEGIN_SHIPS\nT:VARNTOWER2016EM1\n  STATUS Landed Earth\n  POS -80.6 28.6\n  HEADING 0\n"
                   "  TOUCH 1e300\nEND\nVARN:Rocket\n  ATTACHED 0:0,T\nEND\nEND_SHIPS\n");
  const std::string save = folder.path + "/out.scn";
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* message;
  };
  const Case cases[] = {
      {{"run", mast, "--script", nanScript, "--save", save}, 1, "nan.script:2: 'nan' is not a time"},
      {{"run", outside, "--modules", VARN_TEST_MODULES_DIR "/../modules", "--config", folder.path + "/config", "--save",
        save},
       1, "OUTSIDE.cfg:2: module name '../testmodules/BROKEN' leaves the modules folder"},
      {{"run", touch, "--until", "1", "--save", save, "--workdir", folder.path}, 3,
       "vessel 'VARN': its position is not a finite number at step 1"},
  };
  for (const Case& c : cases) {
    // Cases whose classes this build does not serve are skipped instead of failed.
    if (!ModulesBuilt(c.args[1])) continue;
    const Outcome outcome = Varnsim(c.args);
    EXPECT_EQ(outcome.code, c.code) << c.message;
    EXPECT_NE(outcome.errors.find(c.message), std::string::npos) << outcome.errors;
    // Neither a refusal nor a failed run may leave a save behind.
    EXPECT_FALSE(Exists(save)) << "a failed run left " << save;
  }
}

// The names of a folder's files that are temporary outputs.
std::vector<std::string> TemporaryFiles(const std::string& folder) {
  // A temporary output is recognised by ".tmp-" in its name. A folder that cannot be opened gives
  // an empty list.
  std::vector<std::string> found;
  if (DIR* listing = opendir(folder.c_str())) {
    while (dirent* entry = readdir(listing))
      if (std::strstr(entry->d_name, ".tmp-")) found.push_back(entry->d_name);
    closedir(listing);
  }
  return found;
}

// A module that hands the host a NaN fails the run with exit code 3. The dump, trace and report
// are written up to the failing step, each saying why; the save is not, and an old one stays.
TEST(Varnsim, AFailedRunWritesWhatWasAskedForSayingWhy) {
  Folder folder;
  // NANLEVEL's library comes from the test modules folder and hands the host a NaN thruster level
  // partway through the run.
  folder.File("config/vessels/NANLEVEL.cfg", "Module = NANLEVEL\n");
  const std::string scenario = folder.File(
      "nan.scn", "BEGIN_SHIPS\nN:NANLEVEL\n  STATUS Landed Earth\n  POS -80.6 28.6\n  HEADING 0\nEND\nEND_SHIPS\n");
  const std::string save = folder.File("nan-saved.scn", "old save\n");
  const std::string dump = folder.path + "/nan.json", trace = folder.path + "/nan.csv";
  const std::string report = folder.path + "/nan.html";
  const Outcome outcome = Varnsim({"run", scenario, "--until", "2", "--save", save, "--dump", dump, "--trace", trace,
                                   "--report", report, "--modules", VARN_TEST_MODULES_DIR, "--config",
                                   folder.path + "/config", "--workdir", folder.path});
  EXPECT_EQ(outcome.code, 3);
  // The message is consistent with steps of 0.02 s, where step n starts at (n - 1) × 0.02: step 26
  // starts at 0.5 s.
  const std::string message = "vessel 'N': SetThrusterLevel level is NaN in clbkPreStep at step 26 (t = 0.5000 s)";
  EXPECT_NE(outcome.errors.find("host: " + message + "\n"), std::string::npos) << outcome.errors;
  // The run ends after the failing step, so the time printed is 0.5 + 0.02 = 0.520 s.
  EXPECT_NE(outcome.errors.find("varnsim: the run failed at 0.520 s of simulated time; no save was written"),
            std::string::npos)
      << outcome.errors;
  // The old save must stay as it was, because a failed run writes no save.
  EXPECT_EQ(Read(save), "old save\n");

  const std::string json = Read(dump);
  const std::string fields[] = {"\"failure\": {",          "\"message\": \"" + message + "\"",
                                "\"vessel\": \"N\"",         "\"module\": \"NANLEVEL\"",
                                "\"callback\": \"clbkPreStep\"", "\"key\": null",
                                "\"call\": \"SetThrusterLevel\"", "\"step\": 26",
                                "\"time\": 0.5\n"};
  // The dump's failure record names the vessel, module, callback, call, step and time. The key is
  // null because the failure happened outside a key callback.
  for (const std::string& expected : fields)
    EXPECT_NE(json.find(expected), std::string::npos) << expected << "\n" << json;

  // Rows up to the failing step, then the failure as the last row.
  const std::string csv = Read(trace);
  // There must be a row at 0.52 s and none at 0.54 s or later, then the failure as the last row,
  // with its message in the final field.
  EXPECT_NE(csv.find("\n0.5200,N,anim0,"), std::string::npos) << csv;
  EXPECT_EQ(csv.find("\n0.54"), std::string::npos) << csv;
  const std::string last = "0.5200,N,failure," + message + "\n";
  ASSERT_GE(csv.size(), last.size());
  EXPECT_EQ(csv.substr(csv.size() - last.size()), last);

  EXPECT_NE(Read(report).find(message), std::string::npos);
  // After a failed run, no temporary file may remain in the folder.
  EXPECT_EQ(TemporaryFiles(folder.path), std::vector<std::string>{});

  // The run up to before the NaN succeeds, with no failure.
  const std::string early = folder.path + "/early.json";
  // A run of 0.4 s ends before step 26 at 0.5 s, so it succeeds and its dump records a null
  // failure.
  ASSERT_EQ(Varnsim({"run", scenario, "--until", "0.4", "--dump", early, "--modules", VARN_TEST_MODULES_DIR,
                     "--config", folder.path + "/config", "--workdir", folder.path})
                .code,
            0);
  EXPECT_NE(Read(early).find("\"failure\": null"), std::string::npos);
}

// The program run as a process of its own, for what ends a process: its wait status and what it
// wrote on stderr. whileRunning, if given, gets the process once it runs.
struct Process {
  int status;
  std::string errors;
};

// Forks and runs the built program itself, so a crash or signal ends that child and not the test.
// The child points stderr at a file in the folder before exec, and exits with 127 if exec fails.
// whileRunning runs in the parent while the child runs, and waitpid then collects the child's
// status.
Process RunProgram(const std::vector<std::string>& args, const std::string& folder,
                   const std::function<void(pid_t)>& whileRunning = {}) {
  const std::string errors = folder + "/stderr.txt";
  const pid_t child = fork();
  if (child == 0) {
    freopen(errors.c_str(), "w", stderr);
    // execv takes non-const char pointers; the argument strings are only passed on, not changed.
    std::vector<char*> argv = {const_cast<char*>(VARNSIM_PROGRAM)};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(VARNSIM_PROGRAM, argv.data());
    _exit(127);
  }
  if (whileRunning) whileRunning(child);
  int status = 0;
  waitpid(child, &status, 0);
  return Process{status, Read(errors)};
}

// A module that crashes in a key callback: the program names the vessel, the module, the callback
// and the key, removes its temporary files and fails with exit code 3.
TEST(Varnsim, AModuleCrashIsNamedAndLeavesNothingBehind) {
#ifdef VARN_SANITIZE
  // Under sanitizers this test is skipped, because the sanitizer ends the process before the
  // program's own handler can report the crash.
  GTEST_SKIP() << "the sanitizers catch the module's bad store themselves and end the process first";
#endif
  Folder folder;
  folder.File("config/vessels/CRASHONKEY.cfg", "Module = CRASHONKEY\n");
  const std::string scenario = folder.File(
      "crash.scn", "BEGIN_SHIPS\nX:CRASHONKEY\n  STATUS Landed Earth\n  POS -80.6 28.6\n  HEADING 0\nEND\nEND_SHIPS\n");
  // The key arrives at 0.1 s, which is step 6: at 0.02 s per step, step n starts at (n - 1) ×
  // 0.02.
  const std::string script = folder.File("crash.script", "0.1 X key K\n");
  const std::string dump = folder.path + "/crash.json", save = folder.path + "/crash-saved.scn";
  const Process run = RunProgram({"run", scenario, "--script", script, "--until", "1", "--dump", dump, "--save", save,
                                  "--trace", folder.path + "/crash.csv", "--modules", CRASHING_MODULES_DIR,
                                  "--config", folder.path + "/config", "--workdir", folder.path},
                                 folder.path);
  // The program must end by calling exit, not by the signal, so the wait status carries exit code
  // 3.
  ASSERT_TRUE(WIFEXITED(run.status)) << run.errors;
  EXPECT_EQ(WEXITSTATUS(run.status), 3);
  EXPECT_NE(run.errors.find("varnsim: vessel 'X' (module CRASHONKEY) crashed (SIGSEGV, an invalid memory access) in "
                            "clbkConsumeBufferedKey (key K) at step 6 (t = 0.1000 s)"),
            std::string::npos)
      << run.errors;
  // The crash handler must remove every temporary file, and neither the dump nor the save may
  // appear.
  EXPECT_EQ(TemporaryFiles(folder.path), std::vector<std::string>{});
  EXPECT_FALSE(Exists(dump));
  EXPECT_FALSE(Exists(save));
}

// An interrupt or a termination during a run removes the temporary files and ends the program as
// that signal does.
TEST(Varnsim, AnInterruptedRunLeavesNoTemporaryFiles) {
  Folder folder;
  const std::string mast = folder.File("mast.scn", kMastScenario);
  for (const int signal : {SIGINT, SIGTERM}) {
    const std::string dump = folder.path + "/mast.json";
    // --until 1e6 makes the run long enough to interrupt, and --quiet keeps the progress display
    // off stderr.
    const Process run = RunProgram({"run", mast, "--until", "1e6", "--dump", dump, "--quiet", "--workdir", folder.path},
                                   folder.path, [&](pid_t child) {
                                     // Once the temporary file is there, the run is on.
                                     for (int wait = 0; wait < 1000 && TemporaryFiles(folder.path).empty(); ++wait)
                                       usleep(10000);
                                     kill(child, signal);
                                   });
    // The program must end by the same signal it received, not by exit, so the wait status shows
    // that signal.
    ASSERT_TRUE(WIFSIGNALED(run.status)) << signal << ": " << run.errors;
    EXPECT_EQ(WTERMSIG(run.status), signal);
    EXPECT_NE(run.errors.find(signal == SIGINT ? "varnsim: interrupted" : "varnsim: terminated"), std::string::npos);
    EXPECT_EQ(TemporaryFiles(folder.path), std::vector<std::string>{});
    EXPECT_FALSE(Exists(dump));
  }
}

// The ready-made scenarios of the source tree whose classes this build serves, by name.
std::vector<std::string> BuiltScenarios(const std::string& scenarios) {
  // A scenario is listed only if the modules for all its classes are built. The names are sorted
  // so the tests run in a stable order.
  std::vector<std::string> names;
  if (DIR* listing = opendir(scenarios.c_str())) {
    while (dirent* entry = readdir(listing)) {
      const std::string file = entry->d_name;
      if (file.size() > 4 && file.compare(file.size() - 4, 4, ".scn") == 0) {
        const std::string name = file.substr(0, file.size() - 4);
        if (ModulesBuilt(scenarios + "/" + file)) names.push_back(name);
      }
    }
    closedir(listing);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The scenario text without the blocks of vessels that hang on a parent.
std::string WithoutChildren(const std::string& text) {
  // Cuts the text into blocks that end at END, BEGIN_ or END_ lines, and drops any block holding
  // an indented ATTACHED line. For example, "VARN:Rocket\n  ATTACHED 0:0,T\nEND\n" is dropped.
  // Text after the last marker is kept.
  std::string kept, block;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    block += line + "\n";
    if (line == "END" || line.compare(0, 6, "BEGIN_") == 0 || line.compare(0, 4, "END_") == 0) {
      if (block.find("\n  ATTACHED ") == std::string::npos) kept += block;
      block.clear();
    }
  }
  return kept + block;
}

// Every ready-made scenario, run a few seconds with and without its script, saves a text that
// loads and saves again the same. A child is the exception on its first reload: its parent's
// point may stand elsewhere after a load (a crawler's deck comes back down), and the child with it.
TEST(Varnsim, ScenariosSaveLoadAndSaveTheSameText) {
  Folder folder;
  const std::string scenarios = varn::SourceFile("scenarios");
  const std::vector<std::string> names = BuiltScenarios(scenarios);
  EXPECT_FALSE(names.empty());  // the mast is always built
  for (const std::string& name : names) {
    for (const bool scripted : {false, true}) {
      const std::string script = scenarios + "/" + name + ".script";
      if (scripted && !Exists(script)) continue;
      const std::string what = name + (scripted ? " with its script" : "");
      std::string saved[3];
      // Round 0 runs 3 s from the source scenario, with its script when asked. Rounds 1 and 2 load
      // the previous save and save it again at once.
      for (int round = 0; round < 3; ++round) {
        const std::string from =
            round == 0 ? scenarios + "/" + name + ".scn" : folder.path + "/saved" + std::to_string(round - 1) + ".scn";
        const std::string to = folder.path + "/saved" + std::to_string(round) + ".scn";
        std::vector<std::string> args = {"run", from, "--until", round == 0 ? "3" : "0", "--save", to,
                                         "--workdir", folder.path + "/run" + std::to_string(round)};
        if (scripted && round == 0) args.insert(args.end(), {"--script", script});
        const Outcome outcome = Varnsim(args);
        ASSERT_EQ(outcome.code, 0) << what << ", round " << round << ": " << outcome.errors;
        saved[round] = Read(to);
      }
      // Round 1 may move attached children, so their blocks are left out of the comparison. Round
      // 2 must match round 1 exactly.
      EXPECT_EQ(WithoutChildren(saved[1]), WithoutChildren(saved[0])) << what;
      EXPECT_EQ(saved[2], saved[1]) << what;
    }
  }
}

// Every ready-made scenario gives the same dump and trace, bit for bit, on every run, and names
// every animation.
TEST(Varnsim, ScenariosRunDeterministically) {
  Folder folder;
  const std::string scenarios = varn::SourceFile("scenarios");
  const std::vector<std::string> names = BuiltScenarios(scenarios);
  int ran = 0;
  for (const std::string& name : names) {
    ++ran;
    std::string outputs[2];
    for (int run = 0; run < 2; ++run) {
      const std::string dump = folder.path + "/" + name + std::to_string(run) + ".json";
      const std::string trace = folder.path + "/" + name + std::to_string(run) + ".csv";
      // The two runs use separate work folders, so they share no files the modules write.
      std::vector<std::string> args = {"run", scenarios + "/" + name + ".scn", "--until", "30", "--dump", dump,
                                       "--trace", trace, "--workdir", folder.path + "/work" + std::to_string(run)};
      if (Exists(scenarios + "/" + name + ".script")) {
        args.push_back("--script");
        args.push_back(scenarios + "/" + name + ".script");
      }
      const Outcome outcome = Varnsim(args);
      ASSERT_EQ(outcome.code, 0) << name << ": " << outcome.errors;
      outputs[run] = Read(dump) + Read(trace);
    }
    // Every class names its animations in its class file.
    EXPECT_EQ(outputs[0].find("\"name\": null"), std::string::npos) << name;
    // Equal texts always give equal hashes, so differing hashes mean the two runs wrote different
    // dumps or traces.
    EXPECT_EQ(std::hash<std::string>{}(outputs[0]), std::hash<std::string>{}(outputs[1])) << name;
  }
  EXPECT_GT(ran, 0);  // the mast is always built
}

}  // namespace
