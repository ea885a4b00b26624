#pragma once

#include <sys/single_threaded.h>

#include <compare>
#include <concepts>
#include <iosfwd>
#include <string_view>
#include <utility>

#include "orvane/framework/core/ptr_interface.h"

namespace Kiv {

class String8;

/// `std::string`, `std::string_view` and their like, but neither C strings nor our own.
template <class T>
concept ForeignString = std::is_class_v<T> && !std::is_base_of_v<String8, T> &&
                        std::convertible_to<T const&, std::string_view>;

/// An immutable string of bytes, zero bytes included. It is one pointer to a shared, counted
/// block, so a copy copies no bytes; the empty string has no block.
class String8 {
 public:
  class IteratorConst;
  class Iterator;

  /// Positions are signed 32-bit numbers. A longer string raises `RangeException`.
  static constexpr U32 maxSize = 0x7fffffff;

  String8() noexcept = default;
  /// A null pointer gives the empty string.
  String8(char const* text) : String8(text ? std::string_view(text) : std::string_view()) {}
  template <ForeignString Text>
  String8(Text const& text) : data_(Data::join(text)) {}
  /// The rest of the iterator's string.
  explicit String8(IteratorConst const& from);

  // In a large source file the compiler stops inlining even a copy, which costs less than the call.
  [[gnu::always_inline]] String8(String8 const& other) noexcept : data_(other.data_) {
    if (data_) {
      VFPtrInterface::addToCount(data_->count, 1);
    }
  }
  String8(String8&& other) noexcept : data_(std::exchange(other.data_, nullptr)) {}
  String8& operator=(String8 other) noexcept {
    std::swap(data_, other.data_);
    return *this;
  }
  [[gnu::always_inline]] ~String8() {
    if (data_ && data_->release()) {
      Data::destroy(data_);
    }
  }

  U32 size() const noexcept { return data_ ? data_->length : 0; }
  bool empty() const noexcept { return data_ == nullptr; }
  /// The bytes, followed by a zero byte. Never null.
  char const* charPtr() const noexcept { return data_ ? data_->bytes() : ""; }
  std::string_view view() const noexcept { return {charPtr(), size()}; }
  operator std::string_view() const noexcept { return view(); }

  /// At most `length` bytes from `position` on; empty if `position` lies outside the string.
  String8 substr(long long position, U32 length = maxSize) const;

  /// The same in every process and on every target. Computed once for each block.
  U32 hash() const noexcept {
    U32 const known = data_ ? std::atomic_ref(data_->hash).load(std::memory_order_relaxed) : 0;
    return known != 0 ? known : computeHash();
  }

  IteratorConst beginConst() const;
  IteratorConst endConst() const;

  String8& operator+=(String8 const& tail) { return *this = *this + tail; }
  friend String8 operator+(String8 const& head, String8 const& tail) {
    return String8(Data::join(head, tail));
  }

  [[gnu::always_inline]] friend bool operator==(String8 const& a, String8 const& b) noexcept {
    return a.data_ == b.data_ || a.view() == b.view();
  }
  friend bool operator==(String8 const& a, char const* b) noexcept {
    return a.view() == (b ? b : "");
  }
  template <ForeignString Text>
  friend bool operator==(String8 const& a, Text const& b) noexcept {
    return a.view() == std::string_view(b);
  }
  /// Byte by byte, each taken as unsigned.
  friend std::strong_ordering operator<=>(String8 const& a, String8 const& b) noexcept {
    return a.view() <=> b.view();
  }

 private:
  /// The head of a block. The bytes and a zero byte follow it.
  struct Data {
    U32 count;
    U32 length;
    U32 hash;  // 0 until it has been asked for

    char* bytes() noexcept { return reinterpret_cast<char*>(this + 1); }
    void append(std::string_view tail) noexcept;

    /// Drops one reference and tells whether it was the last. Threads may drop their own copies of
    /// a string without the thread-safe switch; a process with one thread does not pay for that.
    bool release() noexcept {
      return (__libc_single_threaded
                  ? --count
                  : std::atomic_ref(count).fetch_sub(1, std::memory_order_acq_rel) - 1) == 0;
    }

    static Data* withCapacity(U64 capacity);
    static Data* join(std::string_view head, std::string_view tail = {});
    static void destroy(Data* data) noexcept;
  };

  explicit String8(Data* data) noexcept : data_(data) {}
  U32 computeHash() const noexcept;

  Data* data_ = nullptr;
};

/// A string that names something. It differs from `String8` only in its type object.
class Name : public String8 {
 public:
  using String8::String8;
  Name() noexcept = default;
  Name(String8 text) noexcept : String8(std::move(text)) {}

  static KivType* _fwkType();
};

/// A position in a string. It shares the string, so it never dangles.
class String8::IteratorConst {
 public:
  IteratorConst() noexcept = default;
  explicit IteratorConst(String8 string, S32 position = 0) noexcept
      : string_(std::move(string)), position_(position) {}

  String8 const& string() const noexcept { return string_; }
  S32 position() const noexcept { return position_; }

  /// Whether the position is at or past the end of the text. A negative one is not.
  bool eot() const noexcept { return position_ >= static_cast<S32>(string_.size()); }

  /// The bytes from the position on; none if it lies outside the string.
  std::string_view rest() const noexcept {
    return position_ < 0 || eot() ? std::string_view()
                                  : string_.view().substr(static_cast<U32>(position_));
  }

  IteratorConst& operator+=(std::size_t bytes) noexcept {
    position_ += static_cast<S32>(bytes);
    return *this;
  }

 protected:
  String8 string_;
  S32 position_ = 0;
};

/// Puts a string together from pieces, in time and memory proportional to what it has been given.
/// The position is the number of bytes so far, and returns to 0 when the string is complete.
class String8::Iterator : public IteratorConst {
 public:
  /// Adds the bytes from `offset` on of a string of `total` bytes; offset 0 starts afresh. Raises
  /// `RangeException`, and changes nothing, if the piece does not continue what is here.
  void append(std::string_view piece, U32 offset, U32 total);

 private:
  U32 total_ = 0;
};

inline String8::IteratorConst String8::beginConst() const { return IteratorConst(*this); }
inline String8::IteratorConst String8::endConst() const {
  return IteratorConst(*this, static_cast<S32>(size()));
}

/// Writes the bytes as they are.
std::ostream& operator<<(std::ostream& stream, String8 const& string);

/// As `printf`, into a string.
[[gnu::format(printf, 1, 2)]] String8 format(char const* pattern, ...);

}  // namespace Kiv
