#pragma once

#include <type_traits>

#include "orvane/framework/core/exception.h"
#include "orvane/framework/log/byte_buffer.h"
#include "orvane/framework/log/frame.h"

namespace Kiv {
namespace NboAttrLog {

/// The receiving side of an attribute log: the bytes that have arrived, and a position in the
/// message being read. No reader passes the end of that message; one that would raises
/// `RangeException` and takes no memory.
class In : public PtrInterface {
 public:
  In() noexcept : buffer_(usualCapacity) {}
  /// An input of its own that holds just this payload, ready to be read.
  explicit In(std::string_view payload);

  /// Null if it belongs to no connection, or to a closed one.
  Demuxer* demuxer() const noexcept { return demuxer_; }

  U8 nextU8() { return nextNumber<U8>(); }
  U16 nextU16() { return nextNumber<U16>(); }
  U32 nextU32() { return nextNumber<U32>(); }
  U64 nextU64() { return nextNumber<U64>(); }
  S32 nextS32() { return static_cast<S32>(nextU32()); }
  int nextint() { return nextS32(); }
  bool nextbool() { return nextU8() != 0; }
  double nextSeconds() { return std::bit_cast<double>(nextU64()); }
  String8 nextString() { return take(nextU32()); }
  EntityId nextEntityId() { return {nextU64()}; }
  EntityId peekEntityId();

  /// The entity that a reference names: null for none, and for one that is not on this log.
  Ptr<Entity> nextEntity();
  /// Raises `AttrLogEntityException` if it is of another class.
  template <class E>
  Ptr<E> nextEntity() {
    Ptr<Entity> const entity = nextEntity();
    Ptr<E> typed = dynamicCast<E>(entity);
    if (entity && !typed) {
      throw AttrLogEntityException("Entity is the wrong type");
    }
    return typed;
  }

  /// Skips `bytes`.
  U32 nextBytes(U32 bytes) { return static_cast<U32>(take(bytes).size()); }
  /// Skips forward to a `position()`. One that lies behind makes the message malformed.
  void skipTo(std::size_t position);

  /// Reads everything up to the limit as one chunk of `string`.
  void nextChunk(String8::Iterator& string);

  /// Replaces the entity identifier that was just read.
  void lastEntityIdIs(EntityId id) noexcept;

  std::size_t position() const noexcept { return position_; }
  U32 remaining() const noexcept { return static_cast<U32>(limit_ - position_); }

  /// Raises the `RangeException` for a value or a length that lies outside the message.
  [[noreturn]] static void throwMalformed();

 private:
  friend class Demuxer;
  friend class SizeAnchor;

  static constexpr std::size_t usualCapacity = 256 << 10;

  std::string_view take(std::size_t bytes) {
    if (bytes > remaining()) [[unlikely]] {
      throwMalformed();
    }
    return {buffer_.data() + std::exchange(position_, position_ + bytes), bytes};
  }

  template <class T>
  T nextNumber() {
    return loadNumber<T>(take(sizeof(T)).data());
  }

  ByteBuffer buffer_;
  std::size_t position_ = 0;  // both count from the front of the buffer
  std::size_t limit_ = 0;
  Demuxer* demuxer_ = nullptr;
};

/// Lets readers see only the next `size` bytes for a scope. They must lie within the message.
class SizeAnchor {
 public:
  SizeAnchor(Ptr<In> const& in, U32 size) : SizeAnchor(*in, size) {}
  SizeAnchor(In& in, U32 size) : limit_(in.limit_, endOf(in, size)) {}

 private:
  static std::size_t endOf(In const& in, U32 size) {
    if (size > in.remaining()) {
      In::throwMalformed();
    }
    return in.position_ + size;
  }

  ScopedValue<std::size_t> limit_;
};

/// Reads a `T`. An enumeration supplies `checkedEnumerator(E)` in its own namespace.
template <class T>
T next(In& in) {
  if constexpr (std::same_as<T, bool>) {
    return in.nextbool();
  } else if constexpr (std::same_as<T, U16>) {
    return in.nextU16();
  } else if constexpr (std::same_as<T, U32> || std::same_as<T, S32>) {
    return static_cast<T>(in.nextU32());
  } else if constexpr (std::same_as<T, U64>) {
    return in.nextU64();
  } else if constexpr (std::same_as<T, double>) {
    return in.nextSeconds();
  } else if constexpr (std::is_enum_v<T>) {
    return checkedEnumerator(static_cast<T>(in.nextS32()));
  } else if constexpr (std::is_base_of_v<String8, T>) {
    return in.nextString();
  } else if constexpr (isPtr<T>) {
    return in.nextEntity<std::remove_pointer_t<decltype(std::declval<T>().ptr())>>();
  } else {
    return T(&in, StreamBogon());
  }
}

}  // namespace NboAttrLog

using ConnectionInSizeAnchor = NboAttrLog::SizeAnchor;

namespace ByteConnection {
using In = NboAttrLog::In;
}

}  // namespace Kiv
