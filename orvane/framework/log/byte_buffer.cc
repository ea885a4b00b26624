#include "orvane/framework/log/byte_buffer.h"

#include <algorithm>
#include <cstring>

namespace Kiv {

void ByteBuffer::consume(std::size_t bytes) noexcept {
  begin_ += bytes;
  if (begin_ == end_) {
    begin_ = end_ = 0;
    if (capacity_ > usualCapacity_) {
      storage_.reset();
      capacity_ = 0;
    }
  }
}

void ByteBuffer::makeSpace(std::size_t bytes) {
  constexpr std::size_t firstCapacity = 4096;
  std::size_t const used = size();
  // Sliding down is worth it only if it frees as much as it copies. Anything less, repeated, would
  // take quadratic time behind a reader that takes a few bytes at a time.
  if (capacity_ - used >= bytes && begin_ >= used) {
    std::memmove(storage_.get(), data(), used);
  } else {
    std::size_t const capacity = std::max({firstCapacity, used * 2, used + bytes});
    auto storage = std::make_unique_for_overwrite<char[]>(capacity);
    std::copy_n(data(), used, storage.get());
    storage_ = std::move(storage);
    capacity_ = capacity;
  }
  begin_ = 0;
  end_ = used;
}

}  // namespace Kiv
