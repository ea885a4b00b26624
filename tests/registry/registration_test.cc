// What the library has told the registry by the time that a program starts.

#include <gmock/gmock.h>

#include <fstream>
#include <sstream>

#include "orvane/orvane.h"
#include "tests/registry/names_of.h"
#include "tests/registry/type_names.h"
#include "tests/support/link.h"

namespace Snmp::Testing {
namespace {

using Kiv::KivAttr;
using Kiv::KivType;
using Kiv::String8;
using testing::ElementsAre;
using testing::HasSubstr;
using Registration = Kiv::IntrospectionReactor::Registration;

// Only the exact pairs of flag words get a name. Any other pair is written as numbers, so that an
// unexpected flag shows up as a difference from the expected file. A zero word is written as `0`,
// without the prefix.
String8 dumpKind(KivType const& type) {
  auto const [w0, w1] = type.typeFlags();
  String8 const words = Kiv::format("%#x %#x", w0, w1);
  return words == "0x11 0x20000000"  ? "enumeration"
         : words == "0x1 0x20000000" ? "value"
         : words == "0 0x28000000"   ? "entity"
                                     : words;
}

String8 dumpArguments(std::vector<Kiv::Name> const& names, std::vector<Kiv::Name> const& types) {
  String8 text;
  // Running to the longer list makes `at` raise `std::out_of_range` if a name lacks its type or a
  // type its name. One pair gives ` (name: Kiv::Name)`, and two empty lists give no parentheses at
  // all.
  for (std::size_t i = 0; i < std::max(names.size(), types.size()); ++i) {
    text += (i == 0 ? " (" : ", ") + names.at(i) + ": " + types.at(i);
  }
  return text.empty() ? text : text + ")";
}

// The owner is left out of the text, so an inherited attribute and its copy in a derived type give
// the same text. The dump of a registration relies on this to tell which attributes are merely
// inherited.
String8 dump(KivAttr const& attr) {
  auto const [w0, w1] = attr.flags();
  String8 text = Kiv::format("%d %s %#x %#x %#x ", attr.id(), attr.name().charPtr(), w0, w1,
                             attr.introspectionFlags());
  text += attr.type()->fullName() + (attr.keyType() ? " by " + attr.keyType()->fullName() : "");
  text += attr.keyName().empty() ? "\n" : "\nkey " + attr.keyName();
  text += dumpArguments(attr.argNameQ(), attr.argTypeQ());
  // This asks whether there is an instantiation, not what it is, so number 0 is written too.
  text += attr.instantiation() ? Kiv::format(" instantiation %u", *attr.instantiation()) : "";
  return text + "\n";
}

String8 dump(Registration const& registration) {
  auto const& [nameSpace, type, base, attributes] = registration;
  String8 text = dumpKind(*type) + " " + nameSpace + "::" + type->name();
  text += dumpArguments(type->constructorArgNameQ(), type->constructorArgTypeQ());

  // `next` moves on only when it matches the base's current attribute. With a, b, c in the base
  // and a, c, d reported, b is passed over, the text says `inherits a, c`, and d is written in
  // full below. An inherited attribute that was declared again with other settings does not match
  // and is written in full too.
  auto next = attributes.begin();
  if (base) {
    text += " : " + base->fullName() + "\ninherits";
    for (auto const& inherited : base->attributeQ()) {
      if (next != attributes.end() && dump(**next) == dump(*inherited)) {
        // The increment yields the old position, so only the first name follows a blank instead of
        // a comma.
        text += (next++ == attributes.begin() ? " " : ", ") + inherited->name();
      }
    }
  }
  for (; next != attributes.end(); ++next) {
    text += "\n" + dump(**next);
  }
  return text + (type->valAttr() ? "\nvalAttr " + type->valAttr()->name() : "") + "\n";
}

/// Without comments and empty lines, and with one blank behind each word.
std::string normalised(std::istream&& text) {
  std::string result;
  for (std::string line; std::getline(text, line);) {
    // Without a `#`, `find` returns `npos` and the whole line is kept.
    std::istringstream words(line.substr(0, line.find('#')));
    line.clear();
    for (std::string word; words >> word;) {
      line += word + " ";
    }
    result += line.empty() ? line : line + "\n";
  }
  return result;
}

std::vector<Registration> const& registrations() {
  return Kiv::IntrospectionReactor::global()->registrations();
}

TEST(Registration, MatchesTheExpectedFile) {
  String8 text;
  for (Registration const& registration : registrations()) {
    text += dump(registration);
  }
  // Both sides are normalised, so the expected file may be laid out and commented freely. If it
  // cannot be opened, its side is empty and the comparison fails.
  EXPECT_EQ(normalised(std::ifstream(EXPECTED_REGISTRY)),
            normalised(std::istringstream(text.charPtr())));
}

TEST(Registration, EachTypeKeepsWhatWasReportedOfIt) {
  ASSERT_EQ(registrations().size(), std::size(typeNames));
  for (auto const& [nameSpace, type, base, reported] : registrations()) {
    SCOPED_TRACE(type->name());
    EXPECT_EQ(KivType::typeNode(nameSpace + "::" + type->name()), type);
    EXPECT_EQ(type->base(), base);

    // An attribute that is declared again, as a user's log flag is, replaces the inherited one.
    std::vector<KivAttr const*> expected;
    for (auto const& attr : reported) {
      // The new attribute goes to the end and does not take the old one's place: a, b and then a
      // again leave b, a.
      std::erase_if(expected, [&](auto const* each) { return each->name() == attr->name(); });
      expected.push_back(attr.ptr());
    }
    std::vector<KivAttr const*> queued;
    for (auto const& attr : type->attributeQ()) {
      queued.push_back(attr.ptr());
      EXPECT_TRUE(attr->owner() == type && attr == type->attr(attr->name()) &&
                  attr == type->attrWithId(attr->id()))
          << attr->name();
    }
    // These are pointers, so the queue must hold the very objects that were reported, in this
    // order.
    EXPECT_EQ(queued, expected);
  }
}

TEST(Registration, RecordsTheSizeOfAnInstance) {
  EXPECT_EQ(Config::_fwkType()->size(), sizeof(Config));
  EXPECT_EQ(GroupSpec::_fwkType()->size(), sizeof(GroupSpec));
  EXPECT_EQ(_fwkType_RowStatus()->size(), 4U);
}

TEST(Registration, ACollectionsKeyIsLookedUpAmongItsOwnersAttributes) {
  KivType const* const type = Config::_fwkType();
  // The key attribute is `Config`'s own `name`, not one of the member's type. Where there is none,
  // as for `user`, the result is null and not an exception.
  EXPECT_TRUE(type->attr("view")->keyAttr() == type->attr("name"));
  EXPECT_FALSE(type->attr("user")->keyAttr());
}

// The first unit runs from `Community` to `View`, and `Counters` starts the second. `UserBase`
// stands between `NotificationSink` and `SpecificNotificationConfig` because that is where
// `RemoteUser` has its turn.
TEST(Registration, MakesTheTypeObjectsOfEachUnitInAlphabeticalOrder) {
  // `RemoteUser` brings its base in with it.
  EXPECT_THAT(namesOf(Kiv::Entity::_fwkType()->derivedTypeQ()),
              ElementsAre("Community", "Config", "Group", "NetSnmpConfig", "NotificationConfig",
                          "NotificationSink", "UserBase", "SpecificNotificationConfig", "SysConfig",
                          "TestMib", "View", "Counters", "Status"));
  EXPECT_THAT(namesOf(UserBase::_fwkType()->derivedTypeQ()), ElementsAre("RemoteUser", "User"));
  EXPECT_THAT(namesOf(Kiv::typeOf<String8>()->derivedTypeQ()),
              ElementsAre("ObjectIdentifier", "String"));
}

TEST(Registration, EveryTypeNameThatItUsesCanBeLookedUp) {
  auto const expectKnown = [](std::vector<Kiv::Name> const& names) {
    for (Kiv::Name const& name : names) {
      EXPECT_NE(KivType::typeNode(name), nullptr) << name;
    }
  };
  for (Registration const& registration : registrations()) {
    expectKnown(registration.type->constructorArgTypeQ());
    for (auto const& attr : registration.attributes) {
      expectKnown(attr->argTypeQ());
      expectKnown({attr->type()->fullName()});
    }
  }
  // A lookup needs the namespace as well.
  EXPECT_EQ(KivType::typeNode("Config"), nullptr);
}

TEST(DescriptorCache, LetsAReadOnlyReplicaNameTheAttributeThatWasChanged) {
  auto const original = configFactory("snmp");
  // The user must exist before the replication, since the test fetches it from the replica, which
  // cannot write to the original.
  original->userIs({"alice", v3});
  Support::Link const link;
  auto const config = link.replicate(original);
  auto const user = config->user({"alice", v3});
  auto const counters = link.replicate(countersFactory("counters"));
  // Reads the error anew at each call, so that each check sees what the write just before it
  // caused. The blanks around the expected names keep them from matching inside a longer one.
  auto const error = [&] { return std::string(link.far->lastError()); };

  config->contactIs("noc");
  EXPECT_THAT(error(), HasSubstr(" contact "));
  config->vrfIs(L3::VrfName("red"), true);
  EXPECT_THAT(error(), HasSubstr(" vrf "));
  user->groupIs("admins");
  EXPECT_THAT(error(), HasSubstr(" group "));
  user->authTypeIs(authSha);  // cached once, under the base class
  EXPECT_THAT(error(), HasSubstr(" authType "));
  counters->outTrapPdusIs(1);
  EXPECT_THAT(error(), HasSubstr(" outTrapPdus "));
  counters->isNondestructingIs(true);
  EXPECT_THAT(error(), HasSubstr(" isNondestructing "));
  counters->isNondestructingIs(false);
}

}  // namespace
}  // namespace Snmp::Testing
