// The state test's view of a vessel: the values of the host's record that a save and a load must
// give back (status, masses, propellant, thruster levels, groups, animation states, attachments,
// meshes and their visibility, lights and beacons), by name, for comparing two records.
#pragma once

#include "check_tests.h"
#include "simulation.h"

#include <string>
#include <vector>

namespace varn {

struct RecordValue {
  std::string name;   // "thruster 0 level"
  bool level = false;  // compared absolutely (levels, animation states), else relatively
  bool number = true;
  double value = 0;
  std::string text;  // what is not a number
};

std::vector<RecordValue> RecordValues(Simulation& sim, const std::string& vessel);

// The value as a finding shows it.
std::string ValueText(const RecordValue& value);

// The first value of after that is not the one of before within the tolerance; false if all are.
// A value missing on either side is a difference too (then its text is "(none)").
bool FirstValueDifference(const std::vector<RecordValue>& before, const std::vector<RecordValue>& after,
                          const Tolerance& tolerance, std::string& name, std::string& expected, std::string& observed);

}  // namespace varn
