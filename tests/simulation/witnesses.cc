/*
 * Attaches a witness to an entity and to whatever can be reached from it through collections and
 * pointers, and extends the watch as changes bring in new entities. A change first reaches the
 * witness, which follows or checks the new value, and then runs the shared reaction. The witnesses
 * share their owner's history, counters and reaction, so the owner must outlive their
 * notifications. The map is keyed by raw address, so an entry may be used only while its witness
 * still has a notifier.
 */
#include "tests/simulation/witnesses.h"

#include <algorithm>

#include "tests/simulation/outcome.h"
#include "tests/support/visit.h"

namespace Simulation {

using Snmp::Shape;

/// The schema's `Callbacks` complete it: each of them calls `forward`.
template <class E>
class Witnesses::Witness : public E::Notifiee {
 public:
  void attach(Witnesses& all, E const& entity) {
    all_ = &all;
    this->isWeakReferenceIs(true);
    // Must come before the walk below: `watch` skips entities whose witness has a notifier, which
    // is what ends the recursion when entities refer back to each other.
    this->notifierIs(&entity);
    this->isRegisteredNotifieeIs(true);

    Snmp::forEach(Snmp::allAttributes<E>(), [&]<class Attr>(Attr) {
      if constexpr (Attr::shape == Shape::collection) {
        for (auto const& member : Attr::map(entity)) {
          follow(member.ptr());
        }
      } else if constexpr (Kiv::isPtr<typename Attr::Type>) {
        follow(Attr::get(entity).ptr());
      }
    });
  }

 protected:
  void forward(Kiv::AttributeId id, void const* key = nullptr) const {
    Snmp::forEach(select(Snmp::allAttributes<E>(), Snmp::changes), [&]<class Attr>(Attr) {
      if (Attr::id == id) {
        onChange<Attr>(static_cast<E const&>(*this->rawNotifier()), key);
      }
    });
    // Runs last, so that a new member is already watched when the reaction changes it, and runs
    // for any attribute, even one that matched nothing above.
    all_->react_();
  }

  void onNotificationException(Kiv::AttributeId /*id*/) override {
    try {
      // Rethrows the exception being handled, to sort it by type, so this may be called only from
      // within a handler.
      throw;
    } catch (Kiv::Exception const&) {
      if (all_->passesOnRaises_) {
        throw;
      }
    } catch (...) {
      // Only what `react` raises on purpose goes on; a witness that ran out of memory watches less.
    }
  }

 private:
  template <class Attr>
  void onChange(E const& entity, [[maybe_unused]] void const* key) const {
    if constexpr (Attr::shape == Shape::collection) {
      ++all_->memberChanges_;
      // The cast is unchecked: for a collection, `key` must point to that collection's own key
      // type.
      follow(Attr::map(entity)[*static_cast<typename Attr::Key const*>(key)]);
    } else if constexpr (Kiv::isPtr<typename Attr::Type>) {
      follow(Attr::get(entity).ptr());
    } else if constexpr (std::same_as<typename Attr::Type, Kiv::String8>) {
      // A string must be entered in the history before it is set, or its arrival counts as a
      // failure.
      if (!all_->history_.has(Attr::id, Attr::get(entity))) {
        fail(std::string("a reactor saw a string that nobody has set, in ") +
             Snmp::Schema<E>::typeName + "." + Attr::name);
      }
    }
  }

  void follow(Kiv::PtrInterface const* object) const {
    // The cast gives null for a null pointer and for objects that are not entities, and both are
    // passed over.
    if (auto const* const entity = dynamic_cast<Kiv::Entity const*>(object)) {
      all_->watch(*entity);
    }
  }

  Witnesses* all_ = nullptr;
};

void Witnesses::watch(Kiv::Entity const& entity) {
  auto const found = witnesses_.find(&entity);
  // An entry without a notifier belongs to an entity that is gone, whose address a new one may
  // have taken; it is replaced.
  if (found != witnesses_.end() && found->second->notifier()) {
    return;
  }
  // Made first, so that memory that runs out leaves no empty slot.
  Support::visitAsItsClass(entity, [&]<class E>(E const& typed) {
    auto const witness = Kiv::make<typename Snmp::Schema<E>::template Callbacks<Witness<E>>>();
    witnesses_[&entity] = witness;
    witness->attach(*this, typed);
  });
}

std::size_t Witnesses::living() {
  std::erase_if(witnesses_, [](auto const& entry) { return !entry.second->notifier(); });
  return witnesses_.size();
}

bool Witnesses::seeRemovedMember() const {
  return std::ranges::any_of(witnesses_, [](auto const& entry) {
    // The notifier is tested first, as `entity` dangles once its witness has lost it.
    auto const& [entity, witness] = entry;
    return witness->notifier() && entity->parentAttrId() != 0 && !entity->parent();
  });
}

void Witnesses::unpinAll() {
  for (auto const& [entity, witness] : witnesses_) {
    if (witness->notifier()) {
      const_cast<Kiv::Entity*>(entity)->isNondestructingIs(false);
    }
  }
}

}  // namespace Simulation
