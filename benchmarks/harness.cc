/*
 * Reads and prepares the allocator's heap, and runs work in forked children that report through a
 * pipe. A child that fails writes no result, so the parent finds the pipe at its end and `receive`
 * raises.
 */
#include "benchmarks/harness.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <iostream>
#include <stdexcept>
#include <vector>

namespace Bench {

double heapInUse() {
  auto const heap = mallinfo2();
  return static_cast<double>(heap.uordblks + heap.hblkhd);
}

void warmHeap(std::size_t bytes) {
  // Large blocks now come from the heap instead of mappings of their own, and freed memory is not
  // handed back. Without both settings the pages touched below would be lost when `block` is
  // freed.
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, -1);
  std::vector<char> block(bytes, 1);
  benchmark::DoNotOptimize(block.data());
}

void verify(bool holds, char const* otherwise) {
  if (!holds) {
    throw std::runtime_error(otherwise);
  }
}

Process::Process(std::function<void(int output)> const& body) {
  std::array<int, 2> ends{};
  verify(pipe(ends.data()) == 0, "cannot make a pipe");
  id_ = fork();
  verify(id_ >= 0, "cannot start a process");
  if (id_ == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    try {
      body(ends[1]);
    } catch (std::exception const& error) {
      std::cerr << error.what() << '\n';
    }
    // Leaves without running the exit handlers and static destructors that were inherited from the
    // parent.
    _exit(0);
  }
  // While the parent held this end open, a read from a dead child would block for ever.
  close(ends[1]);
  output_ = ends[0];
}

Process::~Process() {
  kill(id_, SIGKILL);
  waitpid(id_, nullptr, 0);
  close(output_);
}

void Process::pause() const {
  kill(id_, SIGSTOP);
  // Returns once the child has really stopped, since the signal alone does not wait for that.
  waitpid(id_, nullptr, WUNTRACED);
}

void Process::resume() const { kill(id_, SIGCONT); }

void Process::send(int output, void const* bytes, std::size_t size) {
  verify(write(output, bytes, size) == static_cast<ssize_t>(size), "cannot report a result");
}

void Process::receive(void* bytes, std::size_t size) const {
  verify(read(output_, bytes, size) == static_cast<ssize_t>(size), "a process gave no result");
}

}  // namespace Bench
