/*
 * Makes the members of a descriptor, one for each name, and copies them between types.
 */
#include "orvane/framework/reflect/kiv_attr.h"

#include "orvane/framework/reflect/kiv_type.h"

namespace Kiv {

Ptr<KivAttr> KivAttr::attrIs(Name name, KivType* type, Ptr<KivAttr> keyAttr, AttrFlags flags,
                             AttributeId id) {
  auto member = make<KivAttr>(owner_, std::move(name), type, flags, id);
  member->keyAttr_ = std::move(keyAttr);
  // The parameter has been moved from by now, so the key is taken from the new member.
  members_.erase(member->name_);
  members_.insert(member.ptr());
  return member;
}

// The attribute's own members are not copied, and the copy is not put on the type's attribute
// queue.
Ptr<KivAttr> KivAttr::cloneFor(KivType* type) const {
  Ptr<KivAttr> copy = type->descriptor().attrIs(name_, type_, keyAttr_, flags_, id_);
  copy->introspectionFlags_ = introspectionFlags_;
  copy->keyType_ = keyType_;
  copy->keyName_ = keyName_;
  copy->instantiation_ = instantiation_;
  copy->argNames_ = argNames_;
  copy->argTypes_ = argTypes_;
  return copy;
}

}  // namespace Kiv
