/*
 * Turns a finding's replay into files on disk and a `run` command that plays them again, and pulls
 * the key events out of a replay's script. WriteReplay writes the scenario, the key script with a
 * comment header and, when there is one, the save, each through WriteText. It then builds the
 * command, with every path and program name passed through ShellWord. KeySequence reads the same
 * script lines word by word.
 */
#include "check_replay.h"

#include <fstream>
#include <sstream>

namespace varn {

namespace {

bool WriteText(const std::string& path, const std::string& text, std::string& error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out && (out << text) && out.flush()) return true;
  error = "cannot write " + path;
  return false;
}

}  // namespace

// Words made only of the listed characters pass unchanged. Anything else, and the empty word, is
// wrapped in single quotes, with each ' written as '\'' (close, escaped quote, reopen), so "a b"
// becomes 'a b' and "it's" becomes 'it'\''s'.
std::string ShellWord(const std::string& word) {
  if (!word.empty() && word.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-./=,+:@") ==
                           std::string::npos)
    return word;
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

bool WriteReplay(const Replay& replay, const std::string& folder, const std::string& base, const std::string& program,
                 const std::string& modulesDir, const std::string& configDir, ReplayFiles& files, std::string& error) {
  const std::string stem = (folder.empty() ? "" : folder + "/") + base;
  files = ReplayFiles{};
  files.scenario = stem + ".scn";
  files.script = stem + ".script";
  std::string script = "# The key script of a varnsim check finding: " + base + "\n";
  for (const std::string& line : replay.script) script += line + "\n";
  if (!WriteText(files.scenario, replay.scenario, error) || !WriteText(files.script, script, error)) return false;
  files.command = ShellWord(program) + " run " + ShellWord(files.scenario) + " --script " + ShellWord(files.script) +
                  " --until " + ExactTime(replay.until);
  // Only a step other than 0.02 is written out; a replay stepped at 0.02 gets no --dt.
  if (replay.dt != 0.02) files.command += " --dt " + ExactTime(replay.dt);
  files.command += " --modules " + ShellWord(modulesDir) + " --config " + ShellWord(configDir);
  if (!replay.saved.empty()) {
    files.saved = stem + ".saved.scn";
    if (!WriteText(files.saved, replay.saved, error)) return false;
  }
  return true;
}

std::vector<std::string> KeySequence(const Replay& replay) {
  std::vector<std::string> keys;
  for (const std::string& line : replay.script) {
    std::istringstream words(line);
    std::string time, vessel, event, rest;
    // Each line is read as time, vessel and event, and the remainder keeps its leading space. So
    // "1.5 ship key K shift" gives "1.5 K shift", a hold line "1.5 ship hold K 2" gives "1.5 hold
    // K 2", and every other event is dropped.
    words >> time >> vessel >> event;
    std::getline(words, rest);
    if (event == "key") keys.push_back(time + rest);
    else if (event == "hold") keys.push_back(time + " hold" + rest);
  }
  return keys;
}

}  // namespace varn
