// The replay of a finding as files a user can run: the scenario, the key script and, for a state
// that did not load back alike, the save; with the `varnsim run` command that shows it again.
#pragma once

#include "check_trail.h"

#include <string>
#include <vector>

namespace varn {

struct ReplayFiles {
  std::string scenario, script, saved;  // paths; saved only where the replay has a save
  std::string command;                  // varnsim run <scenario> --script <script> --until <t> ...
};

// Writes <folder>/<base>.scn, <base>.script (and <base>.saved.scn); false with a message if a
// file cannot be written. The command runs `program` on the same module and class folders.
bool WriteReplay(const Replay& replay, const std::string& folder, const std::string& base, const std::string& program,
                 const std::string& modulesDir, const std::string& configDir, ReplayFiles& files, std::string& error);

// The key presses and holds of a replay's script, "<time> <KEY> [shift|ctrl]" or
// "<time> hold <KEY> <seconds>", in order.
std::vector<std::string> KeySequence(const Replay& replay);

// A word as the shell reads it back: quoted where it needs to be.
std::string ShellWord(const std::string& word);

}  // namespace varn
