// The check every number a module hands the host goes through. A NaN or an infinity would only
// spread through the host's record, its physics and its outputs; it fails the run at the call
// that brought it, naming the vessel, the call, the callback in progress and the step. The check
// costs a comparison per number; only a failing one builds a message.
#pragma once

#include "world.h"

#include <cmath>
#include <initializer_list>

namespace varn {

// One argument of a host call: its name in messages and its number or vector.
struct CheckedNumbers {
  CheckedNumbers(const char* what, const double& value) : what(what), values(&value), count(1) {}
  CheckedNumbers(const char* what, const VECTOR3& vector) : what(what), values(vector.data), count(3) {}
  const char* what;
  const double* values;
  int count;
};

// True if every number is finite. Otherwise reports the first one that is not, for the record of
// `vessel` (null: the vessel whose callback is running), and returns false, so that the call can
// leave the record as it was.
inline bool CheckFinite(const VesselRecord* vessel, const char* call, std::initializer_list<CheckedNumbers> numbers) {
  for (const CheckedNumbers& argument : numbers) {
    for (int i = 0; i < argument.count; ++i) {
      if (std::isfinite(argument.values[i])) continue;
      World::Current().ReportNotFinite(vessel, call, argument.what, argument.count == 1 ? -1 : i, argument.values[i]);
      return false;
    }
  }
  return true;
}

}  // namespace varn
