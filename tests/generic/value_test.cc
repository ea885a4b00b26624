/*
 * Pins down how generic interfaces behave for builtin values, argument lists, enumerations and
 * value types. A test wraps a C++ value, works on it through get, set or a table of cases, and
 * then compares text or unwraps the result. The tables list raw attribute ids, which also reaches
 * ids that no name leads to. Their cases run in order on shared interfaces, so a change made by
 * one would show in a later one.
 */
#include <gtest/gtest.h>

#include "tests/generic/tool.h"

namespace Tool {
namespace {

using Kiv::argumentList;
using Kiv::wrap;

TEST(BuiltinInterface, HoldsACopyThatSurvivesTheTextForm) {
  // Values that a careless text form would spoil: a quote inside a string, the largest unsigned
  // numbers, and 0.1, which has no exact binary form.
  for (Generic const& value :
       {wrap("it's"), wrap(Kiv::Name("n")), wrap(true), wrap(Kiv::U16{65535}), wrap(4294967295U),
        wrap(-7), wrap(~0ULL), wrap(0.1), wrap(L3::VrfName("blue")),
        wrap(Trelm::IntfId("Ethernet3/1"))}) {
    SCOPED_TRACE(text(value));
    Generic const parsed = value->type()->genericIf(value->strRep(), true);
    EXPECT_EQ(parsed->type(), value->type());
    EXPECT_EQ(text(get(parsed, "val")), text(value));
    EXPECT_TRUE(parsed->clone()->isConst());
    EXPECT_EQ(outcome([&] { return wrap(Kiv::unwrap<Snmp::AuthType>(*value)); }),
              "Type: BuiltinType");
  }
}

TEST(BuiltinInterface, HasOneReadOnlyAttribute) {
  Generic const string = wrap("a");
  EXPECT_EQ(string->attributeId("val"), 262);
  EXPECT_EQ(string->attributeString(262), "val");
  EXPECT_EQ(outcome([&] { return get(string, "value"); }), "UnknownAttr: Builtin_GenericIf");
  // The same set is refused for two reasons: the writable interface does not support it, while the
  // const one refuses any change first. An index is an error here even for a get, as val is not a
  // function.
  expectOutcomes({
      {string, 262, Op::set, {}, wrap("b"), "OpNotSupported: val 128"},
      {wrap("a", true), 262, Op::set, {}, wrap("b"), constRefusal},
      {string, 262, Op::get, string, {}, "BadIndex: val"},
      {string, 2, Op::get, {}, {}, "UnknownAttr: String has no such attribute: 2"},
  });
}

TEST(ArgumentList, ACopySharesTheValuesButNotTheEntries) {
  auto const original = argumentList("a", nullptr, Snmp::v3);
  auto const copy = Kiv::dynamicCast<Kiv::GenericIf::List_>(original->clone());
  EXPECT_EQ(text(copy), "['a', None, 'v3']");
  // Both lists hold the same value object, yet emptying the copy below leaves the original with
  // its three entries.
  EXPECT_EQ(copy->list().begin().ptr(), original->list().begin().ptr());
  copy->list().deleteAll();
  EXPECT_EQ(text(original), "['a', None, 'v3']");
}

TEST(EnumerationInterface, AnswersEveryOperationOnItsValueWithAWritableCopy) {
  Generic const sha = wrap(Snmp::authSha, true);
  // Attribute 1 gives the present value whatever the operation, so even a set on this const
  // interface is answered, not refused, and changes nothing: sha still unwraps to authSha below.
  // Other ids, 0 included, are unknown.
  expectOutcomes({
      {sha, 1, Op::set, {}, wrap(Snmp::authMd5), "'authSha'"},
      {sha, 1, Op::get, sha, {}, "'authSha'"},
      {sha, 2, Op::get, {}, {}, "UnknownAttr: AuthType"},
      {sha, 0, Op::equal, sha, {}, "UnknownAttr: AuthType"},
  });
  EXPECT_FALSE(get(sha, "value")->isConst());
  EXPECT_TRUE(sha->clone()->isConst());
  EXPECT_EQ(Kiv::unwrap<Snmp::AuthType>(*sha), Snmp::authSha);
  EXPECT_THROW(Kiv::unwrap<Snmp::PrivacyType>(*sha), Kiv::TypeException);
  // Enumerators are listed among the type's attributes, but an interface to a value does not find
  // them by name.
  EXPECT_THROW(sha->attributeId("authMd5"), Kiv::UnknownAttrException);
}

TEST(ValueInterface, EveryRegisteredFieldReadsAsTheTextFormShowsIt) {
  Snmp::RemoteEngineId engine({"host", 1});
  engine.engineIdIs("8000");
  Snmp::Extension extension("1.3");
  extension.handlerIs("sensors");
  extension.oneShotIs(true);

  for (Generic const& writable :
       {wrap(Snmp::ViewSubtree("1.3", Snmp::excluded)), wrap(Snmp::GroupSpec("g", Snmp::v2c)),
        wrap(Snmp::UserSpec("u", Snmp::v3)), wrap(Snmp::RemoteUserSpec("host", 1, "u")),
        wrap(Snmp::NotificationSinkSpec("host", L3::VrfName("blue"), 2, "name")),
        wrap(Snmp::RemoteEngineIdSpec("host", 3)), wrap(engine), wrap(extension),
        wrap(Snmp::NotificationStatus(true, "Yes"))}) {
    Kiv::KivType const* const type = writable->type();
    // The fields are read from a const copy parsed from the text, so a field missing from the text
    // form would show as a difference.
    Generic const value = type->genericIf(writable->strRep(), true);
    Kiv::String8 fields;
    for (auto const& attr : type->attributeQ()) {
      Generic const field = get(value, attr->name(), attr->isFunction() ? argumentList() : nullptr);
      EXPECT_EQ(field->type(), attr->type()) << attr->name();
      EXPECT_TRUE(field->isConst()) << attr->name();
      // A function such as hash is called with an empty argument list and its type checked, but it
      // is no part of the text form.
      if (!attr->isFunction()) {
        // The separator goes before each field but the first, so fields a and b with values 1 and
        // 2 give 'a': 1, 'b': 2. Their order is that of attributeQ.
        fields += (fields.empty() ? "'" : ", '") + attr->name() + "': " + field->strRep();
      }
    }
    EXPECT_EQ("Value('" + type->fullName() + "', ** {" + fields + "})", writable->strRep());
  }
}

TEST(ValueInterface, ASetChangesThatInterfaceAlone) {
  Generic const first = wrap(Snmp::Extension("1.3"));
  Generic const second = first->clone();
  // Read before the set, and still empty after it: get gives a copy of the field, not a view of
  // it.
  Generic const handlerBefore = get(second, "handler");
  EXPECT_EQ(set(second, "handler", wrap("sensors")), nullptr);
  set(second, "oneShot", wrap(true));

  EXPECT_EQ(Kiv::unwrap<Snmp::Extension>(*second).handler(), "sensors");
  EXPECT_TRUE(Kiv::unwrap<Snmp::Extension>(*second).oneShot());
  EXPECT_EQ(Kiv::unwrap<Snmp::Extension>(*first), Snmp::Extension("1.3"));
  EXPECT_EQ(text(handlerBefore), "''");

  Generic const scalar = wrap(Snmp::ObjectIdentifier("1.3"));
  EXPECT_EQ(scalar->attributeId("value"), 4);
  set(scalar, "value", wrap("1.4"));
  EXPECT_EQ(Kiv::unwrap<Kiv::String8>(*get(scalar, "value")), "1.4");
}

TEST(ValueInterface, RefusesWithTheFirstFaultAndChangesNothing) {
  Snmp::GroupSpec const key("g", Snmp::v3);
  Generic const spec = wrap(key);
  Generic const extension = wrap(Snmp::Extension("1.3"));
  Generic const frozen = wrap(Snmp::Extension("1.3"), true);
  Generic const x = wrap("x");
  // Id 0 stands for the value as a whole and is the one that comparisons use.
  constexpr Kiv::AttributeId whole = 0, name = 2, handler = 3, hash = 4;

  // Several cases have more than one fault, which fixes the order of the checks: const comes
  // before a bad index or an unknown attribute, and a bad index before an unsupported operation. A
  // get of hash needs an argument list, and an empty one at that. The last case finds extension
  // still equal to frozen, so the refused operations have left it alone.
  expectOutcomes({
      {frozen, handler, Op::set, x, x, constRefusal},
      {frozen, 99, Op::lastWrite, {}, {}, constRefusal},
      {extension, 99, Op::get, {}, {}, "UnknownAttr: Extension has no such attribute: 99"},
      {extension, handler, Op::del, x, {}, "BadIndex: handler"},
      {extension, handler, Op::del, {}, {}, "OpNotSupported: handler 129"},
      {extension, handler, Op::set, {}, {}, "Type: handler"},
      {extension, handler, Op::set, {}, wrap(Snmp::String("x")), "Type: String"},
      {extension, whole, Op::less, frozen, {}, "OpNotSupported: Extension 259"},
      {spec, name, Op::set, {}, x, "OpNotSupported: name 128"},
      {spec, hash, Op::set, {}, {}, "OpNotSupported: hash 128"},
      {spec, hash, Op::get, {}, {}, notAList},
      {spec, hash, Op::get, x, {}, notAList},
      {spec, hash, Op::get, argumentList(nullptr), {}, "UnknownArg: hash"},
      {spec, whole, Op::equal, {}, spec, "Type: kivOpArg"},
      {spec, whole, Op::less, wrap(Snmp::UserSpec()), {}, "Type: UserSpec"},
      {spec, hash, Op::get, argumentList(), {}, std::to_string(key.hash())},
      {extension, whole, Op::equal, frozen, {}, "True"},
  });
  EXPECT_THROW(extension->attributeId("hash"), Kiv::UnknownAttrException);
}

/// The signs of the comparisons that hold.
std::string relations(Generic const& a, Generic const& b) {
  std::string holding;
  // The signs follow the numbering of the operations from Op::equal on, so the two must stay in
  // step: "<" is fourth and asks for Op::equal + 3, which is Op::less. The id advances whether or
  // not the comparison holds.
  Kiv::U32 opId = Op::equal;
  for (std::string const sign : {"==", "!=", ">", "<", ">=", "<=", "default"}) {
    if (Kiv::unwrap<bool>(*a->attributeOp({0, opId++}, b, nullptr))) {
      holding += holding.empty() ? sign : " " + sign;
    }
  }
  return holding;
}

TEST(ValueInterface, ComparesInTheOrderOfItsType) {
  // Each pair has the lower value first. Snmp::String puts the shorter text first, so "b" is below
  // "ab", while ObjectIdentifier compares characters, not numbers, so "1.10" is below "1.2".
  for (auto const& [low, high] :
       {std::pair{wrap(Snmp::GroupSpec("g", Snmp::v1), true), wrap(Snmp::GroupSpec("g", Snmp::v3))},
        {wrap(Snmp::String("b")), wrap(Snmp::String("ab"))},
        {wrap(Snmp::ObjectIdentifier("1.10")), wrap(Snmp::ObjectIdentifier("1.2"))}}) {
    SCOPED_TRACE(text(low));
    EXPECT_EQ(relations(low, high), "!= < <=");
    EXPECT_EQ(relations(high, low), "!= > >=");
    // A clone is another object, so this equality is one of value, and it holds between a const
    // and a writable interface alike.
    EXPECT_EQ(relations(low, low->clone()), "== >= <=");
  }
  EXPECT_EQ(relations(wrap(Snmp::String()), wrap(Snmp::String("a"))), "!= < <= default");
  // Unlike the comparisons, isDefault needs no other value to compare with, so the index may be
  // left out.
  expectOutcomes({{wrap(Snmp::RemoteEngineId()), 0, Op::isDefault, {}, {}, "True"}});
}

}  // namespace
}  // namespace Tool
