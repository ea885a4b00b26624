#pragma once

#include <compare>
#include <iosfwd>

#include "orvane/framework/core/text.h"
#include "orvane/framework/log/out.h"

namespace L3 {

/// The name of a routing instance: at most 100 bytes. Every constructor raises
/// `Kiv::RangeException` for a longer one.
class VrfName {
 public:
  static constexpr Kiv::U32 maxSize = 100;

  VrfName() noexcept = default;
  VrfName(Kiv::String8 name);
  VrfName(char const* name) : VrfName(Kiv::String8(name)) {}
  /// From its text form, a quoted string.
  VrfName(Kiv::TextPosition& pos, Kiv::TextPosition const& end);
  VrfName(Kiv::NboAttrLog::In* in, Kiv::StreamBogon);

  Kiv::String8 const& value() const noexcept { return name_; }
  Kiv::U32 hash() const noexcept { return name_.hash(); }

  bool operator==(VrfName const&) const noexcept = default;
  /// Byte by byte, each taken as unsigned: the order of C strings wherever that decides, and one
  /// that also tells apart names that differ only behind a zero byte, as equality does.
  std::strong_ordering operator<=>(VrfName const&) const noexcept = default;

  static Kiv::KivType* _fwkType();

 private:
  Kiv::String8 name_;
};

inline Kiv::String8 valueToStrep(VrfName const& vrf) { return Kiv::valueToStrep(vrf.value()); }

/// The bare name.
inline std::ostream& operator<<(std::ostream& stream, VrfName const& vrf) {
  return stream << vrf.value();
}

inline Kiv::Ptr<Kiv::NboAttrLog::Out> const& operator<<(Kiv::Ptr<Kiv::NboAttrLog::Out> const& out,
                                                        VrfName const& vrf) {
  return out << vrf.value();
}

}  // namespace L3
