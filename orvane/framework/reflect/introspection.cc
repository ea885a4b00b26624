/*
 * Records what loading libraries report of their types and checks, with a single scope variable,
 * that the reports come in order. A namespace is opened first, a type is reported inside it, and
 * an attribute enters and leaves its own scope within the type. Attributes are added to the
 * registration made last.
 */
#include "orvane/framework/reflect/introspection.h"

#include "orvane/framework/core/exception.h"

namespace Kiv {

Ptr<IntrospectionReactor> IntrospectionReactor::global() {
  static auto* const reactor = new IntrospectionReactor;  // its first count is never given up
  return reactor;
}

void IntrospectionReactor::move(Scope from, Scope to) {
  // Callers record only after this check, so a step out of order raises and leaves the
  // registrations as they were.
  if (scope_ != from) {
    throwInternalException("a registration step is out of order");
  }
  scope_ = to;
}

void IntrospectionReactor::handleNameSpace(char const* name) {
  // Allowed anywhere: a registration that failed halfway has left its scopes open.
  nameSpace_ = name;
  scope_ = Scope::nameSpace;
}

void IntrospectionReactor::handleType(Ptr<KivType const> const& type,
                                      Ptr<KivType const> const& base) {
  move(Scope::nameSpace, Scope::type);
  registrations_.push_back({nameSpace_, type.ptr(), base.ptr(), {}});
}

void IntrospectionReactor::handleAttr(Ptr<KivAttr> const& attr) {
  move(Scope::type, Scope::attribute);
  registrations_.back().attributes.emplace_back(attr);
}

void IntrospectionReactor::handleAttrContextExit() { move(Scope::attribute, Scope::type); }

void IntrospectionReactor::handleScopeExit() {
  // Within a type, one exit closes the type and a second closes the namespace. With an attribute
  // still open, the exit raises.
  if (scope_ == Scope::type) {
    scope_ = Scope::nameSpace;
  } else {
    move(Scope::nameSpace, Scope::none);
  }
}

Ptr<KivAttr> IntrospectionReactor::defNoninstantiatingAttr(
    Ptr<KivType> const& owner, Name name, Ptr<KivType> const& type, Ptr<KivType> const& keyType,
    KivAttr::AttrFlags const& flags, KivAttr::KivAttrIntrospectionFlags introspection,
    AttributeId id) {
  // The descriptor serves lookup by name and the queue keeps the order, so the attribute has to go
  // into both.
  Ptr<KivAttr> attr = owner->descriptor().attrIs(std::move(name), type.ptr(), nullptr, flags, id);
  attr->keyTypeIs(keyType.ptr());
  attr->introspectionFlagsIs(introspection);
  owner->attributeQEnq(attr);
  handleAttr(attr);
  handleAttrContextExit();
  return attr;
}

}  // namespace Kiv
