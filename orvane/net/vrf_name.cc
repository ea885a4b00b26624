#include "orvane/net/vrf_name.h"

#include "orvane/framework/reflect/generic_if_value.h"

namespace L3 {

VrfName::VrfName(Kiv::String8 name) : name_(std::move(name)) {
  if (name_.size() > maxSize) {
    Kiv::throwRangeException("VrfName::bytes > 100 not allowed");
  }
}

VrfName::VrfName(Kiv::TextPosition& pos, Kiv::TextPosition const& end)
    : VrfName(Kiv::sequenceToValue(pos, end, static_cast<Kiv::String8*>(nullptr))) {}

VrfName::VrfName(Kiv::NboAttrLog::In* in, Kiv::StreamBogon) : VrfName(in->nextString()) {}

namespace {

Kiv::KivType* const vrfNameType = Kiv::newBuiltinType<VrfName>("VrfName", "L3::VrfName");

}  // namespace

Kiv::KivType* VrfName::_fwkType() { return vrfNameType; }

}  // namespace L3
