// The ways in which a type object makes an interface.

#include <gmock/gmock.h>

#include "tests/generic/tool.h"

namespace Tool {
namespace {

using Kiv::argumentList;
using Kiv::Name;
using Kiv::wrap;
using testing::StartsWith;

// The name must be that of a registered type, without its namespace, because the node found is
// dereferenced at once.
Kiv::KivType const& type(Kiv::String8 const& shortName) {
  return *Kiv::KivType::typeNode("Snmp::" + shortName);
}

TEST(FromAnAddress, NullGivesTheDefaultValueOrTheNumberZero) {
  // The declared type of this null selects the overload that takes an address. A bare nullptr
  // would also fit the one that takes an argument list.
  void const* const null = nullptr;
  EXPECT_EQ(text(type("ProtocolVersion").genericIf(null, false)), "'ProtocolVersion(0)'");
  EXPECT_EQ(text(type("GroupSpec").genericIf(null, false)),
            text(wrap(Snmp::GroupSpec("", Snmp::v1))));
  // An entity class has no default value to fall back on, so null raises here, while GroupSpec
  // above yields an empty name and v1.
  EXPECT_THROW(type("Config").genericIf(null, false), Kiv::TypeException);
}

TEST(FromAList, AValueTakesExactlyItsConstructorArgumentsOrNone) {
  L3::VrfName const vrf("blue");
  Snmp::RemoteEngineIdSpec const spec("host", 1);
  struct {
    char const* type;
    // Null means that there is no list at all and is refused. An empty list is something else: it
    // asks for the default value, which ViewSubtree has and AuthType cannot give.
    Generic arguments;
    // Either the text of the value made or the error. Arguments are checked from the left before
    // the surplus is counted: a null name followed by v3 and a surplus string reports the name. A
    // surplus null still counts as an argument, so "g", v3 and null give UnknownArg.
    std::string expected;
  } const cases[] = {
      {"ViewSubtree", argumentList(), text(wrap(Snmp::ViewSubtree("", Snmp::included)))},
      {"NotificationSinkSpec", argumentList("host", vrf, Kiv::U16{162}, "name"),
       text(wrap(Snmp::NotificationSinkSpec("host", vrf, 162, "name")))},
      {"RemoteEngineId", argumentList(spec), text(wrap(Snmp::RemoteEngineId(spec)))},
      {"String", argumentList("a"), "'a'"},
      {"GroupSpec", nullptr, notAList},
      {"GroupSpec", wrap(Snmp::GroupSpec()), notAList},
      {"GroupSpec", argumentList("g"), "Type: protocolVersion"},
      {"GroupSpec", argumentList("g", "v3"), "Type: BuiltinType"},
      {"GroupSpec", argumentList(nullptr, Snmp::v3, "surplus"), "Type: name"},
      {"GroupSpec", argumentList("g", Snmp::v3, nullptr), "UnknownArg: GroupSpec"},
      {"Extension", argumentList("1.3", "handler"), "UnknownArg: Extension"},
      {"ObjectIdentifier", argumentList(Snmp::String("1.3")), "Type: String"},
      {"AuthType", argumentList(), "Type: Snmp::AuthType cannot be made from an argument list"},
  };
  for (auto const& c : cases) {
    // Taken before the call, because making a value must leave the caller's list as it was.
    std::string const before = text(c.arguments);
    EXPECT_EQ(outcome([&] { return type(c.type).genericIf(c.arguments.ptr(), true); }), c.expected)
        << c.type << " from " << before;
    EXPECT_EQ(text(c.arguments), before);
  }
  // The argument is const and the call passes true, which makes an interface to an existing entity
  // const, yet a value made from a list is new and stays writable.
  EXPECT_FALSE(type("Extension").genericIf(argumentList(wrap("1", true)).ptr(), true)->isConst());
}

TEST(FromAList, EachCallMakesAnotherWritableRoot) {
  for (std::string const root :
       {"Config", "SysConfig", "NetSnmpConfig", "TestMib", "Status", "Counters"}) {
    SCOPED_TRACE(root);
    auto const make = [&](Generic const& list) { return type(root).genericIf(list.ptr(), true); };
    auto const made = entityInterface(make(argumentList(Name("n"))));
    EXPECT_EQ(made->obj()->fwkType(), &type(root));
    EXPECT_EQ(made->obj()->name(), "n");
    EXPECT_EQ(made->obj()->references(), 1U);
    EXPECT_FALSE(made->isConst());
    // The first root is still held by made, so a different address proves a second entity and not
    // reused memory. Equal names do not lead to a shared root.
    EXPECT_NE(entityInterface(make(argumentList(Name("n"))))->obj(), made->obj());

    EXPECT_EQ(outcome([&] { return make(wrap(Name("n"))); }), notAList);
    EXPECT_EQ(outcome([&] { return make(argumentList()); }), "Type: name");
    // A string is not converted to a Name, and the error names the type that was given.
    EXPECT_EQ(outcome([&] { return make(argumentList("a string")); }), "Type: BuiltinType");
    EXPECT_EQ(outcome([&] { return make(argumentList(Name("n"), 1)); }), "UnknownArg: " + root);
  }
  // A View is made through its configuration and not from a list, so even a well-formed list
  // raises.
  EXPECT_THROW(type("View").genericIf(argumentList(Name("v")).ptr(), false), Kiv::TypeException);
}

std::string parsed(char const* typeName, Kiv::String8 const& source) {
  return outcome([&] { return type(typeName).genericIf(source, false); });
}

TEST(FromText, TheWholeTextMustBeOneValue) {
  EXPECT_EQ(parsed("RowStatus", "'destroy'"), "'destroy'");
  EXPECT_EQ(parsed("AuthType", "'v3'"), "Range: AuthType");
  // Columns count from zero: the quoted value takes columns 0 to 2, and the stray b stands at 3.
  EXPECT_EQ(parsed("String", "'a'b"), "Range: junk at column 3 deserializing 'a'b");
  EXPECT_EQ(parsed("GroupSpec", "Value('Snmp::GroupSpec', ** {'size': 1})"),
            "Range: GroupSpec has no such attribute: size");
}

TEST(FromText, AReferenceLeadsBackToItsEntityWithoutShowingItsName) {
  auto const config = Snmp::configFactory("snmp");
  auto const community = config->communityIs("s3cret");
  // The text identifies the entity by class and serial number. A community's name works as a
  // password in SNMP, so it must not appear there.
  Kiv::String8 const reference = wrap(community)->strRep();
  EXPECT_THAT(reference.charPtr(), testing::Not(testing::HasSubstr("s3cret")));
  auto const found = entityInterface(type("Community").genericIf(reference, true));
  EXPECT_EQ(found->obj(), community.ptr());
  EXPECT_TRUE(found->isConst());

  auto const nameless = config->userIs({"alice", Snmp::v3});
  // Written from a User and read back as its base class, the reference still leads to the same
  // entity.
  EXPECT_EQ(Kiv::strepToValue<Kiv::Ptr<Snmp::UserBase>>(wrap(nameless)->strRep()), nameless);
  EXPECT_EQ(entityInterface(type("View").genericIf("None", false))->obj(), nullptr);
}

TEST(FromText, AStaleInventedOrMisplacedReferenceIsRefused) {
  auto const config = Snmp::configFactory("snmp");
  Kiv::String8 const stale = wrap(config->viewIs("v"))->strRep();
  config->viewDel("v");
  // The new view has the old one's name but another serial number, so the stale reference cannot
  // be mistaken for it.
  EXPECT_NE(wrap(config->viewIs("v"))->strRep(), stale);

  auto const user = config->userIs({"alice", Snmp::v3});
  Kiv::String8 const reference = wrap(user)->strRep();
  // Kept to show at the end that no refused text leaves a reference to the user behind, even where
  // it named the living user.
  Kiv::U32 const references = user->references();
  // In turn: the serial of a deleted view, the serial of a living entity that is no View, and the
  // largest 64-bit number.
  for (Kiv::String8 const& bad : {stale, Kiv::format("Entity('Snmp::View', %llu)", user->serial()),
                                  Kiv::format("Entity('Snmp::View', %llu)", ~0ULL)}) {
    EXPECT_THAT(parsed("View", bad), StartsWith("Range: no living 'Snmp::View' has")) << bad;
  }
  EXPECT_THAT(parsed("RemoteUser", reference), testing::EndsWith("is not to a Snmp::RemoteUser"));
  // The reference itself is complete, so the junk begins at the column equal to its length.
  EXPECT_EQ(parsed("User", reference + "x"), "Range: junk at column " +
                                                 std::to_string(reference.size()) +
                                                 " deserializing " + reference.charPtr() + "x");
  EXPECT_THAT(parsed("User", reference.view().substr(0, reference.size() - 1)),
              StartsWith("Range: "));
  EXPECT_EQ(user->references(), references);
}

TEST(FromAnObject, OnlyAnEntityOfTheClassOrOfADerivedOneIsTaken) {
  auto const config = Snmp::configFactory("snmp");
  auto const user = config->userIs({"alice", Snmp::v3});
  auto const asBase = entityInterface(type("UserBase").genericIf_(user.ptr(), false));
  EXPECT_EQ(asBase->obj(), user.ptr());
  EXPECT_EQ(asBase->type(), &type("UserBase"));
  EXPECT_EQ(asBase->attributeString(389), "");

  EXPECT_EQ(text(type("RemoteUser").genericIf_(user.ptr(), false)), "None");
  EXPECT_EQ(text(type("User").genericIf_(nullptr, false)), "None");
  // Wrapping a null pointer gives no interface at all, whereas the type object above gives an
  // interface that holds no entity.
  EXPECT_EQ(wrap(Kiv::Ptr<Snmp::User>()), nullptr);
}

}  // namespace
}  // namespace Tool
