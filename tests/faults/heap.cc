/*
 * Replaces global allocation operators so that tests can count live blocks and make a chosen
 * allocation fail. The `new` forms meet in `allocate`, which asks the shortage in force, if there
 * is one, before it turns to `malloc`; the `delete` forms meet in `release`, which lowers the same
 * count.
 */
#include "tests/faults/heap.h"

#include <cstdlib>
#include <new>

namespace Faults {
namespace {

std::size_t blocks = 0;
Shortage* inForce = nullptr;

void* allocate(std::size_t size) noexcept {
  void* const block = inForce && inForce->refuses() ? nullptr : std::malloc(size);
  blocks += block != nullptr;
  return block;
}

void* allocateOrRaise(std::size_t size) {
  void* const block = allocate(size);
  return block ? block : throw std::bad_alloc();
}

void release(void* block) noexcept {
  blocks -= block != nullptr;
  std::free(block);
}

}  // namespace

std::size_t liveBlocks() { return blocks; }

bool Shortage::refuses() {
  if (hasStruck_) {
    return kind_ == Kind::lasting;
  }
  // With `left_` at 2, two calls see 2 and 1 and pass, and the third sees 0 and strikes. The early
  // return above then keeps the counter from moving again.
  hasStruck_ = left_-- == 0;
  return hasStruck_;
}

// A shortage that has struck is not put in force again, so even a lasting one ends with its scope.
Shortage::Scope::Scope(Shortage& shortage) { inForce = shortage.hasStruck() ? nullptr : &shortage; }
Shortage::Scope::~Scope() { inForce = nullptr; }

}  // namespace Faults

// Every form is spelt out, since a sanitizer's own do not pass through the plain ones.

using Faults::allocate, Faults::allocateOrRaise, Faults::release;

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
