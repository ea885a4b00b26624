#pragma once

#include <iosfwd>

#include "orvane/framework/core/text.h"
#include "orvane/framework/log/out.h"

namespace Trelm {

/// Identifies an interface in two 32-bit words that mean the same in every process.
///
///     name = kind number ["/" number ["/" number]] ["." number]
///     kind = Ethernet | Management | Loopback | Vlan | Port-Channel | Tunnel
///
/// The first number goes up to 65535, the second and third to 1023, and the subinterface behind
/// the dot to 1048575; none has a leading zero. The empty name is the default, "no interface". Any
/// other name raises `Kiv::RangeException`.
class IntfId {
 public:
  IntfId() noexcept = default;
  IntfId(Kiv::String8 const& name) { handleInitialized(name); }
  IntfId(char const* name) : IntfId(Kiv::String8(name)) {}
  /// From its text form, the quoted name.
  IntfId(Kiv::TextPosition& pos, Kiv::TextPosition const& end);
  IntfId(Kiv::NboAttrLog::In* in, Kiv::StreamBogon) : IntfId(in->nextString()) {}

  /// Becomes the interface of that name, or stays as it is and raises.
  void handleInitialized(Kiv::String8 const& name);
  Kiv::String8 name() const;

  bool operator==(IntfId const&) const noexcept = default;

  static Kiv::KivType* _fwkType();

 private:
  Kiv::U32 kind_ : 4 = 0;   // 0 for none, else one more than its place among the kinds
  Kiv::U32 depth_ : 2 = 0;  // how many of the three numbers it has
  Kiv::U32 first_ : 16 = 0;
  Kiv::U32 second_ : 10 = 0;

  Kiv::U32 third_ : 10 = 0;
  Kiv::U32 hasSubinterface_ : 2 = 0;
  Kiv::U32 subinterface_ : 20 = 0;
};

inline Kiv::String8 valueToStrep(IntfId const& intf) { return Kiv::valueToStrep(intf.name()); }

/// The bare name.
inline std::ostream& operator<<(std::ostream& stream, IntfId const& intf) {
  return stream << intf.name();
}

inline Kiv::Ptr<Kiv::NboAttrLog::Out> const& operator<<(Kiv::Ptr<Kiv::NboAttrLog::Out> const& out,
                                                        IntfId const& intf) {
  return out << intf.name();
}

}  // namespace Trelm
