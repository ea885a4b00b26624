#pragma once

#include <memory>
#include <span>
#include <string_view>

namespace Kiv {

/// A queue of bytes in one piece of memory: appended at the back, consumed from the front.
class ByteBuffer {
 public:
  /// It grows past `usualCapacity` when it must, and gives that back once it is empty.
  explicit ByteBuffer(std::size_t usualCapacity) noexcept : usualCapacity_(usualCapacity) {}

  char* data() const noexcept { return storage_.get() + begin_; }
  std::size_t size() const noexcept { return end_ - begin_; }
  std::string_view view() const noexcept { return {data(), size()}; }

  /// Free space at the back, at least `bytes` of it. This may move the contents.
  std::span<char> space(std::size_t bytes) {
    if (capacity_ - end_ < bytes) [[unlikely]] {
      makeSpace(bytes);
    }
    return {storage_.get() + end_, capacity_ - end_};
  }
  /// Takes in the first `bytes` of `space()`.
  void grow(std::size_t bytes) noexcept { end_ += bytes; }

  /// Appends `bytes` for the caller to fill.
  char* extend(std::size_t bytes) {
    char* const added = space(bytes).data();
    grow(bytes);
    return added;
  }

  void truncate(std::size_t size) noexcept { end_ = begin_ + size; }
  void consume(std::size_t bytes) noexcept;

 private:
  void makeSpace(std::size_t bytes);

  std::unique_ptr<char[]> storage_;
  std::size_t usualCapacity_;
  std::size_t capacity_ = 0;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
};

}  // namespace Kiv
