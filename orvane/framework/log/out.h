#pragma once

#include "orvane/framework/log/in.h"

namespace Kiv::NboAttrLog {

/// The sending side of an attribute log: a buffer of frames. Writing never makes a system call.
///
/// A message is `nextHeaderIs`, the token `open`, the payload, the token `commit`. Only committed
/// frames count as `unsent()`, so one that an exception has left open never reaches the wire.
class Out : public PtrInterface {
 public:
  enum class TransactToken { open = 1, commit = 3 };
  enum class PayloadSection : U8 { typeIds = 1, constructorArguments = 3, entityId = 4 };

  /// `room()` is this minus the unsent bytes, however far a large frame has grown the buffer.
  static constexpr U32 roomLimit = 128 << 10;

  /// A log of its own, which is always ready and which only its owner drains.
  Out() noexcept : buffer_(2 * roomLimit) {}
  /// One half of a connection.
  Out(Ptr<In> reverseLog, String8 peerName) noexcept;

  /// The other half, or null.
  Ptr<In> const& reverseLog() const noexcept { return reverseLog_; }
  Demuxer* demuxer() const noexcept { return reverseLog_ ? reverseLog_->demuxer() : nullptr; }
  String8 const& peerName() const noexcept { return peerName_; }

  /// False once its connection has closed.
  bool isReady() const noexcept { return !reverseLog_ || reverseLog_->demuxer(); }
  /// The largest frame that a chunk of a string makes.
  static constexpr U32 maxMessageSize() noexcept { return 32768; }
  U32 room() const noexcept {
    return isReady() && committed_ < roomLimit ? roomLimit - static_cast<U32>(committed_) : 0;
  }
  bool hasRoomForChunk() const noexcept { return room() >= maxMessageSize(); }
  /// Whether a message may be written now. Always so within a flow-out step, which paces itself.
  bool hasSufficientBuffer() const noexcept { return inFlowOutStep_ || hasRoomForChunk(); }

  bool inFlowOutStep() const noexcept { return inFlowOutStep_; }
  [[nodiscard]] ScopedValue<bool> flowOutStepScope() noexcept { return {inFlowOutStep_, true}; }

  /// Begins a message, dropping any that was left open.
  void nextHeaderIs(MsgHeader const& header);
  /// Committing raises `RangeException` for a frame past the limit, and `AttrLogRecordException`
  /// for one that another message has displaced.
  void tokenIs(TransactToken token);
  /// Ends the previous section of the message, if there is one, and begins another.
  void currentPayloadSectionIs(PayloadSection section);

  template <std::unsigned_integral T>
  void put(T number) {
    storeNumber(buffer_.extend(sizeof number), number);
  }
  void putString(std::string_view bytes);
  /// Writes the next chunk of a string and moves `position` past it.
  void putChunk(String8::IteratorConst& position);

  /// Commits what was put outside any frame: the preamble, or a bare value.
  void commitUnframed() noexcept { committed_ = buffer_.size(); }

  std::string_view unsent() const noexcept { return buffer_.view().substr(0, committed_); }
  /// Drops the first `bytes` of `unsent()`.
  void markSent(std::size_t bytes) noexcept;

 private:
  void putBytes(std::string_view bytes);
  void closeSection() noexcept;

  ByteBuffer buffer_;
  std::size_t committed_ = 0;     // the open frame begins here
  std::size_t sectionStart_ = 0;  // of the open section's contents; 0 for none
  bool frameIsOpen_ = false;
  bool inFlowOutStep_ = false;
  Ptr<In> reverseLog_;
  String8 peerName_;
};

template <class T>
concept NumberOrEnum = std::is_arithmetic_v<T> || std::is_enum_v<T>;

template <NumberOrEnum T>
Ptr<Out> const& operator<<(Ptr<Out> const& out, T value) {
  if constexpr (std::same_as<T, Out::TransactToken>) {
    out->tokenIs(value);
  } else if constexpr (std::same_as<T, Out::PayloadSection>) {
    out->currentPayloadSectionIs(value);
  } else if constexpr (std::same_as<T, bool>) {
    out->put(static_cast<U8>(value));
  } else if constexpr (std::floating_point<T>) {
    out->put(std::bit_cast<U64>(value));
  } else {
    out->put(static_cast<std::make_unsigned_t<T>>(value));
  }
  return out;
}

inline Ptr<Out> const& operator<<(Ptr<Out> const& out, String8 const& string) {
  out->putString(string);
  return out;
}

inline Ptr<Out> const& operator<<(Ptr<Out> const& out, String8::IteratorConst& position) {
  out->putChunk(position);
  return out;
}

inline Ptr<Out> const& operator<<(Ptr<Out> const& out, EntityId id) { return out << id.value; }

inline Ptr<Out> const& operator<<(Ptr<Out> const& out, TypeId const& type) {
  return out << type.fullName;
}

/// Writes one whole message.
template <class... Items>
void writeMessage(Ptr<Out> const& out, MsgHeader const& header, Items&&... items) {
  out->nextHeaderIs(header);
  ((out << Out::TransactToken::open) << ... << items) << Out::TransactToken::commit;
}

}  // namespace Kiv::NboAttrLog
