/*
 * Plans one random change in a replica's tree without making it: the Plan carries closures, `make`
 * to apply the change and `probe` to read the same spot in whichever tree it is given. plan()
 * starts at the root and planWithin() at a member; both go through planIn(), which picks an
 * attribute and either sets it or enters a collection, where the walk may go on into a member or
 * stop at planAt(). planAnew() knows its member and goes to planAt() directly. Spots are named by
 * text paths, which stepTo() and entityAt() must build alike, since they are compared as strings.
 */
#include "tests/simulation/replica_writer.h"

#include "tests/support/snapshot.h"
#include "tests/support/visit.h"

namespace Simulation {
namespace {

/// The deepest entity that a change reaches: a member's member.
constexpr unsigned deepest = 2;

/// What the replica may change: no reference, no pin, and not the writer's `contact`.
constexpr auto isTheReplicas = [](auto attribute) {
  using Attr = decltype(attribute);
  // The owner is compared too, so an attribute of another class that has the same id is not shut
  // out.
  bool const isContact = std::same_as<typename Attr::Owner, Snmp::Config> &&
                         Attr::id == Snmp::Schema<Snmp::Config>::ContactAttr::id;
  return Snmp::changes(attribute) && !Kiv::isPtr<typename Attr::Type> &&
         Attr::id != Kiv::FwkAttr::isNondestructing && !isContact;
};

// At the root there is no leading dot: "" and "b" give "b", while "a[1]" and "b" give "a[1].b".
std::string joined(std::string const& path, char const* name) {
  return path.empty() ? name : path + "." + name;
}

/// A member as its constructor made it: the same key with another description is another member.
template <class T>
std::string describedMember(T const& member) {
  std::string text = "a member";
  std::apply(
      [&](auto... argument) { ((text += ", " + Support::shown(argument.get(member))), ...); },
      Snmp::constructorArguments<T>());
  return text;
}

template <class T>
std::string describedValue(T const& value) {
  if constexpr (std::same_as<T, Kiv::String8>) {
    return ReplicaWriter::described(value);
  } else {
    return Support::shown(value);
  }
}

}  // namespace

/// The path of `entity` within `root`, if it is there.
std::optional<Step> stepTo(Kiv::Entity const& root, Kiv::Entity const& member) {
  // This and pathWithin() call each other, one level up at a time. The climb ends well at `root`,
  // whose path is empty, and fails at a Dir or where there is no parent, which means that the
  // member is not in this tree. For `root` itself the result is therefore empty as well.
  Kiv::Ptr<Kiv::Entity> const parent = member.parent();
  std::optional<std::string> const above = parent && !dynamic_cast<Kiv::Dir const*>(parent.ptr())
                                               ? pathWithin(root, *parent)
                                               : std::nullopt;
  if (!above) {
    return std::nullopt;
  }
  std::optional<Step> step;
  Support::visitAsItsClass(*parent, [&]<class P>(P const&) {
    Snmp::forEach(Snmp::allAttributes<P>(), [&]<class Attr>(Attr) {
      if constexpr (Attr::shape == Snmp::Shape::collection) {
        if constexpr (Attr::ofEntities) {
          // The id tells which of the parent's collections holds the member, and this is what
          // makes the cast to that collection's type valid.
          if (Attr::id == member.parentAttrId()) {
            auto const& typed = static_cast<typename Attr::Type const&>(member);
            std::string const collection = joined(*above, Attr::name);
            // With the parent at "a[1]", a collection "b" and a key shown as 2, the step is
            // "a[1].b" and "a[1].b[2]".
            step = Step{collection, collection + "[" + Support::shown(typed.fwkKey()) + "]"};
          }
        }
      }
    });
  });
  return step;
}

// The empty string means the root itself, and no value means that the entity is not in the tree.
// Callers must test for the value, not for an empty path.
std::optional<std::string> pathWithin(Kiv::Entity const& root, Kiv::Entity const& entity) {
  if (&entity == &root) {
    return "";
  }
  std::optional<Step> const step = stepTo(root, entity);
  return step ? std::optional(step->member) : std::nullopt;
}

// Paths are not parsed. The search builds the path of each member that it meets and compares, so a
// key needs no way back from text. An empty path matches no member and gives null, not the root.
Kiv::Entity* entityAt(Kiv::Entity const& root, std::string const& path) {
  Kiv::Entity* found = nullptr;
  std::function<void(Kiv::Entity const&, std::string const&)> visit;
  visit = [&](Kiv::Entity const& entity, std::string const& here) {
    Support::visitAsItsClass(entity, [&]<class E>(E const& typed) {
      Snmp::forEach(Snmp::allAttributes<E>(), [&]<class Attr>(Attr) {
        if constexpr (Attr::shape == Snmp::Shape::collection) {
          if constexpr (Attr::ofEntities) {
            std::string const collection = joined(here, Attr::name);
            for (auto const& member : Attr::map(typed)) {
              std::string const memberPath =
                  collection + "[" + Support::shown(member->fwkKey()) + "]";
              if (memberPath == path) {
                found = const_cast<typename Attr::Type*>(member.ptr());
              } else if (path.starts_with(memberPath + ".")) {
                // Only a member whose path begins the one sought is entered, so the search follows
                // a single branch and not the whole tree.
                visit(*member, memberPath);
              }
            }
          }
        }
      });
    });
  };
  visit(root, "");
  return found;
}

std::string ReplicaWriter::described(Kiv::String8 const& value) {
  constexpr std::size_t longestShown = 40;
  // A string of 40 bytes is still shown whole, one of 41 is hashed.
  if (value.size() <= longestShown) {
    return Support::shown(value);
  }
  // FNV-1a, which gives the same on every target, as the report of a seed must.
  std::uint64_t hash = 0xcbf29ce484222325;
  for (char const byte : value.view()) {
    // Whether char is signed depends on the target. Without the cast, bytes from 0x80 up would be
    // sign-extended on some and give another hash.
    hash = (hash ^ static_cast<unsigned char>(byte)) * 0x100000001b3;
  }
  return "a string of " + std::to_string(value.size()) + " bytes that hashes to " +
         std::to_string(hash % 1'000'000'007);
}

template <class Attr>
ReplicaWriter::Place ReplicaWriter::Place::into(typename Attr::Key const& key) const {
  std::string const collection = joined(path, Attr::name);
  Place member{collection + "[" + Support::shown(key) + "]", chain, nullptr};
  member.chain.push_back({collection, member.path});
  // Each level wraps a copy of the finder above it and looks up its own key, so it works in either
  // end's tree and gives null as soon as one level is missing there.
  member.find = [findOwner = find, key](Kiv::Entity const& root) -> Kiv::Entity const* {
    if constexpr (Attr::ofEntities) {
      Kiv::Entity const* const owner = findOwner(root);
      return owner ? Attr::map(static_cast<typename Attr::Owner const&>(*owner))[key] : nullptr;
    } else {
      // A value is no entity to walk on from. For collections of values only the path and the
      // chain of this place are of use.
      return nullptr;
    }
  };
  return member;
}

// `where` is a copy, so the caller's generator does not advance. Further down it is passed by
// reference, and the whole walk draws from one sequence.
std::optional<Plan> ReplicaWriter::plan(Snmp::Config& root, Random where) {
  Place const top{"", {}, [](Kiv::Entity const& tree) { return &tree; }};
  return planIn(root, where, top, 0);
}

std::optional<Plan> ReplicaWriter::planWithin(Snmp::Config& root, std::string const& path,
                                              Random where) {
  Kiv::Entity* const member = entityAt(root, path);
  if (!member) {
    return std::nullopt;
  }
  Place place{path, {}, [path](Kiv::Entity const& tree) -> Kiv::Entity const* {
                return entityAt(tree, path);
              }};
  // The levels above it, from the root down.
  for (Kiv::Entity const* level = member; level != &root; level = level->parent().ptr()) {
    // The climb meets the lowest level first, so each step goes in front of those found before.
    // The step is there, since entityAt() found the member under this root.
    place.chain.insert(place.chain.begin(), *stepTo(root, *level));
  }
  std::optional<Plan> planned;
  Support::visitAsItsClass(*member, [&]<class E>(E const& typed) {
    // The depth is the number of levels above: a member directly under the root starts at 1, so
    // the walk can go down only once more.
    planned =
        planIn(const_cast<E&>(typed), where, place, static_cast<unsigned>(place.chain.size()));
  });
  return planned;
}

template <class E>
std::optional<Plan> ReplicaWriter::planIn(E& entity, Random& where, Place const& place,
                                          unsigned depth) {
  constexpr auto ours = select(Snmp::allAttributes<E>(), isTheReplicas);
  constexpr auto ids = std::apply([](auto... each) { return std::array{each.id...}; }, ours);
  constexpr auto downward = select(ours, [](auto attribute) {
    if constexpr (attribute.shape == Snmp::Shape::collection) {
      return decltype(attribute)::ofEntities;
    } else {
      return false;
    }
  });
  constexpr auto wayDown = std::apply(
      [](auto... each) {
        // The leading 0 keeps the array from being empty for a class without collections of
        // entities. It is never picked, as the draw below starts at index 1: with three
        // collections it gives 1 to 3.
        return std::array<Kiv::AttributeId, sizeof...(each) + 1>{0, each.id...};
      },
      downward);
  // Now and then the way goes down, so that the tree is met at every depth.
  bool const goesDown = wayDown.size() > 1 && depth < deepest && where.oneIn(3);
  Kiv::AttributeId const id =
      goesDown ? wayDown[1 + where.below(wayDown.size() - 1)] : where.among(ids);
  std::optional<Plan> planned;
  // The id is known only at run time, but the planners need the attribute's type. Visiting them
  // all and leaving at once for the others turns the one into the other.
  Snmp::forEach(ours, [&]<class Attr>(Attr) {
    if (Attr::id != id) {
      return;
    }
    if constexpr (Attr::shape == Snmp::Shape::collection) {
      planned = planInCollection<Attr>(entity, where, place, depth);
    } else {
      planned = planSetting<Attr>(entity, place);
    }
  });
  return planned;
}

template <class Attr>
std::optional<Plan> ReplicaWriter::planSetting(typename Attr::Owner& owner, Place const& place) {
  using T = typename Attr::Type;
  T value = values_.any<T>(random_);
  if constexpr (std::same_as<T, Kiv::String8>) {
    // Now and then longer than many frames, so that it is on its way for a while.
    value = random_.oneIn(8) ? values_.manyChunks(random_, 2 + random_.below(12))
                             : values_.text(random_);
    history_.add(Attr::id, Attr::get(owner));  // the default, which may come back
    history_.add(Attr::id, value);
  }
  // Setting an equal value would change nothing, so there is no plan.
  if (value == Attr::get(owner)) {
    return std::nullopt;
  }
  Plan plan{.spot = joined(place.path, Attr::name),
            .what = "set to " + describedValue(value),
            .chain = place.chain};
  // The probe looks the owner up anew in the tree that it is given, since the two ends hold
  // different objects. `make` below acts on the very owner that was planned for, and its pointer
  // holds on to it until then.
  plan.probe = [findOwner = place.find](Kiv::Entity const& root) -> std::string {
    Kiv::Entity const* const found = findOwner(root);
    return found ? describedValue(Attr::get(static_cast<typename Attr::Owner const&>(*found)))
                 : "nothing, since its entity is not there";
  };
  plan.make = [held = Kiv::Ptr<typename Attr::Owner>(&owner), value] { Attr::set(*held, value); };
  return plan;
}

template <class Attr>
std::optional<Plan> ReplicaWriter::planInCollection(typename Attr::Owner& owner, Random& where,
                                                    Place const& place, unsigned depth) {
  using Key = typename Attr::Key;
  Key key = values_.key<Key>(where.below(values_.keyCount()));
  if constexpr (Attr::ofEntities) {
    // Deeper down, few of the keys are taken: this meets the members that are there.
    if (auto const& map = Attr::map(owner); !map.empty() && where.oneIn(2)) {
      // Takes the member at a drawn position: with three members the draw is 0 to 2, and 0 takes
      // the first. Leaving the loop there also keeps the counter from wrapping.
      for (unsigned skipped = where.below(map.size()); auto const& member : map) {
        if (skipped-- == 0) {
          key = member->fwkKey();
          break;
        }
      }
    }
  }
  if constexpr (Attr::ofEntities) {
    auto* const there = const_cast<typename Attr::Type*>(Attr::map(owner)[key]);
    // Two times in three the walk goes on into a member that is there; otherwise the member itself
    // is the spot. This draws from random_ and not from `where`, so the same spot can lead to
    // either.
    if (there && depth < deepest && !random_.oneIn(3)) {
      return planIn(*there, where, place.into<Attr>(key), depth + 1);
    }
  }
  return planAt<Attr>(owner, place, key);
}

std::optional<Plan> ReplicaWriter::planAnew(Snmp::Config& root, std::string const& path,
                                            Random& draws) {
  Kiv::Entity* const member = entityAt(root, path);
  Kiv::Entity* const owner = member ? member->parent().ptr() : nullptr;
  std::optional<std::string> const ownerPath = owner ? pathWithin(root, *owner) : std::nullopt;
  // Also the way out for an empty path, for which entityAt() gives null: the root cannot be made
  // anew.
  if (!ownerPath) {
    return std::nullopt;
  }
  Place place{*ownerPath, {}, [ownerPath](Kiv::Entity const& tree) -> Kiv::Entity const* {
                // The owner may be the root, which entityAt() would not find.
                return ownerPath->empty() ? &tree : entityAt(tree, *ownerPath);
              }};
  for (Kiv::Entity const* level = owner; level != &root; level = level->parent().ptr()) {
    place.chain.insert(place.chain.begin(), *stepTo(root, *level));
  }
  std::optional<Plan> planned;
  Support::visitAsItsClass(*owner, [&]<class E>(E const& typed) {
    // If the member sits in a collection that the replica may not change, no attribute matches and
    // there is no plan.
    Snmp::forEach(select(Snmp::allAttributes<E>(), isTheReplicas), [&]<class Attr>(Attr) {
      if constexpr (Attr::shape == Snmp::Shape::collection) {
        if constexpr (Attr::ofEntities) {
          if (Attr::id == member->parentAttrId()) {
            auto const& key = static_cast<typename Attr::Type const&>(*member).fwkKey();
            planned = planAt<Attr>(const_cast<E&>(typed), place, key, &draws);
          }
        }
      }
    });
  });
  return planned;
}

/// A change of the member or value under `key` of the collection at `place`, or the member made
/// anew with arguments drawn from `anew`.
template <class Attr>
Plan ReplicaWriter::planAt(typename Attr::Owner& owner, Place const& place,
                           typename Attr::Key const& key, Random* anew) {
  Place const member = place.into<Attr>(key);
  Plan plan{.spot = member.path, .chain = member.chain, .isMember = true};
  plan.probe = [findOwner = place.find, key](Kiv::Entity const& root) -> std::string {
    auto const* const holder = static_cast<typename Attr::Owner const*>(findOwner(root));
    // Looks up the holder first and then the key, since the finder of the member's own place gives
    // null for values. A missing holder and a missing member both read "nothing".
    auto const* const found = holder ? Attr::map(*holder)[key] : nullptr;
    if constexpr (Attr::ofEntities) {
      return found ? describedMember(*found) : "nothing";
    } else {
      return found ? describedValue(found->value()) : "nothing";
    }
  };
  if constexpr (Attr::ofEntities) {
    planMembers<Attr>(plan, owner, key, anew);
  } else {
    planValues<Attr>(plan, owner, key);
  }
  return plan;
}

template <class Attr>
void ReplicaWriter::planMembers(Plan& plan, typename Attr::Owner& owner,
                                typename Attr::Key const& key, Random* anew) {
  Kiv::Ptr<typename Attr::Owner> const held = &owner;
  // The arguments are drawn while planning, even if the member is then deleted, so running `make`
  // takes no draws.
  auto const make = [held, arguments = values_.argumentsFor<Attr>(anew ? *anew : random_, key)] {
    std::apply([&](auto const&... each) { Attr::add(*held, each...); }, arguments);
  };
  // The case is chosen by what the collection holds now, and `make` does not look again.
  if (!Attr::map(owner).contains(key)) {
    plan.what = "created";
    // Given `anew`, a member that is there is never just deleted: the next condition fails and it
    // is made anew.
    plan.make = make;
  } else if (!anew && random_.oneIn(2)) {
    plan.what = "deleted";
    plan.make = [held, key] { Attr::del(*held, key); };
  } else {
    plan.what = "made anew";
    plan.isAnew = true;
    plan.make = [held, key, make] {
      // The key is taken until the old member is gone, so the deletion has to come first.
      Attr::del(*held, key);
      make();
    };
  }
}

template <class Attr>
void ReplicaWriter::planValues(Plan& plan, typename Attr::Owner& owner,
                               typename Attr::Key const& key) {
  Kiv::Ptr<typename Attr::Owner> const held = &owner;
  plan.isValue = true;
  // A value that is there is deleted one time in three. Otherwise, and whenever the key is free,
  // it is set with fresh arguments.
  if (Attr::map(owner).contains(key) && random_.oneIn(3)) {
    plan.what = "deleted";
    plan.make = [held, key] { Attr::del(*held, key); };
    return;
  }
  auto const arguments = values_.argumentsFor<Attr>(random_, key);
  // The value is the last of the arguments: for a key and a value, that is index 1 of 2.
  plan.what =
      "set to " + describedValue(std::get<std::tuple_size_v<decltype(arguments)> - 1>(arguments));
  plan.make = [held, arguments] {
    std::apply([&](auto const&... each) { Attr::add(*held, each...); }, arguments);
  };
}

}  // namespace Simulation
