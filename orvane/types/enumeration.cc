#include "orvane/types/enumeration.h"

#include <algorithm>

namespace Snmp {
namespace {

template <class Field>
Enumerator const* find(EnumeratorList const& list, Field Enumerator::*field, Field wanted) {
  auto const found = std::ranges::find(list.enumerators, wanted, field);
  return found != list.enumerators.end() ? &*found : nullptr;
}

Kiv::S32 valueOrRaise(EnumeratorList const& list, Enumerator const* found) {
  if (!found) {
    Kiv::throwRangeException(list.typeName);
  }
  return found->value;
}

}  // namespace

bool EnumeratorList::contains(Kiv::S32 value) const {
  return find(*this, &Enumerator::value, value) != nullptr;
}

Kiv::String8 EnumeratorList::nameOf(Kiv::S32 value) const {
  Enumerator const* const found = find(*this, &Enumerator::value, value);
  return found ? Kiv::String8(found->name) : Kiv::format("%s(%d)", typeName, value);
}

Kiv::S32 EnumeratorList::checked(Kiv::S32 value) const {
  return valueOrRaise(*this, find(*this, &Enumerator::value, value));
}

Kiv::S32 EnumeratorList::valueOf(std::string_view name) const {
  return valueOrRaise(*this, find(*this, &Enumerator::name, name));
}

}  // namespace Snmp
