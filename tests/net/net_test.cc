/*
 * Checks that interface and VRF names survive each way in and out of their two value types, and
 * that bad ones are refused with the same message. Shared templates run a name through text, a
 * stream and the attribute log and compare the result with that of a plain string. The tests of
 * each type add its limits and its comparisons.
 */
#include <sstream>
#include <string>

#include "orvane/net/intf_id.h"
#include "orvane/net/vrf_name.h"
#include "tests/support/raises.h"
#include "tests/support/raw_peer.h"

namespace {

using namespace std::string_view_literals;
using Kiv::String8;
using L3::VrfName;
using Support::encoded;
using Support::raisesRange;
using Trelm::IntfId;

template <class T>
T decoded(std::string_view bytes) {
  // The log is a temporary that lives until the value has been read, so its raw pointer is valid
  // throughout.
  return T(Kiv::make<Kiv::NboAttrLog::In>(bytes).ptr(), Kiv::StreamBogon());
}

/// In text, on a stream and on the log, both types are just their name.
template <class T>
void expectTravelsAsItsName(String8 const& name) {
  SCOPED_TRACE(name);
  T const value = name;
  EXPECT_EQ((std::ostringstream() << value).str(), name);
  EXPECT_EQ(valueToStrep(value), Kiv::valueToStrep(name));
  EXPECT_EQ(Kiv::strepToValue<T>(valueToStrep(value)), value);
  EXPECT_EQ(encoded(value), encoded(name));
  EXPECT_EQ(decoded<T>(encoded(value)), value);
}

template <class T>
void expectRefusedEverywhere(String8 const& name, std::string const& message) {
  EXPECT_THAT([&] { return T(name); }, raisesRange(message));
  EXPECT_THAT([&] { Kiv::strepToValue<T>(Kiv::valueToStrep(name)); }, raisesRange(message));
  EXPECT_THAT([&] { decoded<T>(encoded(name)); }, raisesRange(message));
}

TEST(VrfName, HoldsAnyBytesUpToAHundred) {
  // The sv suffix keeps the zero byte, at which a plain literal would be taken to end.
  for (String8 const& name : {String8(), String8("it's\0\xff"sv), String8(std::string(100, 'v'))}) {
    expectTravelsAsItsName<VrfName>(name);
    EXPECT_EQ(VrfName(name).hash(), name.hash());
  }
  expectRefusedEverywhere<VrfName>(std::string(101, 'v'), "VrfName::bytes > 100 not allowed");
}

TEST(VrfName, OrdersAsACStringWhereThatDecidesAndElseByTheBytesBehindAZero) {
  // Listed in the expected order, so that positions in the array give the answer. "a\0x" and
  // "a\0y" are equal as C strings, and only the bytes behind the zero tell them apart. "\xe9"
  // comes last because bytes compare as unsigned.
  VrfName const ascending[] = {
      "", "a", String8("a\0"sv), String8("a\0x"sv), String8("a\0y"sv), "ab", "b", "\xe9"};
  for (VrfName const& a : ascending) {
    for (VrfName const& b : ascending) {
      EXPECT_EQ(a < b, &a < &b) << a << " and " << b;
      EXPECT_EQ(a == b, &a == &b) << a << " and " << b;
    }
  }
}

TEST(IntfId, GivesItsNameBackAndEqualsNoOther) {
  char const* const names[] = {"",
                               "Ethernet0",
                               "Ethernet3",
                               "Ethernet3.0",
                               "Ethernet3.1",
                               "Ethernet3/0",
                               "Ethernet3/1",
                               "Ethernet3/1/0",
                               "Ethernet3/1/2",
                               "Management1",
                               "Loopback0",
                               "Vlan4094",
                               "Tunnel7",
                               "Port-Channel65535/1023/1023.1048575"};
  for (char const* const a : names) {
    EXPECT_EQ(IntfId(a).name(), a);
    expectTravelsAsItsName<IntfId>(a);
    for (char const* const b : names) {
      // Comparing pointers is enough, as both come from the same array and no name is in it twice.
      EXPECT_EQ(IntfId(a) == IntfId(b), a == b) << a << " and " << b;
    }
  }
  EXPECT_EQ(IntfId(), IntfId(""));
}

TEST(IntfId, RefusesANameThatItCannotHold) {
  // The numbers go one past the largest that are held: 65535, 1023, 1023 and 1048575. 4294967297
  // is 2^32 + 1, which would pass as 1 if it wrapped round in 32 bits.
  for (std::string const name :
       {"Ethernet", "ethernet1", "Serial1", "1", "Ethernet01", "Ethernet-1", "Ethernet1 ",
        "Ethernet1/", "Ethernet1.", "Ethernet1.2/3", "Ethernet1/2/3/4", "Ethernet65536",
        "Ethernet1/1024", "Ethernet1/1/1024", "Ethernet1.1048576", "Ethernet4294967297"}) {
    expectRefusedEverywhere<IntfId>(name, "'" + name + "' is not an interface name");
  }

  IntfId intf = "Vlan1";
  // The zero byte counts as part of the name, and the refusal leaves the old value in place.
  EXPECT_THROW(intf.handleInitialized("Vlan2\0"sv), Kiv::RangeException);
  EXPECT_EQ(intf.name(), "Vlan1");
}

}  // namespace
