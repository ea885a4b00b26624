#pragma once

#include <stdexcept>

#include "orvane/model/classes.h"

namespace Support {

/// Calls `visit` with `entity` as the class of the model that it is.
template <class Visit>
void visitAsItsClass(Kiv::Entity const& entity, Visit&& visit) {
#define VISIT_IF_OF_CLASS(Class)                           \
  if (entity.fwkType() == Snmp::Class::_fwkType()) {       \
    return visit(static_cast<Snmp::Class const&>(entity)); \
  }
  ORVANE_FOR_EACH_ENTITY_CLASS(VISIT_IF_OF_CLASS)
#undef VISIT_IF_OF_CLASS
  throw std::invalid_argument("not an entity of the model");
}

}  // namespace Support
