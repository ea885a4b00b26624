// Attribute-log adapters and generic interfaces hear every attribute of their entity by number,
// whatever its class. Neither stands in the reactor list itself. Each owns a small reactor of the
// entity's own class, its relay, that turns `onContact()` into `doNotification(263, nullptr)`.

#pragma once

#include "orvane/framework/entity/entity.h"

namespace Kiv {

/// The part of a relay for entities of class `E` that does not depend on its attributes.
///
/// It holds the entity weakly and its owner not at all. A dispatch can keep it alive after its
/// owner has gone; it then forwards nothing.
template <class E>
class Relay : public E::Notifiee {
  using Owner = PtrInterface::NotifieeConst;

 public:
  Owner* kivRawReactor() const override { return owner_; }
  void kivReactorAdapterIs(Owner* owner) noexcept override { owner_ = owner; }

  void notifierIs(Ptr<PtrInterface const> const& notifier) override {
    Owner::notifierIs(dynamic_cast<E const*>(notifier.ptr()));
  }

  void hasNotificationActiveIs(bool active) override {
    if (active == this->hasNotificationActive()) {
      return;
    }
    Owner::hasNotificationActiveIs(active);
    if (owner_ && !this->kivMarkedForDeletion()) {
      owner_->hasNotificationActiveIs(active);
    }
  }

  void kivDoZombieReactors(bool marked) override {
    if (marked != this->kivMarkedForDeletion() && this->rawNotifier()) {
      hasNotificationActiveIs(!marked);
    }
    this->kivMarkedForDeletionIs(marked);
  }

  void onZeroReferences() override {
    if (Ptr<Owner> const owner = owner_) {
      owner->onZeroReferences();
    }
    hasNotificationActiveIs(false);
  }

  void onNotificationException(AttributeId id) override {
    if (Ptr<Owner> const owner = owner_) {
      owner->onNotificationException(id);
    }
  }

  void onIsNondestructing() override { forward(FwkAttr::isNondestructing); }

 protected:
  void forward(AttributeId id, void const* key = nullptr) const {
    if (Ptr<Owner> const owner = owner_) {
      owner->doNotification(id, key);
    }
  }

 private:
  Owner* owner_ = nullptr;
};

/// A reactor that listens through a relay. The two attach, switch and get marked together.
template <class Base>
class RelayOwner : public Base {
  using Reactor = PtrInterface::NotifieeConst;

 public:
  ~RelayOwner() override {
    if (relay_) {
      relay_->kivReactorAdapterIs(nullptr);
      relay_->Reactor::notifierIs(nullptr);
    }
  }

  /// An entity of another class detaches it.
  void notifierIs(Ptr<PtrInterface const> const& notifier) override {
    relay_->notifierIs(notifier);
    Base::notifierIs(relay_->notifier());
  }

  void hasNotificationActiveIs(bool active) override {
    if (active != this->hasNotificationActive()) {
      Base::hasNotificationActiveIs(active);
      relay_->hasNotificationActiveIs(active);
    }
  }

  void kivDoZombieReactors(bool marked) override {
    relay_->kivDoZombieReactors(marked);
    Base::kivDoZombieReactors(marked);
  }

  Reactor* relay() const noexcept { return relay_.ptr(); }

 protected:
  using Base::Base;

  /// Completes construction. `entity` is null or of the class that `relay` was made for.
  void listenThrough(Ptr<Reactor> relay, Entity const* entity) {
    Ptr<PtrInterface const> const notifier = entity;
    relay_ = std::move(relay);
    relay_->kivReactorAdapterIs(this);
    relay_->isWeakReferenceIs(true);
    relay_->isRegisteredNotifieeIs(true);
    relay_->Reactor::notifierIs(notifier);
    Reactor::notifierIs(notifier);
  }

 private:
  Ptr<Reactor> relay_;
};

}  // namespace Kiv
