// The keys test (every key in states that random walks reach) and the state test (save and load
// round trips, malformed values for the module's own scenario keys).
#include "check_kit.h"
#include "check_state_values.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>

namespace varn {

namespace {

// A seeded walk, then every scan code down and up, plain, with Shift and with Ctrl.
bool WalkAndSweep(const CheckContext& context, std::uint64_t seed, const std::string& phase,
                  std::vector<int>& consumed, std::string& problem, Finding& finding) {
  std::string error;
  // Every other walk starts near the pad.
  auto sim = LoadSubject(context, SubjectScenario(context, context.className, 1, {}, false, seed % 2 == 1), error);
  if (!sim) {
    problem = "the vessel does not load: " + error;
    return false;
  }
  Walker walker(context, *sim);
  walker.activity = phase;
  Rng rng(seed);
  bool ok = walker.RandomWalk(rng, 20 * context.level);
  for (DWORD key = 0; ok && key < 256; ++key) {
    for (DWORD modifier : kModifiers) {
      if (!walker.Press(key, modifier)) {
        ok = false;
        break;
      }
    }
  }
  consumed = walker.consumed;
  problem = walker.problem;
  finding = walker.finding;
  return ok;
}

// The module's own keys in a saved block, and each line's value.
std::map<std::string, std::string> OwnLines(const std::string& scenario) {
  std::map<std::string, std::string> own;
  for (const std::string& line : BlockLines(scenario, kSubject)) {
    const auto space = line.find(' ');
    const std::string key = line.substr(0, space);
    if (!key.empty() && !IsHostKey(key)) own[key] = space == std::string::npos ? "" : line.substr(space + 1);
  }
  return own;
}

// The scenario with the subject's line for key given value (added if the block has none).
std::string WithLine(const std::string& scenario, const std::string& key, const std::string& value) {
  std::istringstream in(scenario);
  std::string out;
  bool inside = false, written = false;
  for (std::string line; std::getline(in, line);) {
    if (!inside && line.compare(0, std::string(kSubject).size() + 1, std::string(kSubject) + ":") == 0) {
      inside = true;
    } else if (inside && !written) {
      const std::string trimmed = line.substr(std::min(line.find_first_not_of(' '), line.size()));
      if (trimmed == "END" || trimmed == key || trimmed.compare(0, key.size() + 1, key + " ") == 0) {
        out += "  " + key + (value.empty() ? "" : " " + value) + "\n";
        written = true;
        if (trimmed != "END") continue;
      }
    }
    out += line + "\n";
  }
  return out;
}

// Malformed values for a key whose saved value was value.
std::vector<std::string> MalformedValues(const std::string& value, int level) {
  std::string longLine;
  while (longLine.size() < 10240) longLine += "1234567890";
  std::vector<std::string> tokens;
  std::istringstream words(value);
  for (std::string word; words >> word;) tokens.push_back(word);
  const std::vector<std::string> bad = {"x", "abc", "+", "-", ".", "1e308", "-1e308", "nan", "inf", "-inf",
                                        std::string(300, '9'), std::string("1\0" "2", 3), "\xC3\xA9\xFF\xFE"};
  std::vector<std::string> values = {"", longLine};
  if (tokens.size() > 1) values.push_back(tokens[0]);  // one value of two or more
  // Each bad value alone, and at higher levels in each place of a multi-value line.
  for (const std::string& word : bad) {
    values.push_back(word);
    for (size_t place = 0; level >= 7 && tokens.size() > 1 && place < tokens.size(); ++place) {
      std::string line;
      for (size_t k = 0; k < tokens.size(); ++k) line += (k ? " " : "") + (k == place ? word : tokens[k]);
      values.push_back(line);
    }
  }
  return values;
}

std::string Printable(const std::string& text) {
  std::string out;
  for (unsigned char c : text.substr(0, 40)) {
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, c < 0x20 || c >= 0x7F ? "\\x%02X" : "%c", c);
    out += escaped;
  }
  return text.size() > 40 ? out + "... (" + std::to_string(text.size()) + " bytes)" : out;
}

// A state of the vessel reached by a walk and what it saved there.
struct SavedState {
  std::string where;
  std::string text;
  std::vector<RecordValue> values;  // the host's record when it saved
  size_t scriptLines = 0;           // of the walk's script, up to this state
  double time = 0;
};

// The scenario without the subject's block line number index (0 = the first line of the block).
std::string WithoutLine(const std::string& scenario, size_t index) {
  std::istringstream in(scenario);
  std::string out;
  bool inside = false;
  size_t number = 0;
  for (std::string line; std::getline(in, line);) {
    if (inside && line == "END") inside = false;
    if (inside && number++ == index) continue;
    if (!inside && line.compare(0, std::string(kSubject).size() + 1, std::string(kSubject) + ":") == 0) inside = true;
    out += line + "\n";
  }
  return out;
}

// The line of the saved block that gives the value its loaded state: the one whose absence
// changes that value. Empty if no line does (the save has nothing that carries it).
std::string CarrierLine(const CheckContext& context, const std::string& saved, const std::string& name,
                        const std::string& loaded) {
  const std::vector<std::string> lines = BlockLines(saved, kSubject);
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string error;
    auto sim = LoadSubject(context, WithoutLine(saved, i), error);
    if (!sim) continue;
    for (const RecordValue& value : RecordValues(*sim, kSubject))
      if (value.name == name && ValueText(value) != loaded) return lines[i];
  }
  return "";
}

// The values of a record that the module is not documented to leave out of its save.
std::vector<RecordValue> Compared(const CheckContext& context, std::vector<RecordValue> values) {
  for (const Expectation& expected : Expectations()) {
    if (!expected.values || context.moduleName != expected.module || std::string("state") != expected.test) continue;
    const std::string prefix = expected.values;
    auto documented = [&prefix](const RecordValue& v) { return v.name.compare(0, prefix.size(), prefix) == 0; };
    values.erase(std::remove_if(values.begin(), values.end(), documented), values.end());
  }
  return values;
}

// Loads a save into a new simulation: the host's record must be the one that was saved, within
// the tolerance; and saving again must give the same text.
bool RoundTrip(const CheckContext& context, const SavedState& state, std::string& problem, Finding& finding) {
  std::string error;
  auto sim = LoadSubject(context, state.text, error);
  if (!sim) {
    problem = "the save does not load back: " + error;
    return false;
  }
  std::string name;
  if (FirstValueDifference(state.values, Compared(context, RecordValues(*sim, kSubject)), context.tolerance, name,
                           finding.expected, finding.observed)) {
    sim.reset();  // one simulation at a time
    const std::string line = CarrierLine(context, state.text, name, finding.observed);
    problem = "saved and loaded, " + name + " is " + finding.observed + ", was " + finding.expected + " (" +
              (line.empty() ? "no saved line carries it" : "carried by the saved line '" + line + "'") + ")";
    return false;
  }
  const std::string again = sim->SaveScenario();
  const std::string difference = FirstDifference(state.text, again);
  if (!difference.empty()) problem = "saved, loaded and saved again, the save changed: " + difference;
  return difference.empty();
}

// Loads the scenario with one malformed line, steps, saves and loads that save.
bool Malformed(const CheckContext& context, const std::string& scenario, const std::string& what,
               std::string& problem) {
  std::string error, saved;
  {
    auto sim = LoadSubject(context, scenario, error);
    if (!sim) {
      problem = what + ": the scenario does not load: " + error;
      return false;
    }
    Walker walker(context, *sim);
    if (!walker.Check("loading") || !walker.Steps(5)) {
      problem = what + ": " + walker.problem;
      return false;
    }
    saved = sim->SaveScenario();
  }
  problem = NonFiniteSaved(saved);
  if (!problem.empty()) {
    problem = what + ": " + problem;
    return false;
  }
  auto sim = LoadSubject(context, saved, error);
  if (!sim) problem = what + ": its save does not load back: " + error;
  return sim != nullptr;
}

}  // namespace

Outcome CheckKeys(const CheckContext& context) {
  const int walks = 1 + context.level / 2;
  for (int w = 0; w < walks; ++w) {
    const std::string walk = "walk " + std::to_string(w + 1) + " of " + std::to_string(walks);
    std::vector<int> first, second;
    std::string problem;
    Finding finding;
    if (!WalkAndSweep(context, context.seed + w, walk + " then every key", first, problem, finding))
      return Fail("walk " + std::to_string(w + 1) + ", " + problem, finding);
    if (!WalkAndSweep(context, context.seed + w, walk + " again", second, problem, finding))
      return Fail("walk " + std::to_string(w + 1) + " repeated, " + problem, finding);
    for (size_t i = 0; i < first.size() && i < second.size(); ++i) {
      if (first[i] != second[i])
        return Fail("walk " + std::to_string(w + 1) + ": press " + std::to_string(i + 1) + " was " +
                    (first[i] ? "consumed" : "passed on") + " the first time and " +
                    (second[i] ? "consumed" : "passed on") + " the second, in the same state");
    }
  }
  return Pass(std::to_string(walks) + " walks, each followed by all 768 key presses");
}

Outcome CheckState(const CheckContext& context) {
  const int walks = 1 + context.level / 2;
  std::string problem, first, last;
  int trips = 0;
  for (int w = 0; w <= walks; ++w) {
    // Walk 0 starts from the state as loaded; the others from seeded random walks. From there
    // each key is pressed in turn, and every state on the way is saved.
    context.phase(w == 0 ? std::string("the state as loaded, then each key: save, load, save")
                         : "walk " + std::to_string(w) + ", then each key: save, load, save");
    std::string error;
    std::vector<SavedState> saves;
    Replay walk;
    {
      auto sim = LoadSubject(context, SubjectScenario(context, context.className, 1, {}, false, w % 2 == 1), error);
      if (!sim) return Fail("the vessel does not load: " + error);
      Walker walker(context, *sim);
      Rng rng(context.seed + static_cast<std::uint64_t>(w));
      if (!walker.RandomWalk(rng, w == 0 ? 0 : 10 * context.level)) return Fail(walker.problem, walker.finding);
      const std::string start = w == 0 ? "as loaded" : "after walk " + std::to_string(w) + (w % 2 ? " near the pad" : "");
      auto save = [&](const std::string& where) {
        saves.push_back(SavedState{where, sim->SaveScenario(), Compared(context, RecordValues(*sim, kSubject)),
                                   context.trail->Now().script.size(), sim->Time()});
      };
      save(start);
      (w == 0 ? first : last) = saves.back().text;
      for (DWORD key = 1; key < 256; ++key) {
        for (DWORD modifier : kModifiers) {
          if (context.level < 7 && modifier == 0x1D) continue;
          if (!walker.Press(key, modifier)) return Fail(start + ", " + walker.problem, walker.finding);
          save(start + " and " + KeyText(key, modifier));
        }
      }
      walk = context.trail->Now();
    }
    for (const SavedState& save : saves) {
      Finding finding;
      problem = NonFiniteSaved(save.text);
      if (problem.empty()) RoundTrip(context, save, problem, finding);
      if (!problem.empty()) {
        // The replay reaches the state that was saved; the save is kept beside it.
        finding.replay = walk;
        finding.replay.script.resize(save.scriptLines);
        finding.replay.until = save.time;
        finding.replay.saved = save.text;
        return Fail(save.where + ", " + problem, finding);
      }
      ++trips;
    }
  }

  // The module's own keys, from what it saved; each value fed to the state as loaded.
  std::map<std::string, std::string> own = OwnLines(first);
  for (const auto& line : OwnLines(last)) own.insert(line);
  int cases = 0;
  for (const auto& line : own) {
    context.phase("malformed values for " + line.first);
    for (const std::string& value : MalformedValues(line.second, context.level)) {
      ++cases;
      if (!Malformed(context, WithLine(first, line.first, value), "'" + line.first + " " + Printable(value) + "'",
                     problem))
        return Fail(problem);
    }
  }
  std::string keys;
  for (const auto& line : own) keys += (keys.empty() ? "" : " ") + line.first;
  return Pass(std::to_string(trips) + " saved states loaded back; " + std::to_string(cases) + " malformed lines for " +
              (keys.empty() ? "no keys of its own" : keys));
}

}  // namespace varn
