// The varnsim program: runs a scenario through the host, or lists the module libraries.
#include "check.h"
#include "class_file.h"
#include "command_line.h"
#include "library_file.h"
#include "nearest_name.h"
#include "output_files.h"
#include "progress.h"
#include "report.h"
#include "run_signals.h"
#include "script_reader.h"
#include "simulation.h"

#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

namespace varn {

namespace {

const char* const kProgram = "varnsim " VARNSIM_VERSION;

// Prefixes the current working folder to a relative path, and returns an empty path unchanged so
// that an output not asked for stays unasked. If getcwd fails, the path comes back as it was. The
// result is not normalised: run from /work, "../x" becomes /work/../x.
std::string Absolute(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  char cwd[PATH_MAX];
  if (!getcwd(cwd, sizeof cwd)) return path;
  return std::string(cwd) + "/" + path;
}

// Reads the link the kernel keeps for the running program. readlink does not end the text with a
// terminator, so one byte is held back for the '\0' written at path[n]. If the link cannot be
// read, the current folder "." is returned. The folder is everything before the last slash, so
// /opt/v/bin/varnsim gives /opt/v/bin.
std::string ExecutableFolder() {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  path[n] = '\0';
  std::string folder(path);
  return folder.substr(0, folder.rfind('/'));
}

// stat follows symbolic links, so a link to a folder counts as a folder. A missing path is simply
// not a folder.
bool IsFolder(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The build's modules folder beside the program, and the repository's class files.
void FindDefaultFolders(CommandLine& cl) {
  // A modules folder given on the command line is kept. Otherwise a modules folder beside the
  // executable wins over the compiled-in default, so a program in a build tree finds that build's
  // libraries.
  if (cl.modulesDir.empty()) {
    const std::string beside = ExecutableFolder() + "/modules";
    cl.modulesDir = IsFolder(beside) ? beside : VARN_DEFAULT_MODULES_DIR;
  }
  // The compiled-in config folder is used only if it exists; otherwise the relative name "config"
  // is used and resolved just below.
  if (cl.configDir.empty()) cl.configDir = IsFolder(VARN_DEFAULT_CONFIG_DIR) ? VARN_DEFAULT_CONFIG_DIR : "config";
  // Both folders are made absolute here, before Run changes into the working folder, so relative
  // folders keep meaning the folder the program was started in.
  cl.modulesDir = Absolute(cl.modulesDir);
  cl.configDir = Absolute(cl.configDir);
}

// Reads a whole file; false with why it cannot: a folder, or the system's reason.
bool ReadFile(const std::string& path, std::string& text, std::string& why) {
  // A folder is refused before it is opened, to give a clear reason instead of whatever a read of
  // a folder reports. The comma operator sets why and returns false in one statement.
  if (IsFolder(path)) return why = "it is a folder", false;
  // errno is cleared so that a value left by an earlier call is not reported as this file's
  // reason.
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  std::ostringstream contents;
  if (in) contents << in.rdbuf();
  // When the open or read set errno, the reason is the system's text for it, such as "No such file
  // or directory" for a missing file; otherwise it is a generic "read error".
  if (!in || in.bad()) return why = errno ? std::strerror(errno) : "read error", false;
  text = contents.str();
  return true;
}

// Prints one row for each .so in the modules folder, with the version and date its library exports
// and the classes whose class files name it. Class files are read first. An unreadable class file
// stops the listing with kBadInput. A library that cannot be loaded is reported and skipped, and
// makes the final status kBadInput while the other rows still print.
int ListModules(CommandLine& cl) {
  // Which classes each module serves, from the class files.
  std::map<std::string, std::string> classesOf;
  const std::string vessels = cl.configDir + "/vessels";
  std::map<std::string, std::string> classFiles;  // sorted, for a stable listing
  // A missing vessels folder is not an error: every library's classes then show as '-'.
  if (DIR* folder = opendir(vessels.c_str())) {
    while (dirent* entry = readdir(folder)) {
      const std::string name = entry->d_name;
      // The name must be longer than the suffix, so a file named only ".cfg" is skipped. The map's
      // key is the class name without ".cfg".
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".cfg") == 0)
        classFiles[name.substr(0, name.size() - 4)] = vessels + "/" + name;
    }
    closedir(folder);
  }
  for (const auto& file : classFiles) {
    ClassInfo info;
    std::string error;
    bool missing = false;
    if (!ReadClassFile(file.second, info, error, missing)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return kBadInput;
    }
    for (const std::string& warning : info.warnings) std::fprintf(stderr, "varnsim: warning: %s\n", warning.c_str());
    // A class with no module needs no library and appears in no row.
    if (info.moduleName.empty()) continue;
    std::string& list = classesOf[info.moduleName];
    // Classes are joined in the sorted order of their names. For example, classes A and B that
    // both name module M give "A, B" in M's row.
    list += (list.empty() ? "" : ", ") + file.first;
  }
  // Unlike the vessels folder, the modules folder must exist for a listing.
  DIR* folder = opendir(cl.modulesDir.c_str());
  if (!folder) {
    std::fprintf(stderr, "varnsim: no modules folder %s (build the project first)\n", cl.modulesDir.c_str());
    return kBadInput;
  }
  std::map<std::string, std::string> libraries;
  while (dirent* entry = readdir(folder)) {
    const std::string name = entry->d_name;
    if (name.size() > 3 && name.compare(name.size() - 3, 3, ".so") == 0)
      libraries[name.substr(0, name.size() - 3)] = cl.modulesDir + "/" + name;
  }
  closedir(folder);
  std::printf("%-26s %-9s %-12s %s\n", "module", "version", "date", "classes");
  int status = 0;
  // Libraries are loaded one at a time and closed after their row. RTLD_LOCAL keeps each library's
  // symbols out of reach of the others.
  for (const auto& library : libraries) {
    std::string why;
    // IsWholeLibraryFile runs first and sets why when it refuses. Only when it passes and dlopen
    // then fails is why still empty, and in that case dlerror supplies the loader's reason.
    void* handle = IsWholeLibraryFile(library.second, why) ? dlopen(library.second.c_str(), RTLD_NOW | RTLD_LOCAL)
                                                           : nullptr;
    if (!handle) {
      if (why.empty()) why = dlerror();
      std::fprintf(stderr, "varnsim: module library %s cannot be loaded: %s\n", library.second.c_str(), why.c_str());
      status = kBadInput;
      continue;
    }
    // Both exports are optional: a library without ModuleVersion prints 0, and one without
    // ModuleDate prints '-'.
    auto version = reinterpret_cast<int (*)()>(dlsym(handle, "ModuleVersion"));
    auto date = reinterpret_cast<const char* (*)()>(dlsym(handle, "ModuleDate"));
    const auto classes = classesOf.find(library.first);
    // The field widths match the header line, so the columns line up. A value longer than its
    // width pushes the following columns to the right.
    std::printf("%-26s %-9d %-12s %s\n", library.first.c_str(), version ? version() : 0, date ? date() : "-",
                classes == classesOf.end() ? "-" : classes->second.c_str());
    dlclose(handle);
  }
  return status;
}

// Whether files can be made in a folder: the host's working folder must take the modules' files.
bool CanWriteIn(const std::string& folder) {
  // mkstemp replaces the six X's with a unique suffix in place, so the template must be a writable
  // string ending in exactly XXXXXX. The file is created exclusively, so it cannot clash with an
  // existing one.
  std::string probe = folder + "/.varnsim-XXXXXX";
  const int descriptor = mkstemp(&probe[0]);
  if (descriptor < 0) return false;
  close(descriptor);
  // The probe is removed at once, leaving the folder as it was.
  unlink(probe.c_str());
  return true;
}

// The script's events as written, for the report.
std::vector<ReportInput::ScriptLine> ScriptLines(const std::string& script, const std::vector<ScriptEvent>& events) {
  // Events carry 1-based line numbers into the script text. A number outside the text gives an
  // empty line instead of an out-of-range read.
  std::vector<std::string> lines;
  std::istringstream text(script);
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  std::vector<ReportInput::ScriptLine> written;
  for (const ScriptEvent& event : events) {
    std::string line = event.line >= 1 && event.line <= static_cast<int>(lines.size()) ? lines[event.line - 1] : "";
    // Drops a comment from '#' onward. When there is no '#', find gives npos and substr(0, npos)
    // keeps the whole line.
    line = line.substr(0, line.find('#'));
    line.erase(0, line.find_first_not_of(" \t"));
    // On a blank line find_last_not_of gives npos, and npos + 1 wraps to 0, so the line ends up
    // empty. '\r' is trimmed too, so CRLF scripts give clean lines. For example, "  1.0 Mast key K
    // # go" becomes "1.0 Mast key K".
    line.erase(line.find_last_not_of(" \t\r") + 1);
    written.push_back(ReportInput::ScriptLine{event.time, line});
  }
  return written;
}

// Where a run's outputs went, one line each, so that a user sees what to open next.
std::string WrittenOutputs(const CommandLine& cl, bool withSave) {
  // The labels are padded to one width so the paths line up. An output not asked for has an empty
  // path, and add leaves it out.
  std::string lines;
  const auto add = [&](const char* what, const std::string& path) {
    if (!path.empty()) lines += std::string("  ") + what + path + "\n";
  };
  // withSave is false for a failed run, which writes no save, so no save path is listed.
  if (withSave) add("save    ", cl.save);
  add("dump    ", cl.dump);
  add("trace   ", cl.trace);
  // The browser hint is appended only when a report was asked for, because add skips only empty
  // text and the hint alone would make the text non-empty.
  if (!cl.report.empty()) add("report  ", cl.report + "  (open it in a browser)");
  return lines;
}

// Reads the scenario and script, checks the working folder, reserves the outputs, runs the
// simulation inside the working folder and then commits the outputs. It returns 0 on success. Any
// refusal before or during loading returns kBadInput. A run in which the host reported errors
// returns kRunFailed, and still commits its dump, trace and report but no save.
int Run(CommandLine& cl) {
  std::string text, error, script;
  // The scenario path is kept as the user gave it, not made absolute, so messages and the report
  // name it as written.
  const std::string scenarioPath = cl.scenario;
  if (!ReadFile(scenarioPath, text, error)) {
    std::fprintf(stderr, "%s: cannot read the scenario file: %s\n", scenarioPath.c_str(), error.c_str());
    return kBadInput;
  }
  std::vector<ScriptEvent> events;
  if (!cl.script.empty()) {
    if (!ReadFile(cl.script, script, error)) {
      std::fprintf(stderr, "%s: cannot read the script file: %s\n", cl.script.c_str(), error.c_str());
      return kBadInput;
    }
    // The script is parsed before any folder is made or output reserved, so a bad script leaves
    // the disk untouched.
    if (!ReadScript(script, cl.script, events, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return kBadInput;
    }
  }
  if (cl.workdir.empty()) cl.workdir = ".";
  // mkdir makes only the last level of the path, so a working folder whose parent is missing is
  // refused.
  if (!IsFolder(cl.workdir) && mkdir(cl.workdir.c_str(), 0755) != 0) {
    std::fprintf(stderr, "varnsim: cannot make the working folder %s\n", cl.workdir.c_str());
    return kBadInput;
  }
  // The check makes and removes a real file instead of reading permission bits. The tests rely on
  // this to refuse /proc, which is a folder.
  if (!CanWriteIn(cl.workdir)) {
    std::fprintf(stderr, "varnsim: cannot write in the working folder %s\n", cl.workdir.c_str());
    return kBadInput;
  }
  cl.workdir = Absolute(cl.workdir);
  // The outputs asked for, in this order: save, dump, trace, report.
  std::vector<std::string> paths;
  // Each path is made absolute in place, before the chdir below, so outputs land where the user
  // named them relative to the starting folder. The order here fixes the order of the texts later
  // handed to Commit.
  for (std::string* output : {&cl.save, &cl.dump, &cl.trace, &cl.report}) {
    *output = Absolute(*output);
    if (!output->empty()) paths.push_back(*output);
  }
  // The handlers are installed before Prepare, so the temporary files that Prepare makes are
  // covered. The destructor restores the previous handlers when Run returns.
  RunSignals signals;  // from here on a crash or an interrupt leaves no temporary file behind
  OutputFiles files;
  // Every output is reserved before anything loads or runs. If one path cannot be written, the run
  // is refused, and the tests expect existing files to stay as they were.
  if (!files.Prepare(paths, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return kBadInput;
  }

  if (cl.sound) {
    // The sound engine stand-in, loaded into the process as the simulator would have it.
    const std::string engine = cl.modulesDir + "/../soundengine/complete/OrbiterSound.dll";
    std::string why;
    // RTLD_GLOBAL makes this library's symbols visible to modules loaded later. Its handle is
    // never closed, so it stays loaded for the whole process.
    if (!IsWholeLibraryFile(engine, why) || !dlopen(engine.c_str(), RTLD_NOW | RTLD_GLOBAL)) {
      if (why.empty()) why = dlerror();
      std::fprintf(stderr, "varnsim: cannot load the sound engine %s: %s\n", engine.c_str(), why.c_str());
      return kBadInput;
    }
  }

  HostOptions options;
  options.modulesDir = cl.modulesDir;
  options.configDir = cl.configDir;
  options.workDir = cl.workdir;
  options.dt = cl.dt;
  // A host build of 0 means none was given, so HostOptions keeps its own default.
  if (cl.hostBuild) options.hostBuild = cl.hostBuild;
  options.flightModel = cl.flightModel;
  options.hudWidth = cl.hudWidth;
  options.hudHeight = cl.hudHeight;
  options.quiet = cl.quiet;

  // Modules write files by relative name into the run's folder.
  char startFolder[PATH_MAX];
  // The starting folder is remembered so that it can be restored after the run.
  if (!getcwd(startFolder, sizeof startFolder) || chdir(cl.workdir.c_str()) != 0) {
    std::fprintf(stderr, "varnsim: cannot enter the working folder %s\n", cl.workdir.c_str());
    return kBadInput;
  }
  std::string saved, dumped, traced, summary;
  ReportPage report;
  int status = 0;
  {
    // The Simulation lives in this block so that it is destroyed before the process changes back
    // to the starting folder.
    Simulation sim(options);
    if (!sim.LoadScenarioText(text, scenarioPath, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      status = kBadInput;
    } else {
      for (const auto& event : events) {
        // Only the first missing vessel is reported, because status is no longer 0 after it. Accel
        // events name no vessel and are not checked. Every event is still added.
        if (status == 0 && event.kind != ScriptEvent::Kind::Accel && !sim.Find(event.vessel)) {
          std::fprintf(stderr, "%s:%d: no vessel '%s' in the scenario\n", cl.script.c_str(), event.line,
                       event.vessel.c_str());
          status = kBadInput;
        }
        sim.AddScriptEvent(event);
      }
    }
    if (status == 0) {
      // Tracing is also switched on when only a report is asked for, because the report embeds the
      // trace.
      if (!cl.trace.empty() || !cl.report.empty()) sim.StartTrace(cl.traceEvery);
      {
        // The progress display appears only when stderr is a terminal and --quiet is not set. Its
        // scope ends before host errors are printed, so the two do not mix on the terminal.
        Progress progress(!cl.quiet && isatty(STDERR_FILENO), scenarioPath, cl.until);
        sim.RunUntil(cl.until, [&] { progress.Update(sim.Time()); });
      }
      for (const auto& hostError : sim.Errors()) std::fprintf(stderr, "host: %s\n", hostError.message.c_str());
      // A failed run still writes its dump, trace and report up to the failing step, each saying
      // why it failed; a save of a state that went wrong would be loaded as a sound one.
      if (!sim.Errors().empty()) status = kRunFailed;
      // On a failed run, saved stays empty and no save text is produced.
      if (!cl.save.empty() && status == 0) saved = sim.SaveScenario();
      if (!cl.dump.empty() || !cl.report.empty()) dumped = sim.DumpJson();
      if (!cl.trace.empty() || !cl.report.empty()) traced = sim.TraceCsv();
      if (!cl.report.empty()) {
        ReportInput input;
        input.program = kProgram;
        input.scenario = scenarioPath;
        input.script = cl.script;
        input.step = cl.dt;
        input.traceEvery = cl.traceEvery;
        input.hostBuild = options.hostBuild;
        input.scriptLines = ScriptLines(script, events);
        input.dumpJson = dumped;
        input.traceCsv = traced;
        report = BuildReport(input);
      }
      // The buffer is sized for a path of PATH_MAX plus the fixed words and numbers. snprintf cuts
      // off anything longer instead of overrunning the buffer.
      char line[PATH_MAX + 160];
      if (status == 0) {
        std::snprintf(line, sizeof line, "%s: ran %.3f s of simulated time, %zu vessels, focus %s\n",
                      scenarioPath.c_str(), sim.Time(), sim.Vessels().size(),
                      sim.FocusName().empty() ? "-" : sim.FocusName().c_str());
      } else {
        std::snprintf(line, sizeof line, "varnsim: the run failed at %.3f s of simulated time%s\n", sim.Time(),
                      cl.save.empty() ? "" : "; no save was written");
      }
      summary = line;
    }
  }
  // If the starting folder cannot be re-entered, Run returns kRunFailed before committing any
  // output.
  if (chdir(startFolder) != 0) return kRunFailed;
  // A refusal during loading returns here, so Commit is never reached for it.
  if (status != 0 && status != kRunFailed) return status;
  std::vector<std::optional<OutputFiles::Text>> texts;
  // The texts must line up one to one with the paths given to Prepare. On a failed run, the save's
  // slot holds an empty optional, and the tests expect an old save to stay as it was.
  if (!cl.save.empty()) texts.push_back(status == 0 ? std::optional<OutputFiles::Text>({saved}) : std::nullopt);
  if (!cl.dump.empty()) texts.push_back(OutputFiles::Text{dumped});
  if (!cl.trace.empty()) texts.push_back(OutputFiles::Text{traced});
  // The report goes to Commit in three pieces: its head, its trace and its tail.
  if (!cl.report.empty()) texts.push_back(OutputFiles::Text{report.head, report.trace, report.tail});
  if (!files.Commit(texts, error)) {
    std::fprintf(stderr, "varnsim: %s\n", error.c_str());
    // A commit failure after a successful run counts as bad input; after a failed run, the run's
    // own status is kept.
    return status == 0 ? kBadInput : status;
  }
  // A failed run's summary goes to stderr even with --quiet. A successful run's summary goes to
  // stdout unless --quiet is set.
  if (status != 0) std::fputs((summary + WrittenOutputs(cl, false)).c_str(), stderr);
  else if (!cl.quiet) std::fputs((summary + WrittenOutputs(cl, true)).c_str(), stdout);
  return status;
}

// Reads a command's arguments and runs it; a usage error prints the command's usage.
int ParseAndRun(const char* command, int argc, const char* const* argv, int (*body)(CommandLine&)) {
  CommandLine cl;
  std::string error;
  if (!ParseCommandLine(command, argc, argv, cl, error)) {
    const std::string usage = Usage(command);
    // Only the usage's first line is printed. If the usage has no newline, find gives npos, npos +
    // 1 wraps to 0, and the printed usage is empty.
    std::fprintf(stderr, "varnsim: %s\n%s  (varnsim %s --help lists the options)\n", error.c_str(),
                 usage.substr(0, usage.find('\n') + 1).c_str(), command);
    return kUsageError;
  }
  if (cl.help) {
    std::fputs(Usage(command).c_str(), stdout);
    return 0;
  }
  // Default folders are filled in only after parsing, so --modules and --config take precedence
  // over them.
  FindDefaultFolders(cl);
  return body(cl);
}

// The program's commands; each reads the arguments after the program's name (argv[0] is the
// command's own name).
struct Command {
  const char* name;
  const char* synopsis;
  int (*main)(int argc, const char* const* argv);
};

// Commands are looked up by exact name, and this order is the order they appear in the program's
// usage. The lambdas capture nothing, so they convert to plain function pointers. check hands its
// own parser the arguments after the command's name.
const Command kCommands[] = {
    {"run", "run SCENARIO [options]    run a scenario and write what was asked for",
     [](int argc, const char* const* argv) { return ParseAndRun("run", argc, argv, Run); }},
    {"modules", "modules [options]         the module libraries found, with their classes, versions and dates",
     [](int argc, const char* const* argv) { return ParseAndRun("modules", argc, argv, ListModules); }},
    {"check", "check CLASS... [options]  the module validator's tests on vessel classes (check --list: the tests)",
     [](int argc, const char* const* argv) { return RunCheck(argc - 1, argv + 1); }},
};

std::string ProgramUsage() {
  std::string text = "usage: varnsim COMMAND [options]\ncommands:\n";
  for (const Command& command : kCommands) text += std::string("  ") + command.synopsis + "\n";
  text +=
      "  COMMAND --help            the command's options\n"
      "  --help | --version\n"
      "exit codes: 0 success; 1 bad input (a file, a line, a value); 2 a usage error of the command line;\n"
      "            3 a module that misbehaved or crashed during the run, or a state no physics reaches\n";
  return text;
}

}  // namespace

int RunVarnsim(int argc, const char* const* argv) {
  // With no arguments, first is empty, which matches no command and produces "no command".
  const std::string first = argc > 1 ? argv[1] : "";
  if (first == "--help" || first == "-h") {
    std::fputs(ProgramUsage().c_str(), stdout);
    return 0;
  }
  if (first == "--version") {
    std::printf("%s (host build %d)\n", kProgram, kDefaultHostBuild);
    return 0;
  }
  // The command receives argv shifted by one, so its argv[0] is its own name.
  for (const Command& command : kCommands)
    if (first == command.name) return command.main(argc - 1, argv + 1);
  std::vector<std::string> names;
  for (const Command& command : kCommands) names.push_back(command.name);
  // An unknown name is compared with the command names to suggest the nearest one. An empty result
  // adds no suggestion.
  const std::string nearest = NearestName(first, names);
  const std::string error = first.empty() ? "no command"
                                          : "unknown command '" + first + "'" +
                                                (nearest.empty() ? "" : " (did you mean '" + nearest + "'?)");
  std::fprintf(stderr, "varnsim: %s\nusage: varnsim COMMAND [options]  (varnsim --help lists the commands)\n",
               error.c_str());
  return kUsageError;
}

}  // namespace varn
