// Heap allocations through operator new since the program started, counted where the build
// allows it (the sanitizer builds keep their own allocator and are not counted).
#pragma once

namespace varn {

bool AllocationsCounted();
unsigned long long AllocationCount();

}  // namespace varn
