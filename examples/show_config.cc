// Makes a configuration and prints all of it, secrets masked, through generic interfaces alone.
// The root's is the only type that it asks for; the registry supplies the rest.

#include <orvane/orvane.h>

#include <iostream>
#include <string>

namespace {

using Generic = Kiv::Ptr<Kiv::GenericIf>;
using Op = Kiv::GenericIf::AttributeOp;

/// A community's name is its secret, and a sink's security name may be a community's.
bool isSecret(Kiv::KivType const& owner, Kiv::KivAttr const& attr) {
  return (owner.name() == "Community" && attr.type() == Kiv::Name::_fwkType()) ||
         attr.name() == "securityName" || attr.name().view().ends_with("LocalizedKey");
}

/// Whether the framework gives it to every entity, as it does `name`; the model lists none of them.
/// An entity's own attributes start at 258, where a value's fields are numbered from 2.
bool isFrameworks(Kiv::KivType const& owner, Kiv::KivAttr const& attr) {
  constexpr Kiv::AttributeId firstOfModel = 258;
  return owner.isEntity() && attr.id() < firstOfModel;
}

/// Whether to go into it. The text form of a compound value would show all its fields.
bool hasParts(Kiv::KivType const& type) {
  return !type.attributeQ().empty() && !type.isEnumType() && !type.valAttr();
}

void show(std::string const& indent, Kiv::String8 const& label, Generic const& object) {
  std::cout << indent << label << ':';
  if (!object || !hasParts(*object->type())) {
    std::cout << ' ' << (object ? object->strRep() : "None") << '\n';
    return;
  }
  std::cout << '\n';
  std::string const inner = indent + "  ";
  for (auto const& attr : object->type()->attributeQ()) {
    if (attr->isFunction() || isFrameworks(*object->type(), *attr)) {
      continue;
    }
    if (isSecret(*object->type(), *attr)) {
      std::cout << inner << attr->name() << ": ********\n";
    } else if (attr->isCollection()) {
      // A key that is part of its member may be a secret, and is shown or masked there.
      bool const keyIsApart = attr->keyName().empty();
      for (auto it = object->attributeIteratorConst(attr->id()); it; ++it) {
        show(inner, keyIsApart ? attr->name() + " " + it.key()->strRep() : attr->name(), it.obj());
      }
    } else {
      show(inner, attr->name(), object->attributeOp({attr->id(), Op::get}, nullptr, nullptr));
    }
  }
}

/// Sets an attribute, or the entry under `key` of a map, from the text of its value.
void set(Generic const& owner, char const* name, char const* text, char const* key = nullptr) {
  Kiv::KivAttr const& attr = *owner->type()->attr(name);
  owner->attributeOp({attr.id(), Op::set}, key ? attr.keyType()->genericIf(key, true) : nullptr,
                     attr.type()->genericIf(text, true));
}

/// Makes a member of a collection from the text of its key.
Generic add(Generic const& owner, char const* name, char const* key) {
  Kiv::KivAttr const& attr = *owner->type()->attr(name);
  return owner->attributeOp({attr.id(), Op::set}, nullptr,
                            Kiv::argumentList(attr.keyType()->genericIf(key, true)));
}

}  // namespace

int main() {
  Kiv::KivType const* const type = Kiv::KivType::typeNode("Snmp::Config");
  Generic const config = type->genericIf(Kiv::argumentList(Kiv::Name("snmp")).ptr(), false);

  set(config, "contact", "'noc@example.net'");
  set(config, "vrf", "True", "'blue'");
  set(add(config, "view", "'system'"), "subtree",
      "Value('Snmp::ViewSubtree', ** {'root': '1.3.6.1.2.1.1'})");
  set(add(config, "community", "'s3cret-community'"), "access", "'rw'");
  add(config, "notificationSink",
      "Value('Snmp::NotificationSinkSpec', ** {'hostname': '192.0.2.1', 'port': 162,"
      " 'securityName': 's3cret-community'})");
  Generic const user =
      add(config, "user", "Value('Snmp::UserSpec', ** {'name': 'alice', 'protocolVersion': 'v3'})");
  set(user, "authLocalizedKey", "'s3cret-auth'");
  set(user, "privacyLocalizedKey", "'s3cret-privacy'");

  show("", type->fullName(), config);
}
