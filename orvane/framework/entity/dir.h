#pragma once

#include <map>
#include <utility>

#include "orvane/framework/entity/entity.h"

namespace Kiv {

/// A directory of root entities, which it keeps alive: at most one for each name and class.
///
/// Handed to a connection, it is where the peer's roots are looked for and entered. Keeping it
/// across connections is what lets a replica be brought up to date instead of built anew.
class Dir : public Entity {
 public:
  class Entry : public PtrInterface {
   public:
    enum State : U32 {
      entered = 0,
      synchronized = 3,  ///< the peer has said that the entity is complete
    };

    explicit Entry(Ptr<Entity> entity) noexcept : entity_(std::move(entity)) {}

    Ptr<Entity> const& entity() const noexcept { return entity_; }
    State state() const noexcept { return state_; }
    void stateIs(State state) noexcept { state_ = state; }

   private:
    State state_ = entered;
    Ptr<Entity> entity_;
  };

  explicit Dir(Name name = {}) noexcept : Entity(std::move(name)) {}
  ~Dir() override;

  std::size_t size() const noexcept { return entries_.size(); }

  /// The entry under `name` of class `type`, or of any class if `type` is null; or null.
  Ptr<Entry> entry(Name const& name, KivType const* type = nullptr) const;

  /// The entity of class `E` under `name`, or null.
  template <class E>
  Ptr<E> entity(Name const& name) const {
    Ptr<Entry> const found = entry(name, E::_fwkType());
    return found ? static_cast<E*>(found->entity().ptr()) : nullptr;
  }

  /// Enters `entity` in place of any other of its name and class, and becomes its parent unless
  /// it has one.
  void entityIs(ValidPtr<Entity> const& entity);

 private:
  void disown(Entity& entity) const;

  std::map<std::pair<Name, KivType const*>, Ptr<Entry>> entries_;
};

}  // namespace Kiv
