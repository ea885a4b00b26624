#pragma once

#include <cstring>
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
  /// As C strings: bytes behind a zero byte take no part.
  bool operator<(VrfName const& other) const noexcept {
    return std::strcmp(name_.charPtr(), other.name_.charPtr()) < 0;
  }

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
