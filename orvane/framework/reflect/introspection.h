#pragma once

#include <vector>

#include "orvane/framework/reflect/kiv_type.h"

namespace Kiv {

/// The registry's ear: libraries describe their types to it as they load, in nested scopes of
/// namespace, type and attribute, and it keeps what it is told.
class IntrospectionReactor : public PtrInterface {
 public:
  struct Registration {
    Name nameSpace;
    KivType const* type;
    KivType const* base;
    /// Every attribute that was reported, in order, those that were replaced later included.
    std::vector<Ptr<KivAttr const>> attributes;
  };

  /// The one reactor of the process.
  static Ptr<IntrospectionReactor> global();

  /// On from the start. A library that loads while it is off makes and names its types but
  /// describes none of them, then or later.
  bool isActive() const noexcept { return hasNotificationActive(); }
  void isActiveIs(bool active) { hasNotificationActiveIs(active); }

  /// In the order of registration.
  std::vector<Registration> const& registrations() const noexcept { return registrations_; }

  // Each raises `InternalException` outside the scope in which it belongs.

  void handleNameSpace(char const* name);
  void handleType(Ptr<KivType const> const& type, Ptr<KivType const> const& base);
  void handleAttr(Ptr<KivAttr> const& attr);
  void handleAttrContextExit();
  /// Closes the type's scope, or else the namespace's.
  void handleScopeExit();

  /// Makes an attribute of `owner`, appends it to its queue, and reports it.
  Ptr<KivAttr> defNoninstantiatingAttr(Ptr<KivType> const& owner, Name name,
                                       Ptr<KivType> const& type, Ptr<KivType> const& keyType,
                                       KivAttr::AttrFlags const& flags,
                                       KivAttr::KivAttrIntrospectionFlags introspection,
                                       AttributeId id);

 private:
  enum class Scope { none, nameSpace, type, attribute };

  IntrospectionReactor() : PtrInterface(notificationActiveBit) {}
  void move(Scope from, Scope to);

  Scope scope_ = Scope::none;
  Name nameSpace_;
  std::vector<Registration> registrations_;
};

}  // namespace Kiv
