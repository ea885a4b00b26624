/*
 * Lets an entity be handled as a generic value, and turns entity references into text and back.
 * When the activity defers, changes are folded into one pending attribute, which
 * drainNotifications() later delivers through handleNotification() and onAttribute(); otherwise
 * kivOnAttribute() returns false and records nothing.
 */
#include "orvane/framework/reflect/generic_if_entity.h"

#include <exception>
#include <limits>
#include <utility>

namespace Kiv {

String8 GenericIfEntity::strRep() const { return valueToStrepOfRawPtr(obj()); }

void const* GenericIfEntity::voidPtrIs(KivType const* type) const {
  // A base type of the entity's type is accepted too, not just an exact match.
  if (!this->type()->isDerivedFrom(type)) {
    throwTypeException(this->type()->name().charPtr());
  }
  return obj();
}

void GenericIfEntity::onNotificationException(AttributeId /*id*/) {
  // A bare throw with no exception in flight would call std::terminate, hence the test.
  if (std::current_exception()) {
    throw;
  }
}

void GenericIfEntity::drainNotifications() {
  if (hasPendingNotification() && !actsm()->replaying) {
    // Handling may drop the last other reference to this interface, so one is held until it
    // returns.
    Ptr<GenericIf> const keepAlive = this;
    handleNotification(&actsm()->config);
  }
}

bool GenericIfEntity::kivOnAttribute(AttributeId id, U8* keyedChanges) noexcept {
  if (!activity_.config.defers || activity_.replaying) {
    return false;
  }
  // Attribute 7 twice stays 7; 7 and then 9 becomes everythingPending. The unkeyed mark is never
  // downgraded.
  if (pendingAttribute_ == nothingPending) {
    pendingAttribute_ = id;
  } else if (pendingAttribute_ != id && pendingAttribute_ != everythingPendingUnkeyed) {
    pendingAttribute_ = everythingPending;
  }
  // The count stops at 255, as wrapping to 0 would look like no keyed changes.
  if (keyedChanges && *keyedChanges < std::numeric_limits<U8>::max()) {
    ++*keyedChanges;
  }
  return true;
}

void GenericIfEntity::handleNotification(ActivityConfig* /*config*/) {
  // The mark is cleared before the call, so a change deferred meanwhile is not wiped out. Only a
  // positive identifier is passed on.
  if (AttributeId const pending = std::exchange(pendingAttribute_, nothingPending); pending > 0) {
    onAttribute(pending);
  }
}

String8 valueToStrepOfRawPtr(Entity const* entity) {
  if (!entity) {
    return "None";
  }
  return "Entity(" + valueToStrep(entity->fwkType()->fullName()) + ", " +
         valueToStrep(entity->serial()) + ")";
}

Ptr<Entity> sequenceToValueOfPtr(TextPosition& pos, TextPosition const& end) {
  if (skipString(pos, end, " None")) {
    return nullptr;
  }
  needString(pos, end, " Entity (");
  String8 const typeName = sequenceToValue(pos, end, static_cast<String8*>(nullptr));
  needString(pos, end, " ,");
  U64 const serial = sequenceToValue(pos, end, static_cast<U64*>(nullptr));
  needString(pos, end, " )");

  Ptr<Entity> entity = Entity::withSerial(serial);
  // The serial number alone finds the entity; the name must then equal its full type name, so
  // naming a base type fails.
  if (!entity || entity->fwkType()->fullName() != typeName) {
    throwRangeException("no living " + valueToStrep(typeName) + " has the serial number " +
                        valueToStrep(serial));
  }
  return entity;
}

void cannotConvert(TextPosition const& pos, KivType const* wanted) {
  throwRangeException(format("the reference before column %d is not to a %s", pos.position(),
                             wanted->fullName().charPtr()));
}

}  // namespace Kiv
