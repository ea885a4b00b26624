// What a tool finds in the built libraries without loading them.

#include <gmock/gmock.h>

#include <algorithm>

#include "tests/registry/elf_file.h"
#include "tests/registry/type_names.h"

namespace Snmp::Testing {
namespace {

using testing::Contains;
using testing::IsEmpty;

constexpr char const* library = LIBRARY_DIRECTORY "/libOrvane.so";

TEST(LibraryFile, TheTypeSectionHoldsEveryNameInOrderAndSurvivesStripping) {
  std::string expected;
  for (std::string const name : typeNames) {
    if (name == "Snmp::SpecificNotificationConfig") {
      // This name starts on the next multiple of 32, and `resize` fills the gap with zeros: a
      // length of 40 becomes (40 + 31) / 32 * 32 = 64, while 64 stays 64.
      expected.resize((expected.size() + 31) / 32 * 32);
    }
    expected += name + '\0';
  }

  for (char const* const path : {library, STRIPPED_LIBRARY}) {
    SCOPED_TRACE(path);
    ElfFile const file(path);
    auto const section = file.section(".kiv.type");
    EXPECT_EQ(section.sh_addralign, 32U);
    EXPECT_EQ(section.sh_addr % 32, 0U);
    EXPECT_TRUE(section.sh_flags & SHF_ALLOC && section.sh_flags & SHF_WRITE);

    // Clang's AddressSanitizer pads a variable even in a section of its own, with zeros.
    std::string contents = file.contents(section);
    // Keeps the last name's own terminator and drops the zeros behind it. In "ab" with three zeros
    // the last other character is at 1, so 3 bytes stay. The minimum keeps `resize` from adding a
    // terminator that the section lacks.
    contents.resize(std::min(contents.size(), contents.find_last_not_of('\0') + 2));
    EXPECT_EQ(contents, expected);
  }
  // Shows that the second path really names a stripped file, without which the loop would prove
  // nothing about stripping.
  EXPECT_THROW(ElfFile(STRIPPED_LIBRARY).section(".symtab"), std::runtime_error);
}

TEST(LibraryFile, TheAccessorsAreExportedButNotTheTypeObjectClasses) {
  auto const exports = ElfFile(library).exports();
  auto const mentioning = [&](char const* text) {
    std::vector<std::string> found;
    std::ranges::copy_if(exports, std::back_inserter(found), [&](std::string const& symbol) {
      return symbol.find(text) != std::string::npos;
    });
    return found;
  };

  auto const accessors = mentioning("_fwkType");
  for (std::string const name : typeNames) {
    // For `Snmp::AuthLevel` this gives `Snmp::_fwkType_AuthLevel()`, a free function, because an
    // enumeration can have no static member.
    std::string const ofEnumeration = "Snmp::_fwkType_" + name.substr(name.rfind(':') + 1) + "()";
    EXPECT_THAT(accessors, Contains(testing::AnyOf(name + "::_fwkType()", ofEnumeration)));
  }
  // The underscore keeps `::_fwkType` from matching this text, so these are other functions than
  // those in `accessors`.
  EXPECT_THAT(mentioning("::fwkType"), Contains("Snmp::Config::fwkType() const"));
  EXPECT_THAT(mentioning("Factory"), Contains("Snmp::configFactory(Kiv::Name)"));

  // A class derived from the type-object base, whatever its name, would show these.
  for (char const* const hidden : {"::newEntity(", "::genericIf(", "::genericIf_(", "EntityType<",
                                   "ValueType<", "Snmp::Unit", "cachedDescriptor"}) {
    EXPECT_THAT(mentioning(hidden), IsEmpty());
  }
}

TEST(LibraryFile, EachLibraryHasItsSoname) {
  for (std::string const name : {"libOrvane.so", "libkiv.so", "libZub.so", "libQuorv.so"}) {
    EXPECT_EQ(ElfFile(LIBRARY_DIRECTORY "/" + name).soname(), name + ".0");
  }
}

}  // namespace
}  // namespace Snmp::Testing
