/*
 * Snapshots a vessel's record in the simulation as a flat list of named values and compares two
 * such lists, reporting the first value that differs. RecordValues turns landing or orbit data,
 * masses, thruster and group levels, animations, attachments, meshes, lights and beacons into
 * number or text entries. FirstValueDifference matches entries by name and compares them with
 * Same, which applies the Tolerance: an absolute bound for level values and a relative bound for
 * other numbers.
 */
#include "check_state_values.h"

#include "world.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

namespace varn {

namespace {

// Setting level makes Same compare the value with the absolute tolerance.level instead of the
// relative bound.
void Number(std::vector<RecordValue>& values, const std::string& name, double value, bool level = false) {
  values.push_back(RecordValue{name, level, true, value, ""});
}

void Text(std::vector<RecordValue>& values, const std::string& name, const std::string& text) {
  values.push_back(RecordValue{name, false, false, 0, text});
}

// Number and text entries never match each other, and texts must be equal. With relative 1e-6, 0
// against 5e-7 matches (5e-7 ≤ 1e-6·1), while 1000 against 1000.01 does not (0.01 > 1e-6·1000.01).
// The equality test first also lets equal infinities match, whose difference would be NaN.
bool Same(const RecordValue& a, const RecordValue& b, const Tolerance& tolerance) {
  if (a.number != b.number) return false;
  if (!a.number) return a.text == b.text;
  if (a.value == b.value) return true;
  const double difference = std::fabs(a.value - b.value);
  if (a.level) return difference <= tolerance.level;
  // Relative, and absolute below 1, so that values about zero are not held to nothing.
  return difference <= tolerance.relative * std::max({1.0, std::fabs(a.value), std::fabs(b.value)});
}

}  // namespace

std::vector<RecordValue> RecordValues(Simulation& sim, const std::string& vessel) {
  std::vector<RecordValue> values;
  const VesselRecord* found = sim.Find(vessel);
  // An unknown vessel gives an empty list.
  if (!found) return values;
  const VesselRecord& r = *found;
  World& world = sim.GetWorld();
  // Builds names such as "propellant 0 mass (kg)", or "attachment 2" when the field is empty.
  auto numbered = [](const char* what, size_t i, const char* field) {
    return std::string(what) + " " + std::to_string(i) + (*field ? " " : "") + field;
  };
  // Landed vessels get surface coordinates and heading, free ones position and velocity. A vessel
  // that lands or lifts off therefore differs in "status" and in names found in only one list.
  Text(values, "status", r.landed ? "landed" : "free");
  if (r.landed) {
    Number(values, "longitude (rad)", r.lon);
    Number(values, "latitude (rad)", r.lat);
    Number(values, "heading (rad)", r.heading);
  } else {
    const char* axes[] = {"x", "y", "z"};
    for (int k = 0; k < 3; ++k) Number(values, std::string("position ") + axes[k] + " (m)", r.rpos.data[k]);
    for (int k = 0; k < 3; ++k) Number(values, std::string("velocity ") + axes[k] + " (m/s)", r.rvel.data[k]);
  }
  Number(values, "empty mass (kg)", r.emptyMass);
  for (size_t i = 0; i < r.propellants.size(); ++i) {
    Number(values, numbered("propellant", i, "mass (kg)"), r.propellants[i].mass);
    Number(values, numbered("propellant", i, "capacity (kg)"), r.propellants[i].maxMass);
  }
  // Dead thrusters are left out, and each kept one is numbered by its place in the list.
  for (size_t i = 0; i < r.thrusters.size(); ++i)
    if (r.thrusters[i].alive) Number(values, numbered("thruster", i, "level"), r.thrusters[i].level, true);
  // Groups by type (and order within the type), as a module may rebuild a group under a new index.
  std::map<int, int> ofType;
  // Groups are named by type and by a running count per type, so the second live group of type 3
  // is "group of type 3 #2". Dead groups do not take a count.
  for (const ThrusterGroupEntry& group : r.groups) {
    if (!group.alive) continue;
    const std::string name =
        "group of type " + std::to_string(group.type) + " #" + std::to_string(++ofType[static_cast<int>(group.type)]);
    // A group's level is its first thruster's: the levels a group sets are the same throughout.
    const ThrusterEntry* first = nullptr;
    // Looks for a live thruster whose handle equals the group's first thruster. A group with no
    // thrusters, or whose first thruster is dead or not found, gets only its thruster count.
    for (size_t k = 0; k < r.thrusters.size() && !group.thrusters.empty(); ++k)
      if (world.SubHandle<THRUSTER_HANDLE>(r, r.thrusterGen, k) == group.thrusters[0] && r.thrusters[k].alive)
        first = &r.thrusters[k];
    Text(values, name + " thrusters", std::to_string(group.thrusters.size()));
    if (first) Number(values, name + " level", first->level, true);
  }
  for (size_t i = 0; i < r.animations.size(); ++i)
    Number(values, numbered("animation", i, "state"), r.animations[i].state, true);
  for (size_t i = 0; i < r.attachments.size(); ++i) {
    const AttachmentEntry& point = r.attachments[i];
    const VesselRecord* other = world.Vessel(point.other);
    Text(values, numbered("attachment", i, ""),
         "'" + point.id + "' " + (other ? "attached to '" + other->name + "'" : "free"));
  }
  for (size_t i = 0; i < r.meshes.size(); ++i)
    Text(values, numbered("mesh", i, ""),
         "'" + r.meshes[i].name + "' visibility " + std::to_string(r.meshes[i].visibility));
  for (size_t i = 0; i < r.lights.size(); ++i)
    Text(values, numbered("light", i, ""), r.lights[i]->IsActive() ? "on" : "off");
  for (size_t i = 0; i < r.beacons.size(); ++i)
    Text(values, numbered("beacon", i, ""), r.beacons[i] && r.beacons[i]->active ? "on" : "off");
  return values;
}

std::string ValueText(const RecordValue& value) {
  if (!value.number) return value.text;
  char text[40];
  // %.9g keeps nine significant digits, so 1/3 prints as 0.333333333 and 0.1 as 0.1.
  std::snprintf(text, sizeof text, "%.9g", value.value);
  return text;
}

bool FirstValueDifference(const std::vector<RecordValue>& before, const std::vector<RecordValue>& after,
                          const Tolerance& tolerance, std::string& name, std::string& expected, std::string& observed) {
  // Lookup is linear and by name, so with duplicate names only the first entry is ever matched.
  auto find = [](const std::vector<RecordValue>& values, const std::string& wanted) -> const RecordValue* {
    for (const RecordValue& value : values)
      if (value.name == wanted) return &value;
    return nullptr;
  };
  // before is scanned first, so a changed or vanished value is reported before any name that is
  // new in after, which then gets expected "(none)". The function returns false only when every
  // name matches within tolerance.
  for (const RecordValue& a : before) {
    const RecordValue* b = find(after, a.name);
    if (b && Same(a, *b, tolerance)) continue;
    name = a.name;
    expected = ValueText(a);
    observed = b ? ValueText(*b) : "(none)";
    return true;
  }
  for (const RecordValue& b : after) {
    if (find(before, b.name)) continue;
    name = b.name;
    expected = "(none)";
    observed = ValueText(b);
    return true;
  }
  return false;
}

}  // namespace varn
