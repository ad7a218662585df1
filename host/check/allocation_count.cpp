#include "allocation_count.h"

#include "world.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {

unsigned long long allocations = 0;

// Counts per callback name. The names are the host's string literals, so a pointer identifies
// one; a fixed table, as operator new itself must not allocate.
struct Slot {
  const char* callback = nullptr;
  unsigned long long count = 0;
};
const int kSlots = 32;
Slot slots[kSlots];
bool attributing = false;

}  // namespace

namespace varn {

#ifdef VARN_COUNT_ALLOCATIONS
bool AllocationsCounted() { return true; }
#else
bool AllocationsCounted() { return false; }
#endif
unsigned long long AllocationCount() { return allocations; }

void AttributeAllocations(bool on) {
  if (on) std::fill(slots, slots + kSlots, Slot{});
  attributing = on;
}

std::vector<CallbackAllocations> AllocationsByCallback() {
  const bool was = attributing;
  attributing = false;  // the list below allocates
  std::vector<CallbackAllocations> list;
  for (const Slot& slot : slots)
    if (slot.count > 0) list.push_back({slot.callback ? slot.callback : "the host", slot.count});
  std::sort(list.begin(), list.end(), [](const CallbackAllocations& a, const CallbackAllocations& b) {
    return a.count > b.count;
  });
  attributing = was;
  return list;
}

}  // namespace varn

#ifdef VARN_COUNT_ALLOCATIONS
namespace {

void Attribute() {
  const char* callback = nullptr;
  if (varn::World::Exists()) {
    const varn::World::CallbackInProgress& now = varn::World::Current().callback;
    if (now.vessel) callback = now.name;
  }
  for (Slot& slot : slots) {
    if (slot.count == 0 || slot.callback == callback) {
      slot.callback = callback;
      ++slot.count;
      return;
    }
  }
}

}  // namespace

// Every operator new of the program and of the module libraries it loads comes here.
void* operator new(std::size_t size) {
  ++allocations;
  if (attributing) Attribute();
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#endif
