// Heap allocations through operator new since the program started, counted where the build
// allows it (the sanitizer builds keep their own allocator and are not counted). While
// attribution is on, each allocation is also counted against the host callback in progress
// (or against the host itself, outside callbacks), so that a finding can name the callback.
#pragma once

#include <string>
#include <vector>

namespace varn {

bool AllocationsCounted();
unsigned long long AllocationCount();

struct CallbackAllocations {
  std::string callback;  // "clbkPostStep"; "the host" outside module callbacks
  unsigned long long count = 0;
};

// Starts counting per callback afresh, or stops.
void AttributeAllocations(bool on);
// The counts since attribution started, most first.
std::vector<CallbackAllocations> AllocationsByCallback();

}  // namespace varn
