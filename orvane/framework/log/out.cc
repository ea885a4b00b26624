/*
 * Builds length-prefixed frames at the end of one buffer, where `committed_` parts the finished
 * frames from the one being written. The header reserves the length field, the payload is appended
 * after it, and committing fills the length in and moves `committed_` past the frame. Whatever
 * lies beyond that mark is dropped by the next header or by `markSent`.
 */
#include "orvane/framework/log/out.h"

#include <algorithm>

namespace Kiv::NboAttrLog {
namespace {

[[noreturn]] void throwPastLimit() {
  throwRangeException("a message to be sent is larger than the frame limit of 16 MiB");
}

}  // namespace

Out::Out(Ptr<In> reverseLog, String8 peerName) noexcept : Out() {
  reverseLog_ = std::move(reverseLog);
  peerName_ = std::move(peerName);
}

void Out::nextHeaderIs(MsgHeader const& header) {
  buffer_.truncate(committed_);
  frameIsOpen_ = false;
  sectionStart_ = 0;

  char* at = buffer_.extend(lengthSize + MsgHeader::encodedSize) + lengthSize;
  at = storeNumber(at, header.entityId.value);
  at = storeNumber(at, static_cast<U32>(header.attributeId));
  at = storeNumber(at, header.flag);
  at = storeNumber(at, header.size);
  at = storeNumber(at, header.code);
  storeNumber(at, header.trailer);
}

void Out::tokenIs(TransactToken token) {
  std::size_t const size = buffer_.size() - committed_;
  if (token == TransactToken::open) {
    // Opens only directly after a header, with no payload put yet.
    frameIsOpen_ = size == lengthSize + MsgHeader::encodedSize;
    return;
  }
  if (!std::exchange(frameIsOpen_, false)) {
    throw AttrLogRecordException("a message was committed that is not open");
  }
  // The length leaves out its own field. A frame refused here stays uncommitted, so it is dropped
  // later.
  if (size - lengthSize > frameLimit) {
    throwPastLimit();
  }
  closeSection();
  storeNumber(buffer_.data() + committed_, static_cast<U32>(size - lengthSize));
  committed_ += size;
}

void Out::currentPayloadSectionIs(PayloadSection section) {
  closeSection();
  put(static_cast<U8>(section));
  put(U32{0});
  sectionStart_ = buffer_.size();
}

void Out::closeSection() noexcept {
  // A start of 0 can mean none, as a section's kind and length always precede its contents.
  if (std::size_t const start = std::exchange(sectionStart_, 0)) {
    storeNumber(buffer_.data() + start - lengthSize, static_cast<U32>(buffer_.size() - start));
  }
}

void Out::putBytes(std::string_view bytes) {
  std::copy(bytes.begin(), bytes.end(), buffer_.extend(bytes.size()));
}

void Out::putString(std::string_view bytes) {
  if (bytes.size() > frameLimit) {
    throwPastLimit();  // before the buffer grows for it
  }
  put(static_cast<U32>(bytes.size()));
  putBytes(bytes);
}

void Out::putChunk(String8::IteratorConst& position) {
  constexpr U32 most = maxMessageSize() - lengthSize - MsgHeader::encodedSize - chunkPrefixSize;
  std::string_view const bytes = position.rest().substr(0, most);
  put(position.string().size());
  put(static_cast<U32>(position.position()));
  putBytes(bytes);
  // Moved last, so that a failed write leaves the iterator where it was.
  position += bytes.size();
}

void Out::markSent(std::size_t bytes) noexcept {
  buffer_.truncate(committed_);
  frameIsOpen_ = false;
  buffer_.consume(bytes);
  committed_ -= bytes;
}

}  // namespace Kiv::NboAttrLog
