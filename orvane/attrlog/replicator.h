// A class's adapter is `StateAdapter` plus a table with one replicator for each attribute that
// changes. The adapter holds what all attributes share: the send decision, the flow-out driver, the
// receive frame. A replicator holds what its kind of attribute does within those.

#pragma once

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <span>

#include "orvane/framework/log/demuxer.h"
#include "orvane/model/schema.h"

namespace Snmp {

class StateAdapter;
struct AdapterClass;

/// The registered descriptor of `Attr`, cached as the library loads; null if it is not registered.
template <class Attr>
KIV_HIDDEN inline Kiv::KivAttr const* cachedDescriptor = nullptr;

/// The place of `Attr` among the replicated attributes of its class, and of any derived from it.
template <class Attr>
inline constexpr int positionOf = [] {
  int position = 0;
  forEach(select(allAttributes<typename Attr::Owner>(), changes),
          [&](auto other) { position += other.id < Attr::id; });
  return position;
}();

/// One message, as the receive frame hands it to a replicator.
struct Incoming {
  Kiv::NboAttrLog::In& in;
  Kiv::NboAttrLog::Demuxer& demuxer;
  Kiv::Entity& entity;
  Kiv::AttributeId id;  ///< negative for a deletion
  Kiv::U32 size;
  /// Answer with this end's own state rather than apply the peer's.
  bool resends;
  /// Where in `in` an envelope puts a member's identifier; 0 for right behind the key.
  std::size_t keyRecordEnd = 0;
};

/// Sends and receives one attribute. It has no state: one serves every adapter of its class.
class Replicator {
 public:
  enum class Kind { scalar, string, values, members };

  Kiv::AttributeId id() const noexcept { return id_; }
  Kind kind() const noexcept { return kind_; }
  int position() const noexcept { return position_; }
  bool isCollection() const noexcept { return kind_ == Kind::values || kind_ == Kind::members; }
  Kiv::KivAttr const* descriptor() const noexcept { return *descriptor_; }

  /// Sends the attribute as it is now, or leaves it to a flow-out. True if nothing of it is left.
  virtual bool serialize(StateAdapter& adapter) const = 0;
  /// The attribute, or the member of it under `key`, may have changed.
  virtual void onChange(StateAdapter& adapter, void const* /*key*/) const { serialize(adapter); }
  virtual void receive(StateAdapter& adapter, Incoming const& message) const = 0;

 protected:
  template <class Attr>
  constexpr Replicator(Attr /*attribute*/, Kind kind) noexcept
      : id_(Attr::id),
        kind_(kind),
        position_(positionOf<Attr>),
        descriptor_(&cachedDescriptor<Attr>) {}
  ~Replicator() = default;

 private:
  Kiv::AttributeId id_;
  Kind kind_;
  int position_;
  Kiv::KivAttr const* const* descriptor_;
};

/// What a collection's replicator does besides.
class CollectionReplicator : public Replicator {
 public:
  /// Sends the state of one key: `content` is the value or the member entity, or null for none.
  virtual void serializeMember(StateAdapter& adapter, void const* key,
                               void const* content) const = 0;

  // The peer's full transmission into the collection, which the adapter keeps for its log.

  /// How it stands on the member under `key`.
  enum class Standing {
    named,    ///< it has named the key, or the member there is gone for good
    inDoubt,  ///< it may still name the key, or it gave up before it did
    closing,  ///< its close is being applied without having named the key
  };
  virtual Standing standing(StateAdapter const& adapter, void const* key) const = 0;
  /// The same for a member entity of the collection.
  virtual Standing standingOf(StateAdapter const& adapter, Kiv::Entity const& member) const = 0;

  /// It opens: every key is in doubt until the peer names it, and each member has an adapter.
  virtual void markMembers(StateAdapter& adapter,
                           Kiv::NboAttrLog::Transmission::Collection& collection) const = 0;
  /// It closes: those still in doubt are deleted, whatever a deletion raises. Gives the first
  /// failure, once every member has been looked at.
  virtual std::exception_ptr sweepMembers(StateAdapter& adapter) const = 0;
  /// It is over, closed or given up, and what it held back is weighed again: see
  /// `StateAdapter::heldBackRemovalsReweigh`. Given up, the keys still in doubt stay so, and no
  /// others.
  virtual void transmissionEnds(StateAdapter& adapter,
                                Kiv::NboAttrLog::Transmission::Collection* givenUp) const = 0;
  /// A transmission that may have held removals back here or inside `adapter`'s entity has ended:
  /// see `StateAdapter::heldBackRemovalsReweigh`. For this collection and its members, at every
  /// depth.
  virtual void heldBackRemovalsReweigh(StateAdapter& adapter) const = 0;
  /// Whether each removal that `adapter` holds back under this collection lies under an open
  /// transmission: see `Kiv::StreamAdapter::holdsBackOnlyWhatIsOpen`.
  virtual bool holdsBackOnlyWhatIsOpen(StateAdapter const& adapter) const noexcept = 0;
  /// As it closes, this end writes the member under `key`, which is still in doubt: the member is
  /// this end's. One that the peer knew is taken off the log, to be told of anew and whole.
  virtual void adopt(StateAdapter& adapter, void const* key) const = 0;
  /// The same for a member entity, which the peer is then told of at once.
  virtual void announceAnew(StateAdapter& adapter, Kiv::Entity& member) const = 0;
  /// A member is about to arrive under `key` or to leave. Where the keys that the peer's open
  /// transmission has named are those of the members (`namesByPresence`), they are written down
  /// first, unless it is the member that the peer's naming makes. Raises, having changed nothing,
  /// if there is no memory for that.
  virtual void memberChanges(StateAdapter& adapter, void const* key, bool arrives) const = 0;
  /// Writes those keys down, as `adapter` is to hear nothing of its members for a while. The same
  /// raising.
  virtual void namesWrittenDown(StateAdapter const& adapter,
                                Kiv::NboAttrLog::Transmission::Collection& open) const = 0;
  /// Tells the peer of `member` as a change of its key, which the send decision weighs as any.
  virtual void announce(StateAdapter& adapter, Kiv::Entity& member) const = 0;

  /// Takes the adapters of member entities off the log.
  virtual void detachMembers(StateAdapter& adapter) const = 0;
  /// Gives each member entity an adapter unless it has one.
  virtual void attachMembers(StateAdapter& adapter) const = 0;
  /// Adds the names of the members whose removal `adapter` holds back under this collection.
  virtual void collectHeldBackNames(StateAdapter const& adapter,
                                    std::vector<Kiv::EntityId>& into) const = 0;
  /// The class of those adapters; null for a collection of values.
  virtual AdapterClass const* memberClass() const = 0;

 protected:
  using Replicator::Replicator;
  ~CollectionReplicator() = default;
};

/// All that one entity class's adapters differ in.
struct AdapterClass {
  using Replicators = std::span<Replicator const* const>;

  Replicators replicators;  ///< by ascending identifier
  /// Where the replicator of each identifier from `firstId` on stands in `replicators`, by the
  /// identifier less `firstId`: `notReplicated` where there is none. Every message and every change
  /// looks its attribute up, so that costs one load, not a search.
  std::span<Kiv::U8 const> positions;
  Kiv::AttributeId firstId;
  /// Those of collections of member entities, among them.
  std::span<CollectionReplicator const* const> memberCollections;
  Kiv::KivType* (*type)();
  bool (*isInstance)(Kiv::StreamAdapter const& adapter);
  Kiv::Ptr<StateAdapter> (*newAdapter)(Kiv::ReactorFlags flags, Kiv::Entity& entity,
                                       Kiv::Ptr<Kiv::NboAttrLog::Out> const& out,
                                       Kiv::PtrInterface* channel);
  Kiv::Ptr<Kiv::PtrInterface::NotifieeConst> (*newRelay)();
  void (*writeConstructorArguments)(Kiv::Ptr<Kiv::NboAttrLog::Out> const& out,
                                    Kiv::Entity const& entity);

  static constexpr Kiv::U8 notReplicated = 0xff;

  /// The replicators from that of `id` on; none if `id` is not replicated.
  Replicators from(Kiv::AttributeId id) const noexcept {
    auto const offset = static_cast<std::size_t>(id) - static_cast<std::size_t>(firstId);
    Kiv::U8 const position = offset < positions.size() ? positions[offset] : notReplicated;
    return position != notReplicated ? replicators.subspan(position) : Replicators();
  }

  /// The replicator of a message's identifier, which for a collection may be negated; or null.
  Replicator const* find(Kiv::AttributeId id) const noexcept {
    Replicators const found = from(static_cast<Kiv::AttributeId>(std::llabs(id)));
    return !found.empty() && (id > 0 || found[0]->isCollection()) ? found[0] : nullptr;
  }
};

template <class E>
AdapterClass const& adapterClassOf();

}  // namespace Snmp
