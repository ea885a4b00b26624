/*
 * Replaces the global allocation operators so that tests can count blocks and make chosen
 * allocations fail. Each `new` passes through `allocate`, which asks the `Shortage` in force, if
 * there is one, before it turns to `malloc`; each `delete` passes through `release`.
 */
#include "tests/support/heap.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace Support {
namespace {

// Constant initialisation makes the counters usable by allocations that happen before `main`.
std::atomic<std::size_t> taken = 0;
std::atomic<std::size_t> returned = 0;
Shortage* inForce = nullptr;

void* allocate(std::size_t size) noexcept {
  void* const block = inForce && inForce->refuses() ? nullptr : std::malloc(size);
  // A refused or failed allocation is not counted, so `liveBlocks` needs no correction for it.
  taken += block != nullptr;
  return block;
}

void* allocateOrRaise(std::size_t size) {
  void* const block = allocate(size);
  return block ? block : throw std::bad_alloc();
}

void release(void* block) noexcept {
  // Deleting null is legal and gives back no block.
  returned += block != nullptr;
  std::free(block);
}

}  // namespace

std::size_t allocatedBlocks() { return taken; }
std::size_t liveBlocks() { return taken - returned; }

bool Shortage::refuses() {
  if (hasStruck_) {
    return kind_ == Kind::lasting;
  }
  // With `left_` at 2, two calls succeed and bring it to 0, and the third strikes. The wrap-around
  // of `left_` at that point does no harm, as later calls return above.
  hasStruck_ = left_-- == 0;
  return hasStruck_;
}

// A lasting shortage goes on refusing until the end of the scope in which it struck. Scopes must
// not be nested, since the inner one's end clears the pointer for both.
Shortage::Scope::Scope(Shortage& shortage) { inForce = shortage.hasStruck() ? nullptr : &shortage; }
Shortage::Scope::~Scope() { inForce = nullptr; }

}  // namespace Support

// Every form is spelt out, since a sanitizer's own do not pass through the plain ones.

using Support::allocate, Support::allocateOrRaise, Support::release;

void* operator new(std::size_t size) { return allocateOrRaise(size); }
void* operator new[](std::size_t size) { return allocateOrRaise(size); }
void* operator new(std::size_t size, std::nothrow_t const&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, std::nothrow_t const&) noexcept { return allocate(size); }

void operator delete(void* block) noexcept { release(block); }
void operator delete[](void* block) noexcept { release(block); }
void operator delete(void* block, std::size_t) noexcept { release(block); }
void operator delete[](void* block, std::size_t) noexcept { release(block); }
void operator delete(void* block, std::nothrow_t const&) noexcept { release(block); }
void operator delete[](void* block, std::nothrow_t const&) noexcept { release(block); }
