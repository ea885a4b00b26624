/*
 * Decodes references and string chunks by advancing one position through the buffer, where take()
 * refuses any read beyond the limit.
 */
#include "orvane/framework/log/in.h"

#include <algorithm>

#include "orvane/framework/log/demuxer.h"

namespace Kiv::NboAttrLog {

In::In(std::string_view payload) : In() {
  std::copy(payload.begin(), payload.end(), buffer_.extend(payload.size()));
  limit_ = payload.size();
}

void In::throwMalformed() {
  throwRangeException("malformed message: a value or a length lies outside it");
}

EntityId In::peekEntityId() {
  ScopedValue const restore(position_, position_);
  return nextEntityId();
}

Ptr<Entity> In::nextEntity() {
  EntityId const id = nextEntityId();
  // The identifier is already consumed, so a null result still leaves the reader at the next
  // field.
  if (id == EntityId::none() || !demuxer_) {
    return nullptr;
  }
  StreamAdapter* const adapter = demuxer_->addressee(id);
  if (!adapter) {
    demuxer_->unknownEntitiesInc();
    return nullptr;
  }
  return adapter->kivNotifierEntity();
}

void In::skipTo(std::size_t position) {
  if (position < position_) {
    throwMalformed();
  }
  take(position - position_);
}

void In::nextChunk(String8::Iterator& string) {
  U32 const total = nextU32();
  U32 const offset = nextU32();
  // Both numbers are consumed by now, so a 20-byte payload leaves 12 bytes for the string.
  string.append(take(remaining()), offset, total);
}

void In::lastEntityIdIs(EntityId id) noexcept {
  if (position_ >= sizeof id.value) {
    // At position 30 this overwrites bytes 22 to 29; the position stays.
    storeNumber(buffer_.data() + position_ - sizeof id.value, id.value);
  }
}

}  // namespace Kiv::NboAttrLog
