#pragma once

#include "orvane/framework/entity/mutators.h"

namespace Snmp {

template <class E>
class KIV_HIDDEN EntityInterfaceOf;

}  // namespace Snmp

/// The members by which the framework reaches the entity class `E`. Its attribute list defines all
/// of them: `attributeString` here, the log hooks in attrlog/, the type object in registry/.
#define ORVANE_ENTITY_HOOKS(E)                                                           \
  class NotifieeConst;                                                                   \
  using Notifiee = Kiv::NotifieeOf<E>;                                                   \
  class KivNboAttrLogSa;                                                                 \
  using GenericIf_ = EntityInterfaceOf<E>;                                               \
  static Kiv::KivType* _fwkType();                                                       \
  Kiv::KivType* fwkType() const override;                                                \
  Kiv::String8 attributeString(Kiv::AttributeId id) const override;                      \
  bool kivHasAttrLogInterface() const override { return true; }                          \
  Kiv::ValidPtr<Kiv::Entity::KivNboAttrLogSa> kivNboAttrLogSaIs(                         \
      Kiv::ReactorFlags flags, Kiv::U32 word, Kiv::Ptr<Kiv::NboAttrLog::Out> const& out, \
      Kiv::PtrInterface* channel) override
