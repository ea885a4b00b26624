// Watches the heap of the whole program, the libraries included. heap.cc replaces `operator new`,
// so it is not part of the support library: a program that wants it lists it among its sources.

#pragma once

namespace Support {

/// The blocks that `new` has handed out so far.
long heapAllocations();

/// Those of them that have not come back.
long liveHeapBlocks();

/// Every allocation fails while one of these lives.
class HeapExhausted {
 public:
  HeapExhausted();
  HeapExhausted(HeapExhausted const&) = delete;
  HeapExhausted& operator=(HeapExhausted const&) = delete;
  ~HeapExhausted();
};

}  // namespace Support
