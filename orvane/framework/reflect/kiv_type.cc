/*
 * Keeps the process-wide tree of types by full name and gives type objects their default
 * behaviour. The factories that take a name, a log, a value, an argument list or text only raise
 * here, so a type can make just what its subclass overrides. The static genericIf starts from an
 * object instead, asks it for its own type and hands over to that type's genericIf_. Attributes
 * are found by name through the descriptor but by identifier through the queue.
 */
#include "orvane/framework/reflect/kiv_type.h"

#include <map>

#include "orvane/framework/reflect/generic_if.h"

namespace Kiv {
namespace {

std::map<Name, KivType*>& typeTree() {
  static auto* const tree = new std::map<Name, KivType*>;  // as immortal as the types in it
  return *tree;
}

}  // namespace

// Entity copies the name before the descriptor takes it over by move. The descriptor is given this
// type as owner, which it passes on to the members it makes.
KivType::KivType(Name name, KivType* scope, KivType* base, KivTypeFlags flags)
    : Entity(name),
      scope_(scope),
      base_(base),
      flags_(flags),
      descriptor_(this, std::move(name), this, {}, 0) {}

void KivType::typeNodeIs(KivType* type, Name const& fullName) {
  typeTree()[fullName] = type;
  type->fullName_ = fullName;
}

KivType* KivType::typeNode(Name const& fullName) {
  auto const found = typeTree().find(fullName);
  return found != typeTree().end() ? found->second : nullptr;
}

// A type counts as derived from itself, and no type is derived from null.
bool KivType::isDerivedFrom(KivType const* other) const noexcept {
  return this == other || (base_ && base_->isDerivedFrom(other));
}

void KivType::flagIs(U32& word, U32 bit, bool on) {
  // The exclusive or may flip the bit only when it differs from what is wanted. Clearing the value
  // flag of an enumeration takes w0 from 0x11 to 0x10, and the constraint step then sets it back
  // to 0x11.
  if (on != ((word & bit) != 0)) {
    word ^= bit;
    typeFlagsDoEmbeddedWriteConstraints();
  }
}

void KivType::typeFlagsDoEmbeddedWriteConstraints() {
  if (isEnumType()) {
    flags_.w0 |= valueBit;
  }
}

void KivType::attributeQEnq(Ptr<KivAttr> const& attr) {
  for (Ptr<KivAttr> const& earlier : attributes_) {
    if (earlier->name() == attr->name()) {
      attributes_.remove(earlier.ptr());
    }
  }
  attributes_.enq(attr);
}

KivAttr const* KivType::attrWithId(AttributeId id) const noexcept {
  for (Ptr<KivAttr> const& attr : attributes_) {
    if (attr->id() == id) {
      return attr.ptr();
    }
  }
  return nullptr;
}

void KivType::throwCannot(char const* what) const {
  // For a type filed as "Snmp::Config", a failed reading of text says "Snmp::Config cannot be made
  // from text".
  throw TypeException(fullName() + " cannot " + what);
}

Ptr<Entity> KivType::newEntity(Name const&, Dir*) const { throwCannot("be made by name"); }

Ptr<Entity> KivType::newEntity(Ptr<NboAttrLog::In> const&, ReactorFlags, U32, PtrInterface*) const {
  throwCannot("be made from an attribute log");
}

// Names alone are compared, so a type whose constructor takes more than a name has to override
// this.
bool KivType::constructedAlike(Entity const& a, Entity const& b) const {
  return a.name() == b.name();
}

void KivType::childAttrLogIs(Ptr<KivAttr const> const& attr, Ptr<PtrInterface> const&,
                             Ptr<NboAttrLog::Out> const&) const {
  throw UnknownAttrException(attr->name() + " is not a collection of entities");
}

Ptr<GenericIf> KivType::genericIf(void const*, bool) const { throwCannot("be copied as a value"); }

Ptr<GenericIf> KivType::genericIf(GenericIf const*, bool) const {
  throwCannot("be made from an argument list");
}

Ptr<GenericIf> KivType::genericIf(String8 const&, bool) const { throwCannot("be made from text"); }

Ptr<GenericIf> KivType::genericIf(char const* text, bool isConst) const {
  return genericIf(String8(text), isConst);
}

Ptr<GenericIf> KivType::genericIf_(PtrInterface*, bool) const {
  throwCannot("be reached through a generic interface");
}

Ptr<GenericIf> KivType::genericIf(PtrInterface* object, bool isConst) {
  return object ? object->fwkType()->genericIf_(object, isConst) : nullptr;
}

Ptr<GenericIf> KivType::genericIf(PtrInterface const* object) {
  // Casting const away is acceptable because the interface is asked for as const.
  return genericIf(const_cast<PtrInterface*>(object), true);
}

}  // namespace Kiv
