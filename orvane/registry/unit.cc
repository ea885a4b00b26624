#include "orvane/registry/unit.h"

#include <algorithm>
#include <vector>

namespace Snmp {

void Unit::load() {
  for (TypeEntry const& entry : types_) {
    Kiv::KivType::typeNodeIs(typeObject(entry.slot), "Snmp::" + Kiv::String8(entry.name));
    entry.cacheDescriptors();
  }
  kivInit();
}

Kiv::KivType* Unit::typeObject(Kiv::KivType** slot) {
  auto const entry = std::ranges::find(types_, slot, &TypeEntry::slot);
  if (entry == types_.end()) {
    return nullptr;
  }
  if (!*slot) {
    kivInit();  // it comes back here for every type, this one included
  }
  if (!*slot) {
    Kiv::KivType* const type = entry->newTypeObject();
    *slot = type;
    type->isNondestructingIs(true);
    if (type->base()) {
      type->base()->derivedTypeQEnq(type);
    }
  }
  return *slot;
}

void Unit::kivInit() {
  if (hasRegistered_) {
    return;
  }
  auto const reactor = Kiv::IntrospectionReactor::global();
  if (!reactor->isActive()) {
    return;
  }
  hasRegistered_ = true;

  // Every type object exists before any description refers to it.
  std::vector<TypeEntry> byName(types_.begin(), types_.end());
  std::ranges::sort(byName, {}, &TypeEntry::name);
  for (TypeEntry const& entry : byName) {
    typeObject(entry.slot);
  }

  reactor->handleNameSpace("Snmp");
  for (TypeEntry const& entry : types_) {
    TypeDescription description(*reactor, *entry.slot, entry.size);
    entry.describe(description);
    description.finish();
  }
  reactor->handleScopeExit();
}

}  // namespace Snmp
