// A library loads once in a process, so this is one test in a program of its own.

#include <dlfcn.h>
#include <gmock/gmock.h>

#include "orvane/framework/reflect/generic_if.h"
#include "orvane/framework/reflect/introspection.h"
#include "tests/registry/names_of.h"
#include "tests/registry/type_names.h"

namespace Snmp::Testing {
namespace {

using Kiv::KivType;

void expectNamedButNotDescribed(char const* name) {
  SCOPED_TRACE(name);
  KivType const* const type = KivType::typeNode(name);
  ASSERT_NE(type, nullptr);
  EXPECT_EQ("Snmp::" + type->name(), name);
  EXPECT_TRUE(type->isNondestructing());
  EXPECT_FALSE(type->hasGenericIfSupport());
  EXPECT_TRUE(type->attributeQ().empty());
}

/// Attributes have no names in the registry, but their identifiers still reach them.
void expectConfigIsUsable() {
  using Op = Kiv::GenericIf::AttributeOp;
  constexpr Kiv::AttributeId contact = 263;
  auto const config = Kiv::wrap(KivType::typeNode("Snmp::Config")->newEntity("snmp", nullptr));
  config->attributeOp({contact, Op::set}, nullptr, Kiv::wrap("noc"));
  EXPECT_EQ(config->attributeOp({contact, Op::get}, nullptr, nullptr)->strRep(), "'noc'");
}

TEST(LateLoad, WithTheReactorInactiveEveryTypeIsNamedAndNoneIsEverRegistered) {
  ASSERT_EQ(KivType::typeNode("Snmp::Config"), nullptr) << "the library is loaded already";
  auto const reactor = Kiv::IntrospectionReactor::global();
  reactor->isActiveIs(false);
  void* const library = dlopen(LIBRARY, RTLD_NOW);
  ASSERT_NE(library, nullptr) << dlerror();

  // Neither activating the reactor nor going through an accessor makes up for it.
  reactor->isActiveIs(true);
  ASSERT_NO_FATAL_FAILURE(expectNamedButNotDescribed("Snmp::Config"));
  expectConfigIsUsable();
  EXPECT_TRUE(reactor->registrations().empty());
  for (char const* const name : typeNames) {
    expectNamedButNotDescribed(name);
  }
  // Without registration, the type objects are made in the order in which they are declared.
  EXPECT_THAT(namesOf(KivType::typeNode("Snmp::UserBase")->derivedTypeQ()),
              testing::ElementsAre("User", "RemoteUser"));

  // The type tree keeps the type objects, so their code must stay.
  EXPECT_EQ(dlclose(library), 0);
  expectConfigIsUsable();
}

}  // namespace
}  // namespace Snmp::Testing
