// The algorithms behind every mutator of every entity class, each written once.
//
// They take the attribute as a type, `Attr`, with these members:
//
//     Owner                     the entity class
//     id                        the attribute's identifier
//     tell(reactor[, key])      calls the attribute's callback on one `Owner::NotifieeConst`
//
// All of them change first and announce afterwards, so a reactor reads the new state. What the
// announcement needs is taken before the change, so a change is told to every reactor or not made.
// Nothing that dispatches runs between the two.

#pragma once

#include <new>

#include "orvane/framework/collections/value_map.h"
#include "orvane/framework/core/text.h"
#include "orvane/framework/entity/entity.h"

namespace Kiv {

/// Tells the reactors of `owner` that `Attr` has changed, under `key` if it is a collection. `key`
/// must outlive the announcement, whatever the reactors do.
///
/// A mutator takes `owner.audience()->makeRoom()` before it changes anything, so that a change
/// is told to every reactor or is not made.
template <class Attr, class... Key>
void announce(typename Attr::Owner const& owner, Key const&... key) {
  auto const callback = [](Audience::Reactor& listed, [[maybe_unused]] void const* argument) {
    using Reactor = typename Attr::Owner::NotifieeConst;
    // The list of a derived class's entity also holds reactors of the base class and its siblings.
    constexpr bool listIsUniform = std::derived_from<Reactor, EntityReactor<typename Attr::Owner>>;
    if constexpr (listIsUniform) {
      Attr::tell(static_cast<Reactor&>(listed), *static_cast<Key const*>(argument)...);
    } else if (auto* const reactor = dynamic_cast<Reactor*>(&listed)) {
      Attr::tell(*reactor, *static_cast<Key const*>(argument)...);
    }
  };
  owner.audience()->tell(owner, Attr::id, callback, &key...);
}

/// The setter where a dispatch needs memory, which it takes before it stores: on a path of its own,
/// so that the usual one keeps nothing across a call.
template <class Attr, class T>
[[gnu::noinline, gnu::cold]] void assignMakingRoom(typename Attr::Owner& owner, T& field, T value) {
  auto const room = owner.audience()->makeRoom();
  std::swap(field, value);
  announce<Attr>(owner);
}

/// The setter: compares, stores, announces.
template <class Attr, class T>
void assign(typename Attr::Owner& owner, T& field, T value) {
  if (field == value) {
    return;
  }
  if (owner.audience()->needsRoom()) [[unlikely]] {
    assignMakingRoom<Attr>(owner, field, std::move(value));
    return;
  }
  // The old value dies after the announcement, since dying can run a reactor's code.
  std::swap(field, value);
  announce<Attr>(owner);
}

/// The operations that every keyed collection has, as a short-lived handle on one of them.
template <class Attr, class Map>
class Collection {
 public:
  using Owner = typename Attr::Owner;
  using Key = typename Map::Key;
  using Member = typename Map::Member;

  Collection(Owner& owner, Map& map) noexcept : owner_(owner), map_(map) {}

  /// Announces a change under `key`, of which it keeps its own copy: the caller's may belong to
  /// something that a reactor changes or frees.
  void notify(Key key) const { announce<Attr>(owner_, key); }

  /// Removes a member and announces that. Gives null, silently, if it is not in the collection,
  /// and raises, having removed nothing, if there is no memory to announce it. Where nobody can
  /// hear that, as in the owner's death, the attribute logs learn that they missed the removal.
  Ptr<Member> remove(Member* member) const {
    if (!member) {
      return nullptr;
    }
    bool isReady = false;
    try {
      auto const room = owner_.audience()->makeRoom();
      if constexpr (std::derived_from<Member, Entity>) {
        owner_.kivMemberChanges(Attr::id, &member->fwkKey(), false);
        member->kivRoomToLeave();
      }
      isReady = true;
      return removeReady(member);
    } catch (std::bad_alloc const&) {
      if (!isReady) {
        owner_.audience()->tellLogsIfUnheard(owner_, Attr::id);
      }
      throw;
    }
  }

  /// One announcement for each member, in map order. One that cannot be made stops it.
  void removeAll() const {
    Ptr<Entity> const keepAlive = &owner_;
    for (Ptr<Member> const& member : map_) {
      remove(member.ptr());
    }
  }

 protected:
  Owner& owner_;
  Map& map_;

 private:
  /// Removes and announces a member, with what that needs taken.
  Ptr<Member> removeReady(Member* member) const {
    Ptr<Member> removed = map_.remove(member);
    if (removed) {
      if constexpr (std::derived_from<Member, Entity>) {
        Ptr<Entity> const keepAlive = &owner_;  // a reactor may let go of it meanwhile
        removed->parentIs(nullptr);
        notify(removed->fwkKey());
        owner_.kivDepartureDecided();
      } else {
        notify(removed->fwkKey());
      }
    }
    return removed;
  }
};

/// A collection of plain values.
template <class Attr, class Map>
class ValueCollection : public Collection<Attr, Map> {
  using Base = Collection<Attr, Map>;
  using Value = typename Map::Value;

 public:
  using Base::Base;

  void valueIs(typename Base::Key const& key, Value const& value) const {
    auto* const entry = this->map_[key];
    if (!entry || !(entry->value() == value)) {
      auto const room = this->owner_.audience()->makeRoom();
      this->map_.store(entry, key, value);
      this->notify(key);
    }
  }

  /// The removed value, or the default one.
  Value remove(typename Base::Member* entry) const {
    auto const removed = Base::remove(entry);
    return removed ? removed->value() : Value{};
  }
};

/// The map of an entity's member entities. Those that outlive it lose their parent.
template <class Member, class Key>
class EntityMap : public HashMap<Member, Key> {
 public:
  ~EntityMap() override {
    for (Ptr<Member> const& member : *this) {
      member->parentIs(nullptr);
    }
  }
};

/// A collection of member entities, which it makes and owns.
template <class Attr, class Map>
class EntityCollection : public Collection<Attr, Map> {
  using Base = Collection<Attr, Map>;
  using Key = typename Base::Key;
  using Member = typename Base::Member;

 public:
  using Base::Base;

  /// Makes and links a member, without looking for an equal key and without announcing it.
  template <class... Arguments>
  Ptr<Member> create(Arguments&&... arguments) const {
    auto member = make<Member>(std::forward<Arguments>(arguments)...);
    member->parentAttrIdIs(Attr::id);
    this->owner_.kivMemberChanges(Attr::id, &member->fwkKey(), true);
    this->map_.insert(member.ptr());
    member->parentIs(&this->owner_);
    return member;
  }

  /// The member under `key`, made and announced if there is none.
  Ptr<Member> findOrCreate(Key const& key) const {
    Member* const found = this->map_[key];
    return found ? found : announced(key);
  }

  /// The same for members that are also made with a description. Raises `NameInUseException` if
  /// the member under `name` has another one.
  Ptr<Member> findOrCreate(Key const& name, String8 const& description) const {
    Member* const found = this->map_[name];
    if (found && found->description() != description) {
      throwNameInUseException(
          "Reinstantiating the entity with name " + valueToStrep(name) +
          " where constructor parameter attribute _description has a different value of " +
          valueToStrep(description) + " than the current value of " +
          valueToStrep(found->description()) + " not allowed");
    }
    return found ? found : announced(name, description);
  }

 private:
  /// Makes, links and announces a member.
  template <class... Arguments>
  Ptr<Member> announced(Key const& key, Arguments const&... arguments) const {
    auto const room = this->owner_.audience()->makeRoom();
    Ptr<Member> member = create(key, arguments...);
    this->notify(key);
    return member;
  }
};

}  // namespace Kiv
