#include "orvane/framework/core/string.h"

#include <bit>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <ostream>
#include <string>

#include "orvane/framework/core/exception.h"

namespace Kiv {
namespace {

/// Up to eight bytes as a little-endian number.
U64 loadWord(char const* bytes, std::size_t count) {
  if (std::endian::native == std::endian::little && count >= sizeof(U32)) {
    // The first four and the last four. Where they overlap, they agree.
    std::size_t const rest = count - sizeof(U32);
    U32 first = 0;
    U32 last = 0;
    std::memcpy(&first, bytes, sizeof first);
    std::memcpy(&last, bytes + rest, sizeof last);
    return first | U64{last} << 8 * rest;
  }
  U64 word = 0;
  for (std::size_t i = 0; i < count; ++i) {
    word |= U64{static_cast<U8>(bytes[i])} << 8 * i;
  }
  return word;
}

/// Multiplying carries every bit upwards and the shift brings the high half back down, so names
/// that differ in one digit end up far apart in the low bits too, which choose the bucket. After
/// only one round a change in the top byte would have reached just two bytes, where the next word
/// of the name could cancel it.
U64 mix(U64 state) {
  for (int round = 0; round < 2; ++round) {
    state *= 0x9e3779b97f4a7c15;
    state ^= state >> 32;
  }
  return state;
}

U32 hashBytes(std::string_view bytes) {
  U64 state = mix(bytes.size() + 1);
  for (; bytes.size() >= sizeof state; bytes.remove_prefix(sizeof state)) {
    state = mix(state ^ loadWord(bytes.data(), sizeof state));
  }
  auto const hash = static_cast<U32>(mix(state ^ loadWord(bytes.data(), bytes.size())));
  return hash != 0 ? hash : 1;
}

/// The room to keep for `size` bytes of a string of `total`. The steps end exactly on `total`, so
/// the finished string needs no trimming, and none is more than four times what has really come.
U32 capacityFor(U32 size, U32 total) {
  U32 capacity = total;
  while (capacity / 4 >= size) {
    capacity /= 4;
  }
  return capacity;
}

}  // namespace

String8::Data* String8::Data::withCapacity(U64 capacity) {
  if (capacity > maxSize) {
    throwRangeException("a string cannot hold 2 GiB or more");
  }
  return new (::operator new(sizeof(Data) + static_cast<std::size_t>(capacity) + 1)) Data{1, 0, 0};
}

String8::Data* String8::Data::join(std::string_view head, std::string_view tail) {
  if (head.empty() && tail.empty()) {
    return nullptr;
  }
  Data* const data = withCapacity(U64{head.size()} + tail.size());
  data->append(head);
  data->append(tail);
  return data;
}

void String8::Data::append(std::string_view tail) noexcept {
  if (!tail.empty()) {
    std::memcpy(bytes() + length, tail.data(), tail.size());
    length += static_cast<U32>(tail.size());
    bytes()[length] = '\0';
    hash = 0;
  }
}

void String8::Data::destroy(Data* data) noexcept { ::operator delete(data); }

String8::String8(IteratorConst const& from) : String8(from.string().substr(from.position())) {}

String8 String8::substr(long long position, U32 length) const {
  if (position < 0 || position >= size()) {
    return {};
  }
  if (position == 0 && length >= size()) {
    return *this;
  }
  return view().substr(static_cast<std::size_t>(position), length);
}

U32 String8::computeHash() const noexcept {
  U32 const hash = hashBytes(view());
  if (data_) {
    std::atomic_ref(data_->hash).store(hash, std::memory_order_relaxed);
  }
  return hash;
}

void String8::Iterator::append(std::string_view piece, U32 offset, U32 total) {
  bool const continues = offset == 0 || (offset == static_cast<U32>(position_) && total == total_);
  if (!continues || total > maxSize || piece.size() > total - offset ||
      (piece.empty() && total != 0)) {
    throwRangeException("a string chunk does not continue the string");
  }
  U32 const size = offset + static_cast<U32>(piece.size());
  if (offset == 0 && size == total) {
    string_ = piece;
  } else {
    bool const fits =
        offset != 0 && string_.data_->count == 1 && size <= capacityFor(offset, total);
    if (!fits) {
      String8 larger(Data::withCapacity(capacityFor(size, total)));
      larger.data_->append(string_.view().substr(0, offset));
      string_ = std::move(larger);
    }
    string_.data_->append(piece);
  }
  total_ = total;
  position_ = size == total ? 0 : static_cast<S32>(size);
}

std::ostream& operator<<(std::ostream& stream, String8 const& string) {
  return stream.write(string.charPtr(), static_cast<std::streamsize>(string.size()));
}

String8 format(char const* pattern, ...) {
  std::va_list arguments;
  va_start(arguments, pattern);
  int const size = std::vsnprintf(nullptr, 0, pattern, arguments);
  va_end(arguments);
  if (size < 0) {
    throwRangeException("a text cannot be formatted");
  }
  std::string text(static_cast<std::size_t>(size), '\0');
  va_start(arguments, pattern);
  std::vsnprintf(text.data(), text.size() + 1, pattern, arguments);
  va_end(arguments);
  return text;
}

}  // namespace Kiv
