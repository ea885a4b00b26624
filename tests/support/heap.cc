#include "tests/support/heap.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<long> allocations = 0;
std::atomic<long> releases = 0;
bool isExhausted = false;

void* tryToTake(std::size_t size) noexcept {
  void* const block = isExhausted ? nullptr : std::malloc(size != 0 ? size : 1);
  allocations += block != nullptr;
  return block;
}

void* take(std::size_t size) {
  void* const block = tryToTake(size);
  return block ? block : throw std::bad_alloc();
}

void giveBack(void* block) noexcept {
  releases += block != nullptr;
  std::free(block);
}

}  // namespace

namespace Support {

long heapAllocations() { return allocations; }
long liveHeapBlocks() { return allocations - releases; }

HeapExhausted::HeapExhausted() { isExhausted = true; }
HeapExhausted::~HeapExhausted() { isExhausted = false; }

}  // namespace Support

// Every form is replaced, since the sanitizers' own do not go through the plain one.
void* operator new(std::size_t size) { return take(size); }
void* operator new[](std::size_t size) { return take(size); }
void* operator new(std::size_t size, std::nothrow_t const&) noexcept { return tryToTake(size); }
void* operator new[](std::size_t size, std::nothrow_t const&) noexcept { return tryToTake(size); }
void operator delete(void* block) noexcept { giveBack(block); }
void operator delete[](void* block) noexcept { giveBack(block); }
void operator delete(void* block, std::size_t) noexcept { giveBack(block); }
void operator delete[](void* block, std::size_t) noexcept { giveBack(block); }
