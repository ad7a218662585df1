// Scenario files in the simulator's plain-text form: reading one creates its vessels; writing
// asks every vessel for its block.
#include "geometry.h"
#include "text.h"
#include "world.h"

#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>

namespace varn {

namespace {

// A source line after trimming. Its 1-based number is kept so that errors still cite the right
// file line once blank lines are dropped.
struct Line {
  int number;
  std::string text;  // trimmed
};

// One vessel block gathered during the first pass. Vessels are created only after the whole file
// has been read, so a structural error anywhere stops the load before any vessel exists.
struct ShipBlock {
  std::string name, className;
  // The line of the "name:class" header. Errors about the block as a whole cite it, and the
  // block's own lines are numbered from headerLine + 1.
  int headerLine = 0;
  std::string text;  // the block's lines, END excluded
};

// Builds the location prefix for error messages: Where("test.scn", 2) gives "test.scn:2: ", the
// form the tests search for.
std::string Where(const std::string& source, int line) { return source + ":" + std::to_string(line) + ": "; }

}  // namespace

// Reads in two passes. The first walks the lines once, filling the environment, the focus name,
// the kept extra sections and the ship blocks. The second creates each vessel and feeds it its
// block, then links attachments, places children, runs post-creation and sets the focus. Any
// problem returns false at once, with error set to a located message.
bool World::LoadScenario(const std::string& text, const std::string& sourceName, std::string& error) {
  std::vector<Line> lines;
  {
    std::istringstream in(text);
    std::string raw;
    int number = 0;
    while (std::getline(in, raw)) lines.push_back(Line{++number, Trim(raw)});
  }

  std::vector<ShipBlock> ships;
  // Ordered without regard to case, so "Mast1" and "mast1" count as one name.
  std::set<std::string, NoCaseLess> shipNames;
  std::string focusName;
  // Set by BEGIN_SHIPS even when the section lists no vessel, so an empty ships section is
  // accepted but a missing one is not.
  bool sawShips = false;
  // Shared with the section lambda, which leaves it on the closing line so that the outer loop's
  // ++i steps past it.
  size_t i = 0;
  auto fail = [&](int line, const std::string& what) {
    error = Where(sourceName, line) + what;
    return false;
  };
  // Collects lines up to the closing keyword; false if the file ends first.
  auto section = [&](const std::string& closing, std::vector<Line>& into) {
    // Only empty lines are dropped inside a section; lines starting with ';' are kept there. If
    // the file ends first, the error cites the opening line.
    const int opened = lines[i].number;
    for (++i; i < lines.size(); ++i) {
      if (lines[i].text == closing) return true;
      if (!lines[i].text.empty()) into.push_back(lines[i]);
    }
    error = Where(sourceName, opened) + "section has no " + closing;
    return false;
  };

  for (; i < lines.size(); ++i) {
    const std::string& line = lines[i].text;
    if (line.empty() || line[0] == ';') continue;
    if (line == "BEGIN_ENVIRONMENT") {
      std::vector<Line> env;
      if (!section("END_ENVIRONMENT", env)) return false;
      for (const auto& entry : env) {
        // Only an entry beginning exactly "Date " is parsed, into mjd; every other environment
        // line is kept verbatim for saving.
        if (entry.text.compare(0, 5, "Date ") == 0) {
          const std::string value = Trim(entry.text.substr(5));
          // "Date JD 5" fails here. "Date MJD nan" and "Date MJD 1e999" pass this check but fail
          // in ParseFinite, as the tests expect.
          if (value.compare(0, 4, "MJD ") != 0) return fail(entry.number, "expected 'Date MJD <number>'");
          if (!ParseFinite(Trim(value.substr(4)), mjd))
            return fail(entry.number, "'" + entry.text + "' has no valid MJD");
        } else {
          // SaveScenario writes these back in order and adds the Date line from mjd last, so after
          // one save the date sits at the end of the block.
          environment.push_back(entry.text);
        }
      }
    } else if (line == "BEGIN_FOCUS") {
      std::vector<Line> focusLines;
      if (!section("END_FOCUS", focusLines)) return false;
      // Only lines starting "Ship " count; if there are several, the last one wins.
      for (const auto& entry : focusLines)
        if (entry.text.compare(0, 5, "Ship ") == 0) focusName = Trim(entry.text.substr(5));
    } else if (line == "BEGIN_SHIPS") {
      sawShips = true;
      const int opened = lines[i].number;
      bool closed = false;
      for (++i; i < lines.size() && !closed; ++i) {
        const std::string& header = lines[i].text;
        if (header.empty()) continue;
        if (header == "END_SHIPS") {
          closed = true;
          break;
        }
        const auto colon = header.find(':');
        // Refuses "M" (no colon), ":X" (nothing before the colon) and "M:" (nothing after it).
        if (colon == std::string::npos || colon == 0 || colon + 1 == header.size())
          return fail(lines[i].number, "expected '<vessel name>:<class>', found '" + header + "'");
        ShipBlock ship;
        ship.name = Trim(header.substr(0, colon));
        ship.className = Trim(header.substr(colon + 1));
        ship.headerLine = lines[i].number;
        bool ended = false;
        // Block lines are copied as trimmed, blank and ';' lines included, for the vessel's own
        // reader to judge.
        for (++i; i < lines.size(); ++i) {
          if (lines[i].text == "END") {
            ended = true;
            break;
          }
          if (lines[i].text == "END_SHIPS") break;
          ship.text += lines[i].text;
          ship.text += '\n';
        }
        if (!ended) return fail(ship.headerLine, "vessel block '" + ship.name + "' has no END");
        // Names are looked up without regard to case, so they must differ in more than case.
        const auto taken = shipNames.find(ship.name);
        // The message uses the spelling seen first: "Mast1" followed by "mast1" reports 'Mast1'.
        if (taken != shipNames.end()) return fail(ship.headerLine, "a vessel named '" + *taken + "' exists already");
        shipNames.insert(ship.name);
        ships.push_back(std::move(ship));
      }
      if (!closed) return fail(opened, "BEGIN_SHIPS has no END_SHIPS");
    } else if (line.compare(0, 6, "BEGIN_") == 0) {
      // Any other BEGIN_X section needs a matching END_X. Its body is kept as text, re-indented by
      // two spaces with blank lines dropped, and written back before the ships when saving.
      const std::string closing = "END_" + line.substr(6);
      std::vector<Line> body;
      if (!section(closing, body)) return false;
      std::string kept = line + "\n";
      for (const auto& entry : body) kept += "  " + entry.text + "\n";
      extraSections.push_back(kept + closing + "\n");
    } else {
      return fail(lines[i].number, "unexpected line '" + line + "'");
    }
  }
  if (!sawShips) return fail(lines.empty() ? 1 : lines.back().number, "the scenario has no BEGIN_SHIPS section");

  // Create and define every vessel, then hand it its block.
  for (const auto& ship : ships) {
    std::string why;
    VesselRecord* r = CreateVessel(ship.name, ship.className, why);
    if (!r) return fail(ship.headerLine, why);
    // Creation may record errors without returning null; the first such error is reported at the
    // header line.
    if (!errors.empty()) return fail(ship.headerLine, errors.front().message);
    VESSELSTATUS2 status{};
    status.version = 2;
    status.status = 1;  // a block without a STATUS line stands landed where the host has it
    // These are the host's stored position values, so a block that sets no STATUS keeps them.
    status.surf_lng = r->lon, status.surf_lat = r->lat, status.surf_hdg = r->heading;
    FILEHANDLE block = OpenForReading(ship.name, sourceName, ship.headerLine + 1, ship.text, true);
    {
      CallbackScope scope(*this, *r, "clbkLoadStateEx");
      static_cast<VESSEL2*>(r->object)->clbkLoadStateEx(block, &status);
    }
    CloseFile(block, false);
    // Levels queued from PRPLEVEL and THLEVEL are applied only after the load callback, because a
    // module may create its tanks and thrusters inside that callback. Applied earlier, they would
    // find those indexes missing.
    if (!ApplyPendingLevels(*r, error)) return false;
    r->object->DefSetStateEx(&status);
    Advance(*r, Lifecycle::Defined, Lifecycle::Loaded, "clbkLoadStateEx");
    if (!errors.empty()) {
      error = errors.front().message;
      // A message that already starts with the source name keeps its own location; any other
      // message gets the header line, so no prefix is doubled.
      if (error.compare(0, sourceName.size(), sourceName) != 0) error = Where(sourceName, ship.headerLine) + error;
      return false;
    }
  }

  // Children hang on their parents.
  for (const auto& pending : pendingAttachments) {
    VesselRecord& child = *slots[pending.childSlot].record;
    VesselRecord* parent = VesselByName(pending.parentName);
    if (!parent) return fail(pending.line, "ATTACHED names no vessel '" + pending.parentName + "'");
    long childIndex = -1, parentIndex = -1;
    // childPoint counts only child-side points. With points [HOLD parent-side, HANG child-side]
    // and childPoint 0, the first point is skipped and childIndex becomes 1.
    for (long k = 0, seen = 0; k < static_cast<long>(child.attachments.size()); ++k)
      if (child.attachments[static_cast<size_t>(k)].toParent && seen++ == pending.childPoint) childIndex = k;
    for (long k = 0, seen = 0; k < static_cast<long>(parent->attachments.size()); ++k)
      if (!parent->attachments[static_cast<size_t>(k)].toParent && seen++ == pending.parentPoint) parentIndex = k;
    if (childIndex < 0 || parentIndex < 0)
      return fail(pending.line, "ATTACHED names an attachment point that '" +
                                    (childIndex < 0 ? child.name : parent->name) + "' does not have");
    if (parent->attachments[static_cast<size_t>(parentIndex)].other)
      return fail(pending.line, "ATTACHED names a point of '" + parent->name + "' that holds another vessel");
    // For A on B and then B on A, the second link is refused here, so the links never form a loop.
    if (parent == &child || HangsBelow(*parent, child))
      return fail(pending.line, "ATTACHED would hang '" + child.name + "' below itself");
    Link(*parent, static_cast<size_t>(parentIndex), child, static_cast<size_t>(childIndex));
  }
  pendingAttachments.clear();
  for (std::uint32_t slot : order) PlaceAttached(*slots[slot].record, 0);

  // Input focus: the named ship, else the first vessel that takes the focus.
  VesselRecord* focusVessel = nullptr;
  if (!focusName.empty()) {
    focusVessel = VesselByName(focusName);
    if (!focusVessel) return fail(1, "the focus ship '" + focusName + "' is not in the scenario");
  } else {
    // Without a name, the first vessel in order with focusEnabled takes the focus; if no vessel
    // has it, no focus is set.
    for (std::uint32_t slot : order)
      if (!focusVessel && slots[slot].record->focusEnabled) focusVessel = slots[slot].record.get();
  }

  // Post-creation runs only after every link and placement, in creation order, and moves each
  // vessel to Running.
  for (size_t k = 0; k < order.size(); ++k) {
    VesselRecord& r = *slots[order[k]].record;
    {
      CallbackScope scope(*this, r, "clbkPostCreation");
      static_cast<VESSEL2*>(r.object)->clbkPostCreation();
    }
    Advance(r, Lifecycle::Loaded, Lifecycle::Running, "clbkPostCreation");
  }
  if (focusVessel) SetFocus(*focusVessel);
  if (!errors.empty()) {
    error = sourceName + ": " + errors.front().message;
    return false;
  }
  return true;
}

bool World::ApplyPendingLevels(VesselRecord& record, std::string& error) {
  bool ok = true;
  for (const PendingLevel& pending : pendingLevels) {
    if (pending.slot != record.slot || !ok) continue;
    const size_t index = static_cast<size_t>(pending.index);
    if (pending.propellant && index < record.propellants.size()) {
      record.propellants[index].mass = pending.level * record.propellants[index].maxMass;
    } else if (!pending.propellant && index < record.thrusters.size() && record.thrusters[index].alive) {
      record.thrusters[index].level = pending.level;
    } else {
      error = Where(pending.source, pending.line) +
              (pending.propellant ? "PRPLEVEL names tank " : "THLEVEL names thruster ") +
              std::to_string(pending.index) + ", which vessel '" + record.name + "' does not have";
      ok = false;
    }
  }
  pendingLevels.clear();
  return ok;
}

// Writes the environment with the Date line last, then the focus if there is one, then the kept
// extra sections, then one block per vessel not deleted, in order. Each block holds what the
// vessel's save callback wrote, framed by its "name:class" header and END.
std::string World::SaveScenario() {
  std::string text = "BEGIN_ENVIRONMENT\n";
  for (const auto& entry : environment) text += "  " + entry + "\n";
  text += "  Date MJD " + FormatFixed(mjd, 10) + "\n";
  text += "END_ENVIRONMENT\n\n";
  if (VesselRecord* focusVessel = FocusVessel()) text += "BEGIN_FOCUS\n  Ship " + focusVessel->name + "\nEND_FOCUS\n\n";
  for (const auto& kept : extraSections) text += kept + "\n";
  text += "BEGIN_SHIPS\n";
  for (std::uint32_t slot : order) {
    VesselRecord& r = *slots[slot].record;
    if (r.deleted) continue;
    FILEHANDLE block = OpenScenarioWriter();
    {
      CallbackScope scope(*this, r, "clbkSaveState");
      static_cast<VESSEL2*>(r.object)->clbkSaveState(block);
    }
    text += r.name + ":" + r.className + "\n";
    if (OpenFile* file = File(block, "SaveScenario")) text += file->text;
    CloseFile(block, false);
    text += "END\n";
  }
  text += "END_SHIPS\n";
  return text;
}

}  // namespace varn
