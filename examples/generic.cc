// Makes a configuration and reaches its attributes by name alone: the root's type object makes it,
// and generic interfaces and the text forms of values do the rest. It prints what an observer hears
// and a walk over a collection, and fails if any text or message is not the one that it expects.

#include <orvane/orvane.h>

#include <iostream>

namespace {

using Generic = Kiv::Ptr<Kiv::GenericIf>;
using Op = Kiv::GenericIf::AttributeOp;

int mismatches = 0;

/// Makes the program fail, and says why, unless `text` is `expected`.
void expect(Kiv::String8 const& text, Kiv::String8 const& expected) {
  if (text != expected) {
    std::cerr << "expected " << expected << ", got " << text << '\n';
    ++mismatches;
  }
}

/// The text of an attribute, read by name.
Kiv::String8 get(Generic const& owner, char const* name) {
  Generic const value = owner->attributeOp({owner->attributeId(name), Op::get}, nullptr, nullptr);
  return value ? value->strRep() : "None";  // a missing entity comes back as null
}

/// Sets an attribute by name, from the text of its value.
void set(Generic const& owner, char const* name, Kiv::String8 const& text) {
  Kiv::KivAttr const& attr = *owner->type()->attrWithId(owner->attributeId(name));
  owner->attributeOp({attr.id(), Op::set}, nullptr, attr.type()->genericIf(text, true));
}

/// Prints each change: the attribute's name, and the member's key if one member changed.
class ChangePrinter : public Kiv::GenericIf::Observer {
 public:
  void onAttribute(Kiv::AttributeId id) override {
    std::cout << "changed " << notifier()->attributeString(id) << '\n';
  }
  void onAttribute(Kiv::AttributeId id, Kiv::Ptr<Kiv::GenericIf const> const& key) override {
    std::cout << "changed " << notifier()->attributeString(id) << '[' << key->strRep() << "]\n";
  }
};

/// The what() of the `E` that `mistake` raises.
template <class E>
Kiv::String8 whatRaises(auto const& mistake) {
  try {
    mistake();
  } catch (E const& error) {
    return error.what();
  }
  return "nothing";
}

}  // namespace

int main() {
  Kiv::KivType const* const configType = Kiv::KivType::typeNode("Snmp::Config");
  Generic const config = configType->genericIf(Kiv::argumentList(Kiv::Name("snmp")).ptr(), false);

  Kiv::AttributeId const contact = config->attributeId("contact");
  config->attributeOp({contact, Op::set}, nullptr, Kiv::wrap("noc@example.net"));
  Generic const value = config->attributeOp({contact, Op::get}, nullptr, nullptr);
  expect(value->strRep(), "'noc@example.net'");
  expect(config->attributeString(contact), "contact");

  expect(get(config, "serviceEnabled"), "False");
  expect(get(config, "notificationsGlobalEnabled"), "'notifDefault'");
  expect(get(config, "updateCountersFreq"), "1");
  expect(get(config, "sysServices"), "14");
  set(config, "serviceEnabled", "True");
  set(config, "notificationsGlobalEnabled", "'notifEnabled'");
  set(config, "updateCountersFreq", "2.5");
  expect(get(config, "notificationsGlobalEnabled"), "'notifEnabled'");

  // A string's text is quoted, and escaped byte by byte.
  expect(Kiv::wrap("O'Brien\tcaf\xc3\xa9")->strRep(), R"('O\'Brien\x09caf\xc3\xa9')");
  set(config, "location", R"('rack\t\x41')");
  expect(get(config, "location"), R"('rack\x09A')");

  auto const printer = Kiv::make<ChangePrinter>();
  printer->notifierIs(config);
  printer->isRegisteredNotifieeIs(true);

  // The arguments are those of the member's constructor, its key first.
  Kiv::AttributeId const view = config->attributeId("view");
  Generic const system =
      config->attributeOp({view, Op::set}, nullptr, Kiv::argumentList(Kiv::Name("system")));
  set(system, "subtree", "Value('Snmp::ViewSubtree', ** {'root': '1.3.6.1.2.1.1'})");
  config->attributeOp({view, Op::set}, nullptr, Kiv::argumentList(Kiv::Name("old")));
  // One that is there is given back as it is, unannounced.
  Generic const again =
      config->attributeOp({view, Op::set}, nullptr, Kiv::argumentList(Kiv::Name("system")));
  expect(again->strRep(), system->strRep());

  Generic const found =
      config->attributeOp({view, Op::get}, Kiv::wrap(Kiv::Name("system")), nullptr);
  expect(get(found, "viewName"), "'system'");

  Kiv::KivAttr const& user = *configType->attr("user");
  Generic const spec = user.keyType()->genericIf(
      "Value('Snmp::UserSpec', ** {'name': 'alice', 'protocolVersion': 'v3'})", true);
  Generic const alice = config->attributeOp({user.id(), Op::set}, nullptr, Kiv::argumentList(spec));
  expect(get(alice, "userName"), "'alice'");

  // A collection of values takes the key as the index.
  Kiv::KivAttr const& vrf = *configType->attr("vrf");
  config->attributeOp({vrf.id(), Op::set}, vrf.keyType()->genericIf("'blue'", true),
                      Kiv::wrap(true));

  Kiv::AttributeId const subtree = system->attributeId("subtree");
  for (auto it = config->attributeIteratorConst(view); it; ++it) {
    Generic const count = it.obj()->attributeOp({subtree, Op::count}, nullptr, nullptr);
    std::cout << "view " << it.key()->strRep() << ": " << count->strRep() << " subtrees\n";
  }

  Generic const old = Kiv::wrap(Kiv::Name("old"));
  Generic const removed = config->attributeOp({view, Op::del}, old, nullptr);
  expect(get(removed, "viewName"), "'old'");
  expect(config->attributeOp({view, Op::contains}, old, nullptr)->strRep(), "False");

  // A type lists the framework's attributes beside the model's, which start at 258.
  constexpr Kiv::AttributeId firstOfModel = 258;
  Kiv::String8 all;
  Kiv::String8 own;
  for (Kiv::Ptr<Kiv::KivAttr> const& attr : system->type()->attributeQ()) {
    all += " " + attr->name();
    if (attr->id() >= firstOfModel) {
      own += " " + attr->name();
    }
  }
  expect(all, " name isNondestructing kivHasAttrLogInterface viewName subtree fwkKey");
  expect(own, " viewName subtree");

  // The text of an entity is a reference to it, which reads back as that entity.
  Generic const frozen = configType->genericIf(config->strRep(), true);
  expect(frozen->strRep(), config->strRep());

  Generic const sysConfig = Kiv::KivType::typeNode("Snmp::SysConfig")
                                ->genericIf(Kiv::argumentList(Kiv::Name("sys")).ptr(), false);
  set(sysConfig, "defaultChassisId", "'chassis-1'");
  expect(get(config, "sysConfig"), "None");
  set(config, "sysConfig", sysConfig->strRep());
  expect(get(config, "sysConfig"), sysConfig->strRep());
  expect(get(config, "chassisId"), "'chassis-1'");

  // C++ const stops only the interface's own operations. What it walks to is as writable as it is.
  Kiv::Ptr<Kiv::GenericIf const> const constConfig = config;
  set(constConfig->attributeIteratorConst(user.id()).obj(), "group", "'admins'");
  expect(get(alice, "group"), "'admins'");

  expect(whatRaises<Kiv::UnknownAttrException>([&] { config->attributeId("colour"); }),
         "Config has no such attribute: colour");
  expect(whatRaises<Kiv::RangeException>([&] { set(config, "location", "Rack 4"); }),
         "expected a quoted string at column 0");
  expect(whatRaises<Kiv::RangeException>([&] { set(config, "location", R"("Rack 4")"); }),
         "expected a quoted string at column 0");
  expect(whatRaises<Kiv::RangeException>([&] { set(config, "location", R"('caf\u00e9')"); }),
         "expected an escape sequence at column 5");
  expect(whatRaises<Kiv::RangeException>([&] { set(alice, "authType", "'md5'"); }), "AuthType");
  expect(whatRaises<Kiv::OpNotSupportedException>([&] { set(config, "sysServices", "15"); }),
         "sysServices");
  expect(whatRaises<Kiv::ConstException>([&] { set(frozen, "contact", "'x'"); }),
         "attempting to modify a const instance");
  expect(whatRaises<Kiv::ConstException>(
             [&] { set(frozen->attributeIteratorConst(user.id()).obj(), "group", "'x'"); }),
         "attempting to modify a const instance");
  expect(whatRaises<Kiv::TypeException>([&] {
           config->attributeOp({contact, Op::set}, nullptr, Kiv::wrap(42));
         }),
         "BuiltinType");
  expect(get(config, "contact"), "'noc@example.net'");  // what was refused changed nothing
  expect(get(alice, "group"), "'admins'");
  return mismatches == 0 ? 0 : 1;
}
