#pragma once

#include "orvane/framework/collections/list_raw.h"
#include "orvane/framework/core/ptr.h"
#include "orvane/framework/core/string.h"
#include "orvane/framework/entity/reactor_flags.h"

namespace Kiv {

/// The base of every reactor: an object that observes one other object, its *notifier*.
///
/// A reactor is told of the changes made while it is both attached (`notifierIs`) and registered
/// (`isRegisteredNotifieeIs`). One that leaves during a dispatch, unregistered or detached, is
/// still told of that change, since the dispatch holds it; a detached one then finds `notifier()`
/// null. Once nobody owns it, no dispatch calls it any more, nor one in progress. It keeps its
/// notifier alive, unless its hold is weak; the notifier never keeps the reactor alive.
class PtrInterface::NotifieeConst : public PtrInterface {
 public:
  using Kiv_BitSet = ReactorFlags;

  ~NotifieeConst() override;

  Ptr<PtrInterface const> notifier() const noexcept { return notifier_; }
  /// Attaches to `notifier`, or detaches for null.
  virtual void notifierIs(Ptr<PtrInterface const> const& notifier);

  bool isRegisteredNotifiee() const noexcept { return registered_; }
  virtual void isRegisteredNotifieeIs(bool registered) const;

  /// A weak hold does not keep the notifier alive; the reactor is detached when it dies. Only an
  /// object with an `audience()` can be held weakly, and any other is counted as before.
  bool isWeakReference() const noexcept { return weak_; }
  void isWeakReferenceIs(bool weak) noexcept;

  /// Switching off unregisters; switching on again undoes that, at the end of the list.
  void hasNotificationActiveIs(bool active) override;

  /// Marks the reactor for deletion, or takes the mark away.
  virtual void kivDoZombieReactors(bool marked) { kivMarkedForDeletionIs(marked); }

  /// The notifier's name; empty when detached.
  virtual Name name() const;

  Kiv_BitSet& kiv_bitSet() noexcept { return flags_; }
  Kiv_BitSet kiv_bitSet() const noexcept { return flags_; }

  /// The reactor on whose behalf this one listens: itself, unless it is a `Relay`.
  virtual NotifieeConst* kivRawReactor() const { return const_cast<NotifieeConst*>(this); }
  virtual Ptr<NotifieeConst> kivReactor() const { return kivRawReactor(); }
  /// Gives a `Relay` its owner. Other reactors have none.
  virtual void kivReactorAdapterIs(NotifieeConst* /*owner*/) noexcept {}
  virtual bool isStreamAdapter() const { return false; }

  /// A change named by number, as a `Relay` hands it on. `key` points to a collection member's key.
  virtual void doNotification(AttributeId id, void const* /*key*/) { onAttribute(id); }
  virtual void onAttribute(AttributeId /*id*/) {}
  virtual void onNotification() {}

  /// The notifier has lost its last reference and is about to die.
  virtual void onZeroReferences() {}

  /// This reactor's callback for `id` raised, or, for an observer of a generic interface, the
  /// interface could not tell it of a change of `id`. The exception is still being handled, so
  /// `std::current_exception` gives it. What this raises in turn reaches the mutator's caller, if
  /// the notifier has one (see `Entity`).
  virtual void onNotificationException(AttributeId /*id*/) {}

 protected:
  NotifieeConst() noexcept : PtrInterface(notificationActiveBit) {}

  PtrInterface* rawNotifier() const noexcept { return const_cast<PtrInterface*>(notifier_); }

  void leaveList() const noexcept;

 private:
  friend class Audience;
  friend class ListRaw<NotifieeConst>;
  friend class SnapshotIterator<ListRaw<NotifieeConst>>;

  /// Only a reactor that has made sure of its notifier's class may stand in its list, since the
  /// notifier calls that class's callbacks on every reactor there without asking.
  virtual bool isListable() const noexcept { return false; }
  /// A weakly held notifier has died.
  virtual void onNotifierGone() noexcept {}
  /// It leaves its list before its destructor runs, so that no dispatch that the destructor starts
  /// calls it.
  void deathIsDecided() noexcept override { leaveList(); }

  void joinList() const;
  void takeHold() noexcept;
  void letGo() noexcept;

  // Every reactor is one of these, adapters and relays among them, so the small fields go first
  // and together: 48 bytes in all on a 64-bit machine.
  Kiv_BitSet flags_ = Kiv_BitSet::enabled;
  bool weak_ = false;
  mutable bool registered_ : 1 = false;
  mutable bool listed_ : 1 = false;
  U32 fwkLrHolds = 0;
  PtrInterface const* notifier_ = nullptr;
  NotifieeConst* nextWeakHolder_ = nullptr;
  NotifieeConst* fwkLrNext = nullptr;
};

/// The base of the reactors of class `Notifier`. An object of another class detaches it.
template <class Notifier, class Base = PtrInterface::NotifieeConst>
class ReactorOf : public Base {
 public:
  ~ReactorOf() override { this->leaveList(); }

  Ptr<Notifier const> notifier() const noexcept {
    return static_cast<Notifier const*>(this->rawNotifier());
  }
  void notifierIs(Ptr<PtrInterface const> const& notifier) override {
    Base::notifierIs(dynamic_cast<Notifier const*>(notifier.ptr()));
  }

 private:
  bool isListable() const noexcept final { return true; }
};

/// A reactor of class `Notifier` that may also change it.
template <class Notifier>
class NotifieeOf : public Notifier::NotifieeConst {
 public:
  Ptr<Notifier> notifier() const noexcept {
    return const_cast<Notifier*>(Notifier::NotifieeConst::notifier().ptr());
  }
};

}  // namespace Kiv
