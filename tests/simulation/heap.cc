// Every form is replaced, since the sanitizers' own do not go through the plain one.

#include "tests/simulation/heap.h"

#include <cstdlib>
#include <new>

namespace {

long liveBlocks = 0;

void* take(std::size_t size) noexcept {
  // `malloc(0)` may return null, so one byte is asked for and null can only mean failure.
  void* const block = std::malloc(size != 0 ? size : 1);
  if (!block) {
    // Ends the program even for the `nothrow` forms, which therefore never return null here.
    std::abort();
  }
  ++liveBlocks;
  return block;
}

void giveBack(void* block) noexcept {
  // Deleting null is allowed and takes nothing off the count.
  liveBlocks -= block != nullptr;
  std::free(block);
}

}  // namespace

long Simulation::liveHeapBlocks() { return liveBlocks; }

// All forms share one counter and `malloc`/`free`, so array, sized and plain forms balance alike.
void* operator new(std::size_t size) { return take(size); }
void* operator new[](std::size_t size) { return take(size); }
void* operator new(std::size_t size, std::nothrow_t const&) noexcept { return take(size); }
void* operator new[](std::size_t size, std::nothrow_t const&) noexcept { return take(size); }
void operator delete(void* block) noexcept { giveBack(block); }
void operator delete[](void* block) noexcept { giveBack(block); }
void operator delete(void* block, std::size_t) noexcept { giveBack(block); }
void operator delete[](void* block, std::size_t) noexcept { giveBack(block); }
