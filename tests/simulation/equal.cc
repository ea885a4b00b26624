/*
 * Compares two entity trees in place. `areEqual` visits `a` as its class and puts each attribute
 * through `attributeIsEqual`, which comes back to `areEqual` for child entities and, through
 * `membersAreEqual`, for members that are entities.
 */
#include "tests/simulation/equal.h"

#include "tests/support/visit.h"

namespace Simulation {
namespace {

template <class Attr, class E>
bool membersAreEqual(E const& a, E const& b) {
  for (auto const& ours : Attr::map(a)) {
    auto const* const theirs = Attr::map(b)[ours->fwkKey()];
    if constexpr (Attr::ofEntities) {
      // An entity found under the key counts only if `b` itself is its parent.
      if (!theirs || theirs->parent() != &b || !areEqual(*ours, *theirs)) {
        return false;
      }
    } else if (!theirs || ours->value() != theirs->value()) {
      return false;
    }
  }
  // The loop misses members that only `b` has: with keys {1} against {1, 2} it passes, and the
  // sizes tell.
  return Attr::map(a).size() == Attr::map(b).size();
}

template <class Attr, class E>
bool attributeIsEqual(E const& a, E const& b) {
  if constexpr (Attr::shape == Snmp::Shape::function) {
    return true;
  } else if constexpr (Attr::shape == Snmp::Shape::collection) {
    return membersAreEqual<Attr>(a, b);
  } else if constexpr (Kiv::isPtr<typename Attr::Type>) {
    auto const ours = Attr::get(a);
    auto const theirs = Attr::get(b);
    return ours && theirs ? areEqual(*ours, *theirs) : ours == theirs;
  } else {
    return Attr::get(a) == Attr::get(b);
  }
}

}  // namespace

bool areEqual(Kiv::Entity const& a, Kiv::Entity const& b) {
  bool equal = a.name() == b.name();
  Support::visitAsItsClass(a, [&]<class E>(E const& typed) {
    Snmp::forEach(Snmp::allAttributes<E>(), [&]<class Attr>(Attr) {
      // The cast relies on `b` being of the class of `a`.
      equal = equal && attributeIsEqual<Attr>(typed, static_cast<E const&>(b));
    });
  });
  return equal;
}

}  // namespace Simulation
