// What every case measures with: a clock, the heap's books, and other processes.

#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <type_traits>

namespace Bench {

/// Every process of the machine reads the same time from it.
using Clock = std::chrono::steady_clock;

inline double nanoseconds(Clock::duration duration) {
  return std::chrono::duration<double, std::nano>(duration).count();
}

/// The nanoseconds that `work` takes.
template <class Work>
double timeOf(Work&& work) {
  auto const start = Clock::now();
  work();
  return nanoseconds(Clock::now() - start);
}

/// The bytes that the allocator has handed out, its own overhead for each block included.
double heapInUse();

/// Gives the allocator `bytes` of free memory whose pages have been touched. The first touch of a
/// page can cost more than all the work that is done in it, above all in a virtual machine.
void warmHeap(std::size_t bytes);

/// Raises `std::runtime_error` unless `holds`: a figure for wrong work is no figure.
void verify(bool holds, char const* otherwise);

/// A forked process, which ends with this object at the latest.
class Process {
 public:
  /// Runs `body` there. It is given the descriptor that `receive` reads from.
  explicit Process(std::function<void(int output)> const& body);
  Process(Process const&) = delete;
  Process& operator=(Process const&) = delete;
  ~Process();

  void pause() const;
  void resume() const;

 protected:
  static void send(int output, void const* bytes, std::size_t size);
  /// Raises `std::runtime_error` if the process has failed.
  void receive(void* bytes, std::size_t size) const;

 private:
  pid_t id_;
  int output_;
};

/// A process that works out one `Result`.
template <class Result>
class Task : public Process {
  static_assert(std::is_trivially_copyable_v<Result>);

 public:
  explicit Task(std::function<Result()> const& work)
      : Process([&](int output) {
          Result const result = work();
          send(output, &result, sizeof result);
        }) {}

  /// Waits for it.
  Result result() const {
    Result result{};
    receive(&result, sizeof result);
    return result;
  }
};

/// Runs `work` in a process of its own, which leaves this one's heap as it is.
template <class Work>
auto apart(Work work) {
  return Task<decltype(work())>(work).result();
}

}  // namespace Bench
