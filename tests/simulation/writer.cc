/*
 * Picks a random attribute of an entity through the model's attribute lists and changes it, often
 * going on down into a referenced entity or a collection member. Two sources of chance are at
 * work: `where`, passed by value, settles the spot, while the shared `random_` settles what is
 * done there. Setting a value can run reactors that call back into the same writer, so state is
 * read again after a change and queued work leaves its queue before it runs. Silent additions and
 * removed members wait in the writer until `followUp` or `finish` deals with them.
 */
#include "tests/simulation/writer.h"

#include <algorithm>

#include "orvane/framework/log/demuxer_manager.h"
#include "tests/support/visit.h"

namespace Simulation {

using Kiv::Ptr;
using Kiv::NboAttrLog::FlowOut;

namespace {

/// The flow-outs that `entity` has open, on whichever connection.
std::vector<FlowOut*> flowOutsOf(Kiv::Entity const& entity) {
  // The pointers own nothing, so the list is for use at once, before a change or a service can end
  // one of the flow-outs.
  std::vector<FlowOut*> flows;
  for (auto log = Kiv::globalNboAttrLogDemuxerManager()->nboDemuxerIterator(); log; ++log) {
    if (auto const adapter = entity.kivNboAttrLogSaOn(log.ptr()); adapter && adapter->flowOut()) {
      flows.push_back(adapter->flowOut().ptr());
    }
  }
  return flows;
}

// The item has left the vector before the caller uses it, so an announcement that queues another
// finds the vector consistent. `items` must not be empty.
template <class T>
T takeLast(std::vector<T>& items) {
  T last = std::move(items.back());
  items.pop_back();
  return last;
}

}  // namespace

template <class Attr>
void Writer::set(typename Attr::Owner& owner) {
  using T = typename Attr::Type;
  if constexpr (std::same_as<T, Kiv::String8>) {
    // Both strings enter the history before the set, because a reactor may be shown the new one
    // while the set is still running.
    T const value = values_.text(random_);
    history_.add(Attr::id, Attr::get(owner));  // the default, which may come back
    history_.add(Attr::id, value);
    Attr::set(owner, value);
  } else if (Attr::id != Kiv::FwkAttr::isNondestructing || owner.name() == rootName) {
    // Only roots are pinned: anything else could be removed meanwhile, and would live for ever.
    Attr::set(owner, values_.any<T>(random_));
  }
}

template <class Attr>
void Writer::changeReference(typename Attr::Owner& owner, Random where) {
  auto const current = Attr::get(owner);
  using Target = std::remove_cvref_t<decltype(*current)>;
  // A change inside the target is counted by the nested `change`, so this path leaves before the
  // count below.
  if (current && !random_.oneIn(3)) {
    change(*current, where);
    return;
  }

  // Stays null if neither branch fills it, and the reference is then cleared.
  Ptr<Target const> next;
  if (random_.oneIn(2)) {
    next = Kiv::make<Target>(Kiv::format("target%u", random_.below(targetNames)));
    fill(*next, random_.below(4));
  } else if (!formerTargets_.empty() && !random_.oneIn(3)) {
    // Former targets of all classes share one list, hence the cast to the class that this
    // attribute takes.
    next = Kiv::dynamicCast<Target const>(random_.among(formerTargets_));
  }
  if (current) {
    formerTargets_.push_back(current);
    removed_.push_back(current);
  }
  countChange(owner, Attr::id);
  Attr::set(owner, next);
}

template <class Attr>
void Writer::add(typename Attr::Owner& owner, typename Attr::Key const& key) {
  // An entity member that exists is left alone, whereas a plain value under the same key is given
  // again with new arguments.
  if (!Attr::ofEntities || !Attr::map(owner).contains(key)) {
    std::apply([&](auto const&... each) { Attr::add(owner, each...); },
               values_.argumentsFor<Attr>(random_, key));
  }
}

/// As `newView` and its like do. The announcement comes after the filling, or later still.
template <class Attr>
void Writer::addSilently(typename Attr::Owner& owner, typename Attr::Key const& key) {
  // Writing to the map itself goes round `Attr::add`, so that the announcement can be made
  // separately.
  auto& map = const_cast<typename Attr::Map&>(Attr::map(owner));
  if (map.contains(key)) {
    return;
  }
  auto const arguments = values_.argumentsFor<Attr>(random_, key);
  if constexpr (Attr::ofEntities) {
    auto const members = Snmp::collection<Attr>(owner, map);
    auto const member =
        std::apply([&](auto... each) { return members.create(each...); }, arguments);
    fill(*member, random_.below(6));
  } else {
    // The value is the last of the arguments.
    map.newEntry(key, std::get<std::tuple_size_v<decltype(arguments)> - 1>(arguments));
  }
  // Holds the owner by pointer, since the announcement may run long after the caller has let go of
  // it.
  auto const announce = [held = Ptr<typename Attr::Owner>(&owner), key] {
    Kiv::announce<Attr>(*held, key);
  };
  random_.oneIn(2) ? announce() : void(announcements_.emplace_back(announce));
}

template <class Attr>
void Writer::remove(typename Attr::Owner& owner, typename Attr::Key const& key) {
  [[maybe_unused]] auto const removed = Attr::del(owner, key);
  if constexpr (Attr::ofEntities) {
    // Some removed members are kept alive so that `followUp` can change an entity that is no
    // longer in the tree.
    if (removed && random_.oneIn(4)) {
      removed_.push_back(removed);
    }
  }
}

template <class Attr>
void Writer::changeCollection(typename Attr::Owner& owner, Random where) {
  using Key = typename Attr::Key;
  // Drawing the key advances this copy of `where`. The same `where` therefore leads to the same
  // key, and what is left of it picks the spot within the member.
  Key const key = values_.key<Key>(where.below(values_.keyCount()));
  if constexpr (Attr::ofEntities) {
    if (!random_.oneIn(3)) {
      add<Attr>(owner, key);
      // Looked up afresh, because a reactor to the addition may already have removed the member.
      if (auto const* const member = Attr::map(owner)[key]) {
        change(*member, where);
      }
      return;
    }
  }

  countChange(owner, Attr::id);
  // A draw of 60 removes and adds again, 72 does the same but adds silently, 87 announces a key
  // with nothing changed, 93 adds every key and 98 empties the collection.
  unsigned const percent = random_.below(100);
  if (percent < 25) {
    add<Attr>(owner, key);
  } else if (percent < 50) {
    remove<Attr>(owner, key);
  } else if (percent < 70) {
    remove<Attr>(owner, key);
    add<Attr>(owner, key);
  } else if (percent < 85) {
    remove<Attr>(owner, key);
    addSilently<Attr>(owner, key);
  } else if (percent < 90) {
    Kiv::announce<Attr>(owner, key);
  } else if (percent < 97) {
    for (unsigned index = 0; index < values_.keyCount(); ++index) {
      add<Attr>(owner, values_.key<Key>(index));
    }
  } else {
    Attr::delAll(owner);
  }
}

template <class E>
Kiv::AttributeId Writer::pickAttribute(E const& entity, Random& where) {
  constexpr auto ids = std::apply([](auto... each) { return std::array{each.id...}; },
                                  select(Snmp::allAttributes<E>(), Snmp::changes));
  // Chance alone would seldom hit the string or the collection that is half sent.
  for (FlowOut const* const flow : flowOutsOf(entity)) {
    // This draw comes from `random_`, so the same `where` can land on a parked attribute one time
    // and elsewhere the next.
    if (flow->isParked() && random_.oneIn(4)) {
      return flow->attrId();
    }
  }
  return where.among(ids);
}

void Writer::change(Kiv::Entity const& entity, Random where) {
  // A reactor may drop the last other reference to the entity in the middle of the change.
  Ptr<Kiv::Entity const> const keepAlive = &entity;
  Support::visitAsItsClass(entity, [&]<class E>(E const& typed) {
    auto& owner = const_cast<E&>(typed);
    Kiv::AttributeId const id = pickAttribute(typed, where);
    // Turns the id known only at run time into a type: the body is compiled for each attribute,
    // and runs on for the one whose id matches.
    Snmp::forEach(select(Snmp::allAttributes<E>(), Snmp::changes), [&]<class Attr>(Attr) {
      if (Attr::id != id) {
        return;
      }
      if constexpr (Attr::shape == Snmp::Shape::collection) {
        changeCollection<Attr>(owner, where);
      } else if constexpr (Kiv::isPtr<typename Attr::Type>) {
        changeReference<Attr>(owner, where);
      } else {
        // Counted here, while references and collections count for themselves, as they may pass
        // the change on to another entity.
        countChange(owner, Attr::id);
        set<Attr>(owner);
      }
    });
  });
}

void Writer::fill(Kiv::Entity const& entity, unsigned changes) {
  while (changes-- > 0) {
    // A new seed for each change spreads them over the entity instead of striking one spot
    // repeatedly.
    change(entity, Random(random_.next()));
  }
}

void Writer::followUp() {
  if (!announcements_.empty() && random_.oneIn(2)) {
    takeLast(announcements_)();
  } else if (!removed_.empty() && random_.oneIn(2)) {
    Random const where(random_.next());
    change(*random_.among(removed_), where);
  } else if (!removed_.empty()) {
    // Discarding the result gives up the writer's hold on the entity.
    takeLast(removed_);
  }
}

void Writer::finish() {
  // The queue is emptied first, so a reactor that queues an announcement does not disturb this
  // loop.
  for (auto const& announce : std::exchange(announcements_, {})) {
    announce();
  }
  removed_.clear();
}

// Must be called before the change, while the flow-outs are still as the change will meet them. If
// attribute 5 is being sent and attribute 7 changes, the first two counters rise and the parked
// ones do not.
void Writer::countChange(Kiv::Entity const& entity, Kiv::AttributeId id) {
  std::vector<FlowOut*> const flows = flowOutsOf(entity);
  ++reached_.changes;
  reached_.changesDuringFlowOut += !flows.empty();
  reached_.changesToParkedString += std::ranges::any_of(
      flows, [&](FlowOut* flow) { return flow->attrId() == id && flow->valueIter(); });
  reached_.changesToParkedCollection += std::ranges::any_of(
      flows, [&](FlowOut* flow) { return flow->attrId() == id && flow->bookmark().has_value(); });
}

}  // namespace Simulation
