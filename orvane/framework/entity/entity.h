#pragma once

#include <compare>

#include "orvane/framework/core/exception.h"
#include "orvane/framework/entity/audience.h"

namespace Kiv {

namespace NboAttrLog {
class Demuxer;
class Out;
}  // namespace NboAttrLog

/// Identifies an entity on one attribute log.
struct EntityId {
  U64 value = 0;

  static constexpr EntityId none() { return {0}; }
  static constexpr EntityId logRoot() { return {1}; }

  /// The runtime issues only odd identifiers.
  constexpr bool isOdd() const { return value % 2 == 1; }
  /// Each end counts in steps of four, so the two lowest bits say nothing.
  constexpr U32 hash() const { return static_cast<U32>(value >> 2 ^ value >> 34); }
  constexpr auto operator<=>(EntityId const&) const = default;
};

/// A named, counted object whose changes reactors can observe.
///
/// An entity and everything attached to it is used by one thread at a time.
///
/// What a reactor's failure handler raises reaches the caller of the change, and the reactors after
/// it are not told; but a relay stands for its owner's whole audience, as a generic interface's
/// does for its observers, so what it raises reaches the caller once the others have been told.
/// Where there is no caller, as the entity tells of its last release or, in its
/// destructor, of the members it loses, the exception is dropped: the reactor has been told of its
/// own failure already, the others are still told, and the entity dies as it would have. A change
/// that a reactor makes meanwhile has a caller, that reactor, and raises to it as usual.
class Entity : public PtrInterface {
 public:
  class NotifieeConst;
  class KivNboAttrLogSa;

  ~Entity() override;

  virtual Name name() const { return name_; }

  /// The path from the root, fit for a log: it never shows a secret.
  virtual String8 fullName() const;
  virtual bool nameIsSecret() const { return false; }

  /// Null for a root that is in no directory, and for a member that has been removed.
  Ptr<Entity> parent() const noexcept { return parent_; }
  /// The link is not counted, or no tree could ever die: a parent clears it before it goes.
  void parentIs(Ptr<Entity> const& parent);

  /// The attribute of the parent that holds, or last held, this entity.
  AttributeId parentAttrId() const noexcept { return parentAttrId_; }
  void parentAttrIdIs(AttributeId id) noexcept { parentAttrId_ = static_cast<std::int16_t>(id); }

  /// The name of an attribute; empty for an identifier that the class does not have.
  virtual String8 attributeString(AttributeId id) const;

  void isNondestructingIs(bool nondestructing) override;
  void isNondestructingIs(Pointer auto) = delete;
  void zeroReferencesIs(bool zero) override;

  KivType* fwkType() const override { return _fwkType(); }
  static KivType* _fwkType();

  Audience* audience() const noexcept final { return &audience_; }
  ReactorList const& reactors() const noexcept { return audience_.reactors(); }

  /// A number that this entity keeps for life and that no other entity of the process ever has.
  U64 serial() const;
  /// The living entity with that number, or null.
  static Ptr<Entity> withSerial(U64 serial);

  // The attribute-log hooks. An entity has one adapter for each log that it is on.

  virtual bool kivHasAttrLogInterface() const { return false; }

  /// The adapter on `out`, or null. For a null `out`: the one through which a peer feeds this
  /// entity, or one that is on no log.
  Ptr<KivNboAttrLogSa> kivNboAttrLogSa(Ptr<NboAttrLog::Out const> const& out) const;

  /// The adapter on the log that `demuxer` serves, or null. It does not touch `demuxer`.
  Ptr<KivNboAttrLogSa> kivNboAttrLogSaOn(NboAttrLog::Demuxer const* demuxer) const;

  /// Another adapter, open to its peer, on the same message channel as `given`; or null.
  Ptr<KivNboAttrLogSa> kivNboAttrLogSaForMsgChannel(Ptr<KivNboAttrLogSa> const& given) const;

  /// Finds the adapter on `out` and gives it the notification flags of `flags`, or makes one.
  /// Raises `RangeException` for a null `out`. `channel` is a message-channel entry, or null.
  virtual ValidPtr<KivNboAttrLogSa> kivNboAttrLogSaIs(ReactorFlags flags, U32 word,
                                                      Ptr<NboAttrLog::Out> const& out,
                                                      PtrInterface* channel);

  /// Takes the adapter on `out` out of its demultiplexer and hands it to the caller.
  Ptr<KivNboAttrLogSa> kivNboAttrLogSaDel(Ptr<NboAttrLog::Out const> const& out);

  /// It has left `previous`, its parent, and so every tree that a log carries: each of its adapters
  /// leaves its log, and the peer is told to drop what it had of it in part.
  void kivParentGone(Entity const& previous) noexcept;
  /// Takes what its logs need to record that it leaves its collection, before it leaves. Raises
  /// `std::bad_alloc`, having changed nothing.
  void kivRoomToLeave() const;
  /// Its adapters have decided about the member that has just left it: what they had not taken of
  /// it is dropped.
  void kivDepartureDecided() const noexcept;
  /// A member is about to arrive in its collection `id` under `key`, or to leave it: its logs
  /// write down what they keep by the collection's members first. Raises, having changed nothing,
  /// if they cannot.
  void kivMemberChanges(AttributeId id, void const* key, bool arrives) const;

  /// The identifier on `out`. An entity that is not on that log yet is announced as a root.
  /// Raises `EntityIdUnavailableException` if the log is closed.
  virtual EntityId entityId(Ptr<NboAttrLog::Out const> const& out) const;

 protected:
  explicit Entity(Name name = {}) noexcept : name_(std::move(name)) {}

  Name const& storedName() const noexcept { return name_; }

  /// Cuts every uncounted way to this entity: reactors, weak holds, its serial number. A
  /// destructor whose fields can run other people's code as they die calls it first.
  void retire() noexcept;

  /// Runs announcements that belong to this entity's death, which nobody can hear fail.
  template <class Announcements>
  void announceWhileDying(Announcements announcements) const noexcept {
    Unheard::announce(this, announcements);
  }

  /// Called after the parent has changed.
  virtual void handleParent(Ptr<Entity> const& /*previous*/) {}

 private:
  std::int16_t parentAttrId_ = 0;
  mutable bool hasSerial_ = false;  // few entities ever need one, so it is kept elsewhere
  Name name_;
  Entity* parent_ = nullptr;
  mutable Audience audience_;
};

/// The base of every entity class's reactor.
class Entity::NotifieeConst : public PtrInterface::NotifieeConst {
 public:
  virtual void onParent() {}
  virtual void onVersion() {}
  virtual void onIsNondestructing() {}
};

/// The base of `E::NotifieeConst`.
template <class E>
using EntityReactor = ReactorOf<E, Entity::NotifieeConst>;

}  // namespace Kiv
