/*
 * Turns a timed script into ScriptEvent records. Each line loses everything from '#' on and is
 * split at whitespace, and lines with no words left are skipped. Every other line must start with
 * a time, a vessel and an event kind, and each kind then checks its own word count and values.
 * Reading stops at the first bad line with a "file:line: message" error, and events accepted
 * before that line stay appended to events. Unknown key and thruster group names get the nearest
 * known name as a hint.
 */
#include "script_reader.h"

#include "key_names.h"
#include "nearest_name.h"
#include "navmode.h"
#include "text.h"

#include <climits>
#include <cstdlib>
#include <sstream>

namespace varn {

namespace {

struct GroupName {
  const char* name;
  int code;
};

// These names are what ParseGroup matches and what the hint offers; matching is exact and
// case-sensitive.
const GroupName kGroups[] = {
    {"main", THGROUP_MAIN},          {"retro", THGROUP_RETRO},          {"hover", THGROUP_HOVER},
    {"pitchup", THGROUP_ATT_PITCHUP}, {"pitchdown", THGROUP_ATT_PITCHDOWN}, {"yawleft", THGROUP_ATT_YAWLEFT},
    {"yawright", THGROUP_ATT_YAWRIGHT}, {"bankleft", THGROUP_ATT_BANKLEFT}, {"bankright", THGROUP_ATT_BANKRIGHT},
    {"right", THGROUP_ATT_RIGHT},    {"left", THGROUP_ATT_LEFT},        {"up", THGROUP_ATT_UP},
    {"down", THGROUP_ATT_DOWN},      {"forward", THGROUP_ATT_FORWARD},  {"back", THGROUP_ATT_BACK},
    {"user", THGROUP_USER},
};

// A listed name wins. Otherwise the text must be a whole non-negative decimal that fits an int:
// "3" gives 3, while "-1", "3x" and "" are refused.
bool ParseGroup(const std::string& text, int& code) {
  for (const GroupName& group : kGroups) {
    if (text == group.name) {
      code = group.code;
      return true;
    }
  }
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  // strtol on an empty text leaves end on the terminator, which would pass the *end test, so
  // emptiness is checked on its own.
  if (text.empty() || *end || value < 0 || value > INT_MAX) return false;
  code = static_cast<int>(value);
  return true;
}

// "unknown <what> '<word>'", with the nearest known name where one is near.
std::string Unknown(const char* what, const std::string& word, const std::vector<std::string>& known) {
  // The "did you mean" part is added only when NearestName returns a name.
  const std::string nearest = NearestName(word, known);
  return std::string("unknown ") + what + " '" + word + "'" + (nearest.empty() ? "" : " (did you mean '" + nearest + "'?)");
}

std::vector<std::string> GroupNames() {
  std::vector<std::string> names;
  for (const GroupName& group : kGroups) names.push_back(group.name);
  return names;
}

}  // namespace

bool ReadScript(const std::string& text, const std::string& fileName, std::vector<ScriptEvent>& events,
                std::string& error) {
  std::istringstream in(text);
  std::string raw;
  int number = 0;
  while (std::getline(in, raw)) {
    ++number;
    // Everything after '#' is a comment, even in the middle of a word.
    const auto hash = raw.find('#');
    if (hash != std::string::npos) raw.erase(hash);
    std::istringstream fields(raw);
    std::vector<std::string> words;
    for (std::string word; fields >> word;) words.push_back(word);
    if (words.empty()) continue;

    auto fail = [&](const std::string& what) {
      error = fileName + ":" + std::to_string(number) + ": " + what;
      return false;
    };
    ScriptEvent event;
    event.line = number;
    if (words.size() < 3) return fail("expected '<time> <vessel> <event> ...'");
    // Times must be finite and not negative; nothing here checks that events come in time order.
    if (!ParseFinite(words[0], event.time) || event.time < 0) return fail("'" + words[0] + "' is not a time");
    event.vessel = words[1];
    const std::string& kind = words[2];
    unsigned code = 0;
    if (kind == "key") {
      event.kind = ScriptEvent::Kind::Key;
      if (words.size() < 4 || words.size() > 5) return fail("expected '<time> <vessel> key <KEY> [shift|ctrl]'");
      if (!ScanCodeOf(words[3], code)) return fail(Unknown("key", words[3], KeyNames()));
      event.key = code;
      if (words.size() == 5) {
        // The modifier is stored as a code. Shift and ctrl each have their own code, and any other
        // word is refused.
        if (words[4] == "shift") event.modifier = 0x2A;
        else if (words[4] == "ctrl") event.modifier = 0x1D;
        else return fail("unknown modifier '" + words[4] + "' (shift or ctrl)");
      }
    } else if (kind == "hold") {
      event.kind = ScriptEvent::Kind::Hold;
      if (words.size() != 5) return fail("expected '<time> <vessel> hold <KEY> <seconds>'");
      if (!ScanCodeOf(words[3], code)) return fail(Unknown("key", words[3], KeyNames()));
      event.key = code;
      if (!ParseFinite(words[4], event.value) || event.value <= 0)
        return fail("'" + words[4] + "' is not a positive number of seconds");
    } else if (kind == "focus") {
      event.kind = ScriptEvent::Kind::Focus;
      if (words.size() != 3) return fail("expected '<time> <vessel> focus'");
    } else if (kind == "group") {
      event.kind = ScriptEvent::Kind::Group;
      if (words.size() != 5) return fail("expected '<time> <vessel> group <type> <level>'");
      if (!ParseGroup(words[3], event.group)) return fail(Unknown("thruster group", words[3], GroupNames()));
      if (!ParseFinite(words[4], event.value) || event.value < 0 || event.value > 1)
        return fail("'" + words[4] + "' is not a level from 0 to 1");
    } else if (kind == "accel") {
      event.kind = ScriptEvent::Kind::Accel;
      // accel acts on no vessel, so its vessel field must be "-".
      if (words.size() != 4 || event.vessel != "-") return fail("expected '<time> - accel <factor>'");
      if (!ParseFinite(words[3], event.value) || event.value < kMinTimeAcceleration ||
          event.value > kMaxTimeAcceleration)
        return fail("'" + words[3] + "' is not a factor from 0.1 to 100000");
    } else if (kind == "navmode") {
      event.kind = ScriptEvent::Kind::Navmode;
      if (words.size() != 5) return fail("expected '<time> <vessel> navmode <mode> on|off'");
      // A zero from NavmodeByName means the name is unknown; the mode is stored in the group
      // field.
      event.group = NavmodeByName(words[3].c_str());
      if (!event.group)
        return fail("unknown navigation mode '" + words[3] +
                    "' (killrot, hlevel, prograde, retrograde, normal, antinormal or holdalt)");
      if (words[4] != "on" && words[4] != "off") return fail("'" + words[4] + "' is neither on nor off");
      // Stored as 1 for on and 0 for off.
      event.value = words[4] == "on" ? 1 : 0;
    } else {
      return fail("unknown event '" + kind + "' (key, hold, focus, group, accel or navmode)");
    }
    // Events are appended in file order, with no sorting.
    events.push_back(event);
  }
  return true;
}

}  // namespace varn
