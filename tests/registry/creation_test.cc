// Making entities from their type objects: by name, and from the arguments on an attribute log.

#include <gmock/gmock.h>

#include "orvane/orvane.h"
#include "tests/registry/type_names.h"
#include "tests/support/raw_peer.h"

namespace Snmp::Testing {
namespace {

using Kiv::KivType;
using Kiv::Name;
using Kiv::Ptr;
using Kiv::String8;
using Support::encoded;
using testing::StrEq;
using testing::ThrowsMessage;

TEST(Creation, ByNameMakesANewRootEachTimeAndNothingButRoots) {
  // The types that can be made by name, each with a root from its factory; any other type in
  // `typeNames` must refuse.
  std::map<std::string, Ptr<Kiv::Entity>> const fromFactories = {
      {"Snmp::Config", configFactory("root")},
      {"Snmp::SysConfig", sysConfigFactory("root")},
      {"Snmp::NetSnmpConfig", netSnmpConfigFactory("root")},
      {"Snmp::TestMib", testMibFactory("root")},
      {"Snmp::Status", statusFactory("root")},
      {"Snmp::Counters", countersFactory("root")},
  };
  auto const dir = Kiv::make<Kiv::Dir>();
  for (char const* const typeName : typeNames) {
    SCOPED_TRACE(typeName);
    KivType const* const type = KivType::typeNode(typeName);
    if (!fromFactories.contains(typeName)) {
      EXPECT_THROW(type->newEntity("root", nullptr), Kiv::TypeException);
      continue;
    }
    // The last one is given a directory, which must nevertheless stay empty, as the end of the
    // test checks.
    Ptr<Kiv::Entity> const roots[] = {fromFactories.at(typeName), type->newEntity("root", nullptr),
                                      type->newEntity("root", dir.ptr())};
    for (auto const& root : roots) {
      EXPECT_TRUE(root->fwkType() == type && root->name() == "root" && !root->parent());
      // The first root is also held by `fromFactories`, hence 2; the others are held by this array
      // alone.
      EXPECT_EQ(root->references(), &root == roots ? 2U : 1U);
    }
  }
  EXPECT_EQ(dir->size(), 0U);
}

/// An `E` from its type object, which must read `arguments` and not a byte more.
template <class E>
Ptr<E> fromLog(std::string const& arguments) {
  // Four bytes stand behind the arguments: fewer than 4 left would mean that too much was read,
  // more that too little was.
  auto const in = Kiv::make<Kiv::NboAttrLog::In>(arguments + "rest");
  auto entity = Kiv::dynamicCast<E>(E::_fwkType()->newEntity(in, {}, 0, nullptr));
  EXPECT_EQ(in->remaining(), 4U);
  EXPECT_EQ(entity->references(), 1U);
  EXPECT_EQ(static_cast<Kiv::PtrInterface&>(*entity).fwkType(), E::_fwkType());
  return entity;
}

TEST(Creation, FromALogReadsExactlyTheConstructorArguments) {
  String8 const name("name");
  String8 const host("192.0.2.1");
  String8 const vrf("red");
  // The type matters: a bare 162 would be an int, and need not be encoded as a port is.
  Kiv::U16 const port = 162;

  EXPECT_EQ(fromLog<Config>(encoded(name))->name(), name);
  EXPECT_EQ(fromLog<Community>(encoded(name))->name(), name);
  // UserBase takes nothing from the log, so its name stays empty.
  EXPECT_EQ(fromLog<UserBase>("")->name(), "");
  // The version travels as a number: 2 is read as v2c and, on the next line, 3 as v3, while the
  // test below has 4 refused.
  EXPECT_TRUE(fromLog<Group>(encoded(name, 2U))->spec() == GroupSpec(name, v2c));
  EXPECT_TRUE(fromLog<User>(encoded(name, 3U))->spec() == UserSpec(name, v3));
  EXPECT_TRUE(fromLog<RemoteUser>(encoded(host, port, name))->spec() ==
              RemoteUserSpec(host, port, name));
  EXPECT_TRUE(fromLog<NotificationSink>(encoded(host, vrf, port, name))->spec() ==
              NotificationSinkSpec(host, L3::VrfName(vrf), port, name));

  auto const type = fromLog<NotificationConfig>(encoded(name, String8("description")));
  EXPECT_EQ(type->name(), name);
  EXPECT_EQ(type->description(), "description");
}

TEST(Creation, FromALogRefusesArgumentsThatAreNoKey) {
  String8 const name("name");
  // At 101 bytes this is one more than a VrfName holds, but a String8 takes it, so it can be put
  // on the log and be refused on reading.
  String8 const longVrf(std::string(101, 'v').c_str());
  EXPECT_THAT([&] { fromLog<Group>(encoded(name, 4U)); },
              ThrowsMessage<Kiv::RangeException>(StrEq("ProtocolVersion")));
  EXPECT_THAT([&] { fromLog<NotificationSink>(encoded(name, longVrf, Kiv::U16{162}, name)); },
              ThrowsMessage<Kiv::RangeException>(StrEq("VrfName::bytes > 100 not allowed")));
  // The description is missing, so the reader finds only the four bytes of "rest" where it should
  // begin.
  EXPECT_THROW(fromLog<NotificationConfig>(encoded(name)), Kiv::RangeException);
}

}  // namespace
}  // namespace Snmp::Testing
