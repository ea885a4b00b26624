// From bytes to frames to adapters. The grammar is in frame.h.

#include <algorithm>

#include "orvane/framework/core/text.h"
#include "orvane/framework/log/demuxer.h"
#include "orvane/framework/reflect/kiv_type.h"

namespace Kiv::NboAttrLog {
namespace {

MsgHeader readHeader(In& in) {
  return {in.nextEntityId(), in.nextS32(), in.nextU8(), in.nextU32(), in.nextU32(), in.nextU8()};
}

/// Runs `read` on the next section of an announcement, and skips what it leaves unread.
template <class Read>
auto readSection(In& in, Out::PayloadSection expected, Read read) {
  if (in.nextU8() != static_cast<U8>(expected)) {
    throwRangeException("malformed message: an announcement's sections are out of order");
  }
  SizeAnchor const section(in, in.nextU32());
  auto result = read();
  in.nextBytes(in.remaining());
  return result;
}

/// The entity's class or, failing that, the first of its bases that this process knows.
KivType const* readKnownType(In& in) {
  while (in.remaining() != 0) {
    if (KivType const* const type = KivType::typeNode(in.nextString())) {
      return type;
    }
  }
  throw TypeException("a root of an unknown class was announced");
}

}  // namespace

FlowIn* Demuxer::flowInIs(EntityId id) {
  if (!flowIns_.contains(id)) {
    flowIns_.insert(make<FlowIn>(id).ptr());
  }
  return flowIns_[id];
}

Transmission& Demuxer::transmissionIs(EntityId id) {
  if (!transmissions_.contains(id)) {
    transmissions_.insert(make<Transmission>(id).ptr());
    lastSought_ = {};
  }
  return *transmissions_[id];
}

bool Demuxer::hasIncompleteInput() const noexcept {
  if (in_->buffer_.size() != 0 || !flowIns_.empty()) {
    return true;
  }
  for (Ptr<Transmission> const& transmission : transmissions_) {
    if (transmission->isOpen()) {
      return true;
    }
  }
  return false;
}

std::span<char> Demuxer::inputSpace() {
  // Memory follows the bytes that have come, never the length that a frame announces.
  constexpr std::size_t readSize = 64 << 10;
  return in_->buffer_.space(readSize).first(readSize);
}

void Demuxer::applyInput() noexcept {
  try {
    if (hasSeenPreamble_ || acceptPreamble()) {
      while (isOpen() && applyNextFrame()) {
      }
    }
  } catch (...) {
    failWithCurrentException();
  }
  in_->position_ = in_->limit_ = 0;
  wakeFlowOuts();
}

bool Demuxer::acceptPreamble() {
  ByteBuffer& buffer = in_->buffer_;
  if (buffer.size() < preambleSize) {
    return false;
  }
  in_->limit_ = preambleSize;
  if (in_->nextU32() != streamMagic) {
    throwRangeException("the stream does not begin with the magic number of an attribute log");
  }
  if (U8 const version = in_->nextU8(); version != formatVersion) {
    throwRangeException(
        format("the peer speaks version %d of the format, not %d", version, formatVersion));
  }
  if (in_->nextU8() != static_cast<U8>(end_ == End::accepting ? End::connecting : End::accepting)) {
    throwRangeException("one end of a connection must be accepting and the other connecting");
  }
  buffer.consume(preambleSize);
  return hasSeenPreamble_ = true;
}

// In line in the loop of `applyInput`, which pays no call for each frame.
[[gnu::always_inline]] inline bool Demuxer::applyNextFrame() {
  ByteBuffer& buffer = in_->buffer_;
  if (buffer.size() < lengthSize) {
    return false;
  }
  auto const length = loadNumber<U32>(buffer.data());
  if (length > frameLimit) {
    throwRangeException("the peer announced a frame larger than the frame limit of 16 MiB");
  }
  if (length < MsgHeader::encodedSize) {
    throwRangeException("the peer announced a frame shorter than a header");
  }
  if (buffer.size() - lengthSize < length) {
    return false;
  }
  in_->position_ = lengthSize;
  in_->limit_ = lengthSize + length;
  // The last frame's vacated name, which serves this frame alone: let go of before the checks, as
  // the frame may have taken its adapter off the log.
  Ptr<StreamAdapter> const vacated = std::move(vacatedAt_);
  try {
    deliver(readHeader(*in_));
  } catch (Exception const& refusal) {
    countRefusal(refusal.what());
  }
  if (vacated && vacated != vacatedAt_) [[unlikely]] {
    vacated->forgetVacated();
  }
  buffer.consume(lengthSize + length);
  checkInvariantsIfAsked();
  return true;
}

void Demuxer::deliver(MsgHeader const& header) {
  if (header.entityId == EntityId::logRoot() && header.attributeId == FwkAttr::announcement) {
    receiveRoot();
    return;
  }
  Ptr<StreamAdapter> const adapter = addressee(header.entityId);
  if (!adapter) {
    unknownEntitiesInc();  // it crossed a deletion
  } else if (header.code == MsgHeader::transactionMarker) {
    U8 const type = in_->nextU8();
    if (type > static_cast<U8>(StreamAdapter::AttrTransactionType::close)) {
      throwRangeException("malformed message: an unknown transaction marker");
    }
    adapter->handleAttrTransaction(
        header.attributeId, static_cast<StreamAdapter::AttrTransactionType>(type), in_->nextU32());
  } else {
    adapter->handleAttrDeserialization(header.attributeId, {header.code}, in_->remaining(),
                                       nullptr);
  }
}

void Demuxer::receiveRoot() {
  using enum Out::PayloadSection;
  if (!access_.peerWrites) {
    throwReadOnlyProxy("/", *out_);
  }
  KivType const* const type = readSection(*in_, typeIds, [&] { return readKnownType(*in_); });
  Ptr<Entity> entity = readSection(*in_, constructorArguments, [&] {
    return type->newEntity(in_, rootFlags(), 1, channel_.ptr());
  });
  EntityId const id = readSection(*in_, entityId, [&] { return in_->nextEntityId(); });

  Ptr<Dir::Entry> const known = dir_->entry(entity->name(), type);
  bool const binds = known && type->constructedAlike(*known->entity(), *entity);
  if (binds) {
    entity = known->entity();
  }
  checkEphemeralEntityDeletion(entity.ptr(), id);
  if (!binds) {
    dir_->entityIs(entity);
  }
  Ptr<StreamAdapter> const adapter =
      entity->kivNboAttrLogSaIs(rootFlags(), 1, out_, channel_.ptr());
  // A root that this end had announced, announced by the peer as well, is one that the peer has
  // made anew, or one that both announced at once: either way it knows none of ours under it.
  EntityId const ours =
      adapter->isFiled() && isIssuedHere(adapter->entityId()) && id != adapter->entityId()
          ? adapter->entityId()
          : EntityId::none();
  adapter->doEntityIdIs(id, *this, true);
  otherNameIs(*adapter, ours);
  if (isOpen()) {
    holdAsRoot(*adapter);
  }
  if (ours != EntityId::none() && isOpen()) {
    adapter->reattachMembers();
  } else if (binds && isOpen()) {
    adapter->attachMembers();  // what this end holds already must find the log when it changes
  }
}

}  // namespace Kiv::NboAttrLog
