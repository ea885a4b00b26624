/*
 * Pins down the binary form of the value types: the bytes written, the way back through a reader,
 * and the refusal of truncated or invalid bytes. Exact byte strings fix the layout for a few
 * types, and the others are then compared with their fields encoded one after another.
 */
#include <string>

#include "tests/support/raises.h"
#include "tests/support/raw_peer.h"
#include "tests/types/samples.h"

namespace Snmp {
namespace {

using namespace std::string_view_literals;
using Kiv::String8;
using Kiv::U16;
using Support::encoded;
using Support::raisesRange;

template <class T>
T decoded(std::string_view bytes) {
  auto const in = Kiv::make<Kiv::NboAttrLog::In>(bytes);
  T value(in.ptr(), Kiv::StreamBogon());
  // Bytes left over would mean that the reader and the writer disagree about the layout, even if
  // the value looks right.
  EXPECT_EQ(in->remaining(), 0U);
  return value;
}

TEST(ValueOnTheLog, IsItsFieldsInOrderAndNothingElse) {
  // A string is a four-byte length, high byte first, and its bytes; an enumeration takes four
  // bytes, a port two and a bool one. The `sv` suffix keeps the NULs, at which a plain literal
  // would end.
  EXPECT_EQ(encoded(GroupSpec("g", v3)), "\0\0\0\1g\0\0\0\3"sv);
  EXPECT_EQ(encoded(RemoteEngineIdSpec("h", 0x1234)), "\0\0\0\1h\x12\x34"sv);
  EXPECT_EQ(encoded(NotificationStatus(true, "r")), "\1\0\0\0\1r"sv);

  String8 const a = "a";
  String8 const b = "b";
  String8 const c = "c";
  EXPECT_EQ(encoded(ViewSubtree(a, excluded)), encoded(a, 2));
  EXPECT_EQ(encoded(UserSpec(a, v3)), encoded(a, 3));
  EXPECT_EQ(encoded(RemoteUserSpec(a, 9, b)), encoded(a, U16{9}, b));
  EXPECT_EQ(encoded(NotificationSinkSpec(a, b, 9, c)), encoded(a, b, U16{9}, c));
  EXPECT_EQ(encoded(remoteEngineId({a, 9}, b)), encoded(a, U16{9}, b));
  EXPECT_EQ(encoded(extension(a, b, true)), encoded(a, b, true));
  EXPECT_EQ(encoded(String(a), ObjectIdentifier(b)), encoded(a, b));
}

TEST(ValueOnTheLog, RoundTripsWholeAndIsRefusedCutShort) {
  forEachAwkwardValue([]<class T>(T const& value) {
    std::string const bytes = encoded(value);
    EXPECT_EQ(decoded<T>(bytes), value);
    EXPECT_EQ(decoded<T>(encoded(T())), T());
    // Every proper prefix has to fail, including the empty one and those that end between two
    // fields.
    for (std::size_t size = 0; size < bytes.size(); ++size) {
      EXPECT_THROW(decoded<T>(bytes.substr(0, size)), Kiv::RangeException) << value << size;
    }
  });
}

TEST(ValueOnTheLog, IsCheckedByTheReaderAlone) {
  EXPECT_THAT([] { decoded<ViewSubtree>(encoded(ViewSubtree("1", ViewType{0}))); },
              raisesRange("ViewType"));
  EXPECT_THAT([] { decoded<GroupSpec>(encoded(GroupSpec("g", ProtocolVersion{4}))); },
              raisesRange("ProtocolVersion"));
  // Only the host name and the vrf are encoded. The error is about the 101 bytes of the vrf, so
  // that limit is checked before the absent port is read.
  EXPECT_THAT(
      [] { decoded<NotificationSinkSpec>(encoded(String8("h"), String8(std::string(101, 'v')))); },
      raisesRange("VrfName::bytes > 100 not allowed"));
  // The length claims 2147483647 bytes, but one follows.
  EXPECT_THAT([] { decoded<String>("\x7f\xff\xff\xffx"); },
              raisesRange("malformed message: a value or a length lies outside it"));
}

}  // namespace
}  // namespace Snmp
