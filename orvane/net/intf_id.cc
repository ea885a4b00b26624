#include "orvane/net/intf_id.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "orvane/framework/reflect/generic_if_value.h"

namespace Trelm {
namespace {

using Kiv::U32;

constexpr std::array<std::string_view, 6> kinds = {"Ethernet", "Management",   "Loopback",
                                                   "Vlan",     "Port-Channel", "Tunnel"};

/// Takes `lead` and a number off the front of `text`. False, and `text` as it was, if it does not
/// begin with both.
bool takeNumber(std::string_view& text, std::string_view lead, U32& number) {
  if (!text.starts_with(lead)) {
    return false;
  }
  auto const [stop, error] =
      std::from_chars(text.data() + lead.size(), text.data() + text.size(), number);
  if (error == std::errc()) {
    text.remove_prefix(static_cast<std::size_t>(stop - text.data()));
  }
  return error == std::errc();
}

}  // namespace

static_assert(sizeof(IntfId) == 2 * sizeof(U32));

IntfId::IntfId(Kiv::TextPosition& pos, Kiv::TextPosition const& end)
    : IntfId(Kiv::sequenceToValue(pos, end, static_cast<Kiv::String8*>(nullptr))) {}

void IntfId::handleInitialized(Kiv::String8 const& name) {
  std::string_view text = name;
  std::array<U32, 3> numbers{};
  U32 subinterface = 0;
  auto const* const kind = std::find_if(kinds.begin(), kinds.end(), [&](std::string_view lead) {
    return takeNumber(text, lead, numbers[0]);
  });

  IntfId parsed;
  if (kind != kinds.end()) {
    U32 depth = 1;
    while (depth < numbers.size() && takeNumber(text, "/", numbers[depth])) {
      ++depth;
    }
    parsed.kind_ = static_cast<U32>(kind - kinds.begin() + 1) & 0xf;
    parsed.depth_ = depth & 0x3;
    parsed.first_ = numbers[0] & 0xffff;
    parsed.second_ = numbers[1] & 0x3ff;
    parsed.third_ = numbers[2] & 0x3ff;
    parsed.hasSubinterface_ = takeNumber(text, ".", subinterface);
    parsed.subinterface_ = subinterface & 0xfffff;
  }
  // One test for an unknown kind, a number too large, a leading zero and anything left over.
  if (parsed.name() != name) {
    Kiv::throwRangeException(Kiv::valueToStrep(name.substr(0, 64)) + " is not an interface name");
  }
  *this = parsed;
}

Kiv::String8 IntfId::name() const {
  if (kind_ == 0) {
    return {};
  }
  auto const number = [](char const* lead, bool isPresent, U32 value) {
    return isPresent ? Kiv::format("%s%u", lead, value) : Kiv::String8();
  };
  return kinds[kind_ - 1U] + number("", true, first_) + number("/", depth_ > 1, second_) +
         number("/", depth_ > 2, third_) + number(".", hasSubinterface_ != 0, subinterface_);
}

namespace {

Kiv::KivType* const intfIdType = Kiv::newBuiltinType<IntfId>("IntfId", "Trelm::IntfId");

}  // namespace

Kiv::KivType* IntfId::_fwkType() { return intfIdType; }

}  // namespace Trelm
