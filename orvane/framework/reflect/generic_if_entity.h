#pragma once

#include "orvane/framework/core/text.h"
#include "orvane/framework/entity/relay.h"
#include "orvane/framework/reflect/generic_if.h"

namespace Kiv {

/// How a deferring interface wants to be told.
struct ActivityConfig {
  bool defers = false;  ///< later, when its owner drains it, rather than at once
};

/// Where an interface's deferred notification stands.
struct ActivitySm {
  ActivityConfig config;
  bool replaying = false;
};

/// The generic interface of an entity. It keeps the entity alive and tells its observers of every
/// change: at once, or, while it defers, when its owner drains it.
class GenericIfEntity : public RelayOwner<GenericIf> {
 public:
  /// Null when the interface has no entity.
  Entity* obj() noexcept { return static_cast<Entity*>(rawNotifier()); }
  Entity const* obj() const noexcept { return static_cast<Entity const*>(rawNotifier()); }

  /// A reference to the entity, which `KivType::genericIf` reads back within this process.
  String8 strRep() const override;

  /// Answers for the entity's class and for each of its bases.
  void const* voidPtrIs(KivType const* type) const override;
  using GenericIf::voidPtrIs;

  /// While it defers, any number of changes cost no memory. One changed attribute is then told
  /// alone, and several as all of them. A collection is told with the key if it changed once, and
  /// as a whole if it changed more often.
  bool isDeferring() const noexcept { return actsm()->config.defers; }
  virtual void isDeferringIs(bool defers) { actsm()->config.defers = defers; }
  bool hasPendingNotification() const noexcept { return pendingAttribute() != nothingPending; }
  /// Tells the observers what is pending. Called from one of them, it does nothing.
  void drainNotifications();

  /// Values of the pending-attribute word, beside one attribute's identifier.
  static constexpr AttributeId nothingPending = 0;
  static constexpr AttributeId everythingPending = -1;
  /// As `everythingPending`, with every collection told as a whole, changed or not.
  static constexpr AttributeId everythingPendingUnkeyed = -2;

  /// What a deferring interface still has to tell its observers.
  AttributeId pendingAttribute() const noexcept { return pendingAttribute_; }
  void pendingAttributeIs(AttributeId pending) noexcept { pendingAttribute_ = pending; }

  /// Takes a change over for later if the interface defers, counting it in `keyedChanges` (up to
  /// 255) if that is given. False means that the caller is to deliver it now.
  bool kivOnAttribute(AttributeId id, U8* keyedChanges) noexcept;

  /// Delivers what the pending-attribute word holds, and clears it.
  virtual void handleNotification(ActivityConfig* config);

  ActivitySm* actsm() noexcept { return &activity_; }
  ActivitySm const* actsm() const noexcept { return &activity_; }

  Audience* audience() const noexcept final { return &observers_; }

  /// What its relay hands on here is what one of its observers' failure handlers raised: the
  /// interface tells its observers of its own failures itself. It goes on to the caller of the
  /// change, once the entity's other reactors have been told.
  void onNotificationException(AttributeId id) override;

 protected:
  using RelayOwner::RelayOwner;

  /// Raises `InternalException` if there is none.
  Entity& entity() const {
    if (!rawNotifier()) {
      throwInternalException("the generic interface has no entity");
    }
    return *static_cast<Entity*>(rawNotifier());
  }

 private:
  mutable Audience observers_;
  // Only an interface defers, so the reactors' common base keeps none of this.
  AttributeId pendingAttribute_ = nothingPending;
  ActivitySm activity_;
};

/// Hears the changes of an entity through its generic interface. Like any reactor it needs
/// `notifierIs(interface)` and `isRegisteredNotifieeIs(true)`, what it raises goes to its own
/// `onNotificationException`, and what that raises reaches the caller of the change, or of
/// `drainNotifications`. `onNotificationException(id)` also tells it of a change of `id` that the
/// interface could not tell it of, `std::current_exception()` of why.
class GenericIf::Observer : public ReactorOf<GenericIfEntity> {
 public:
  using ReactorOf::onAttribute;
  /// One member of a collection has changed. Unless overridden, told as a change of the whole.
  virtual void onAttribute(AttributeId id, Ptr<GenericIf const> const& /*key*/) { onAttribute(id); }
};

/// `Entity('Snmp::View', 12)`, or `None` for null. The number is the entity's serial, never an
/// address, and the text shows no name.
String8 valueToStrepOfRawPtr(Entity const* entity);

/// Reads such a reference. Raises `RangeException` unless it names a living entity or none.
Ptr<Entity> sequenceToValueOfPtr(TextPosition& pos, TextPosition const& end);

/// Raises `RangeException`: the reference that ends at `pos` is not to a `wanted`.
[[noreturn]] void cannotConvert(TextPosition const& pos, KivType const* wanted);

template <std::derived_from<Entity> E>
Ptr<E> sequenceToValue(TextPosition& pos, TextPosition const& end, Ptr<E>*) {
  Ptr<Entity> const found = sequenceToValueOfPtr(pos, end);
  Ptr<E> typed = dynamicCast<E>(found);
  if (found && !typed) {
    cannotConvert(pos, E::_fwkType());
  }
  return typed;
}

}  // namespace Kiv
