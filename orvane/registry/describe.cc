#include "orvane/registry/describe.h"

namespace Snmp {

using Kiv::KivAttr;
using Kiv::Ptr;

TypeDescription::TypeDescription(Kiv::IntrospectionReactor& reactor, Kiv::KivType* type,
                                 Kiv::U32 size)
    : reactor_(reactor), type_(type) {
  reactor.handleType(type, type->base());
  type->sizeIs(size);
  type->hasGenericIfSupportIs(true);
}

void TypeDescription::constructorArgument(char const* name, Kiv::Name typeName) {
  type_->constructorArgNameQEnq(name);
  type_->constructorArgTypeQEnq(std::move(typeName));
}

void TypeDescription::inherit() {
  for (Ptr<KivAttr> const& inherited : type_->base()->attributeQ()) {
    endAttribute(inherited->cloneFor(type_));
  }
}

void TypeDescription::attribute(Kiv::Name name, Kiv::AttributeId id, Kiv::AttrKind kind,
                                Kiv::KivType* type, Kiv::KivType* keyType) {
  reactor_.defNoninstantiatingAttr(type_, std::move(name), type, keyType, kind.flags,
                                   kind.introspection, id);
}

Ptr<KivAttr> TypeDescription::beginAttribute(char const* name, Kiv::AttributeId id,
                                             Kiv::AttrKind kind, Kiv::KivType* type,
                                             char const* keyName) {
  KivAttr& descriptor = type_->descriptor();
  descriptor.attrDel(name);
  Ptr<KivAttr> attr =
      descriptor.attrIs(name, type, keyName ? descriptor.attr(keyName) : nullptr, kind.flags, id);
  attr->introspectionFlagsIs(kind.introspection);
  return attr;
}

void TypeDescription::endAttribute(Ptr<KivAttr> const& attr) {
  type_->attributeQEnq(attr);
  reactor_.handleAttr(attr);
  reactor_.handleAttrContextExit();
}

void TypeDescription::nameValueAttribute() {
  type_->valAttrIs(type_->descriptor().attr("value").ptr());
}

}  // namespace Snmp
