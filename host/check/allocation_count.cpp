#include "allocation_count.h"

#include <cstdlib>
#include <new>

namespace {
unsigned long long allocations = 0;
}

namespace varn {

#ifdef VARN_COUNT_ALLOCATIONS
bool AllocationsCounted() { return true; }
#else
bool AllocationsCounted() { return false; }
#endif
unsigned long long AllocationCount() { return allocations; }

}  // namespace varn

#ifdef VARN_COUNT_ALLOCATIONS
// Every operator new of the program and of the module libraries it loads comes here.
void* operator new(std::size_t size) {
  ++allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#endif
