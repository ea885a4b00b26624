// How an entity finds its adapters. It keeps no table: their relays lead its reactor list.

#include "orvane/framework/log/demuxer.h"

namespace Kiv {
namespace {

using Adapter = Entity::KivNboAttrLogSa;

/// The first adapter of `entity` that `matches`, or null.
template <class Predicate>
Ptr<Adapter> findAdapter(Entity const& entity, Predicate matches) {
  for (auto* reactor = entity.reactors().head(); reactor; reactor = ReactorList::next(reactor)) {
    auto* const owner = reactor->kivRawReactor();
    if (owner && owner->isStreamAdapter() && matches(*static_cast<Adapter*>(owner))) {
      return static_cast<Adapter*>(owner);
    }
  }
  return nullptr;
}

bool isOpenToPeer(Adapter const& adapter) {
  NboAttrLog::Demuxer const* const demuxer = adapter.streamDemuxer();
  return demuxer && demuxer->access().peerWrites;
}

}  // namespace

Ptr<Adapter> Entity::kivNboAttrLogSa(Ptr<NboAttrLog::Out const> const& out) const {
  Ptr<Adapter> listed = findAdapter(*this, [&](Adapter const& adapter) {
    return adapter.nboAttrLogOut() == out ||
           (!out && adapter.hasUnifiedEntityId() && isOpenToPeer(adapter));
  });
  if (listed || !out || !out->demuxer()) {
    return listed;
  }
  // One that is switched off is in no list, but may be filed under the identifier of one that is.
  StreamAdapter* filed = nullptr;
  listed = findAdapter(*this, [&](Adapter const& adapter) {
    filed = adapter.entityId().isOdd() ? out->demuxer()->reactor(adapter.entityId()) : nullptr;
    return filed && filed->kivNotifierEntity() == this;
  });
  return listed ? static_cast<Adapter*>(filed) : nullptr;
}

Ptr<Adapter> Entity::kivNboAttrLogSaOn(NboAttrLog::Demuxer const* demuxer) const {
  return findAdapter(*this,
                     [&](Adapter const& adapter) { return adapter.streamDemuxer() == demuxer; });
}

Ptr<Adapter> Entity::kivNboAttrLogSaForMsgChannel(Ptr<Adapter> const& given) const {
  auto const* const channel = given->msgChannel();
  return findAdapter(*this, [&](Adapter const& adapter) {
    return given != &adapter && adapter.entityId().isOdd() && isOpenToPeer(adapter) &&
           (adapter.msgChannel() == channel || (!channel && adapter.hasUnifiedEntityId()));
  });
}

ValidPtr<Adapter> Entity::kivNboAttrLogSaIs(ReactorFlags, U32, Ptr<NboAttrLog::Out> const&,
                                            PtrInterface*) {
  throwInternalException("an entity of this class cannot be put on an attribute log");
}

void Entity::kivRoomToLeave() const {
  for (auto* reactor = reactors().head(); reactor; reactor = ReactorList::next(reactor)) {
    auto* const owner = reactor->kivRawReactor();
    if (owner && owner->isStreamAdapter()) {
      if (NboAttrLog::Demuxer* const demuxer = static_cast<Adapter*>(owner)->streamDemuxer()) {
        demuxer->makeRoomForDeparture();
      }
    }
  }
}

void Entity::kivMemberChanges(AttributeId id, void const* key, bool arrives) const {
  for (auto* reactor = reactors().head(); reactor; reactor = ReactorList::next(reactor)) {
    auto* const owner = reactor->kivRawReactor();
    if (owner && owner->isStreamAdapter()) {
      static_cast<Adapter*>(owner)->memberChanges(id, key, arrives);
    }
  }
}

void Entity::kivDepartureDecided() const noexcept {
  for (auto* reactor = reactors().head(); reactor; reactor = ReactorList::next(reactor)) {
    auto* const owner = reactor->kivRawReactor();
    if (owner && owner->isStreamAdapter()) {
      // One that no removal took has told the peer nothing: the member lives on there.
      auto* const adapter = static_cast<Adapter*>(owner);
      adapter->closeWhatWasCutShort(adapter->takeDeparture());
    }
  }
}

void Entity::kivParentGone(Entity const& previous) noexcept {
  // A member that leaves its collection leaves every log, with what the peer was sending it: the
  // peer deletes its own, and an identifier that named it must name nothing from now on.
  while (Ptr<Adapter> const onLog = findAdapter(
             *this, [](Adapter const& adapter) { return adapter.nboAttrLogOut() != nullptr; })) {
    if (onLog->isFiled()) {
      Ptr<Adapter> const owner = previous.kivNboAttrLogSa(onLog->nboAttrLogOut());
      if (owner && !owner->has(ReactorFlags::applyingReceived)) {
        owner->departureIs(onLog->leaveLogAsRemoved(*this));  // this end removes it
        continue;
      }
    }
    onLog->doRemountSelf(nullptr);
  }
}

Ptr<Adapter> Entity::kivNboAttrLogSaDel(Ptr<NboAttrLog::Out const> const& out) {
  NboAttrLog::Demuxer* const demuxer = out ? out->demuxer() : nullptr;
  Ptr<Adapter> adapter = demuxer ? kivNboAttrLogSa(out) : nullptr;
  if (adapter) {
    demuxer->reactorDel(adapter->entityId());
  }
  return adapter;
}

EntityId Entity::entityId(Ptr<NboAttrLog::Out const> const& out) const {
  Ptr<NboAttrLog::Demuxer> const demuxer = out ? out->demuxer() : nullptr;
  if (!demuxer) {
    throw EntityIdUnavailableException("the attribute log is closed");
  }
  return demuxer->publish(const_cast<Entity&>(*this));
}

}  // namespace Kiv
