/*
 * Implements the uncounted parent link, the path built from it, announcements to the audience, and
 * serial numbers. Serials live in one process-wide table under a lock, and a flag on the entity
 * records that it has an entry there. Retiring uses that flag to remove the entry, then dismisses
 * the audience.
 */
#include "orvane/framework/entity/entity.h"

#include <mutex>
#include <unordered_map>

#include "orvane/framework/entity/mutators.h"

namespace Kiv {
namespace {

/// The serial numbers of the living entities that have asked for one. It has a lock because it is
/// the one thing that unrelated entities, on unrelated threads, have in common.
class SerialTable {
 public:
  /// Never destroyed: entities in static storage may die after it would have been.
  static SerialTable& global() {
    static auto* const table = new SerialTable;
    return *table;
  }

  U64 serialOf(Entity* entity) {
    std::scoped_lock const lock(mutex_);
    if (auto const known = serials_.find(entity); known != serials_.end()) {
      return known->second;
    }
    // Counting starts at 1, so `find(0)` gives null.
    U64 const serial = ++lastSerial_;
    entities_.emplace(serial, entity);
    try {
      serials_.emplace(entity, serial);
    } catch (...) {
      // The maps must agree: `forget` reaches `entities_` only through `serials_`, so a number
      // left here alone would outlive its entity.
      entities_.erase(serial);
      throw;
    }
    return serial;
  }

  Ptr<Entity> find(U64 serial) {
    std::scoped_lock const lock(mutex_);
    auto const found = entities_.find(serial);
    return found != entities_.end() ? found->second : nullptr;
  }

  void forget(Entity const* entity) {
    std::scoped_lock const lock(mutex_);
    entities_.erase(serials_.extract(entity).mapped());
  }

 private:
  std::mutex mutex_;
  U64 lastSerial_ = 0;
  std::unordered_map<Entity const*, U64> serials_;
  std::unordered_map<U64, Entity*> entities_;
};

}  // namespace

Entity::~Entity() { retire(); }

void Entity::retire() noexcept {
  if (hasSerial_) {
    SerialTable::global().forget(this);
    // A second call, as when `~Entity` follows a derived destructor that retired first, then skips
    // the table.
    hasSerial_ = false;
  }
  audience_.dismiss();
}

String8 Entity::fullName() const {
  String8 path = parent_ ? parent_->fullName() : String8();
  // With parent path `/a`, attribute `ports` and name `x` the result is `/a/ports/x`; attribute 0
  // adds no segment, giving `/a/x`.
  if (parent_ && parentAttrId_ != 0) {
    path += "/" + parent_->attributeString(parentAttrId_);
  }
  if (nameIsSecret()) {
    return path + "/*";
  }
  return name().empty() ? path : path + "/" + name();
}

void Entity::parentIs(Ptr<Entity> const& parent) {
  if (parent != parent_) {
    // The counted hold keeps the old parent alive through both hooks below.
    Ptr<Entity> const previous = std::exchange(parent_, parent.ptr());
    if (previous && !parent_) {
      kivParentGone(*previous);
    }
    handleParent(previous);
  }
}

String8 Entity::attributeString(AttributeId id) const {
  switch (id) {
    case FwkAttr::fwkKey: return "fwkKey";
    case FwkAttr::name: return "name";
    case FwkAttr::isNondestructing: return "isNondestructing";
    case FwkAttr::kivHasAttrLogInterface: return "kivHasAttrLogInterface";
    default: return {};
  }
}

void Entity::isNondestructingIs(bool nondestructing) {
  if (nondestructing == isNondestructing()) {
    return;
  }
  Ptr<Entity> const keepAlive = this;
  // Taken before the flag changes, so running out of memory leaves the flag as it was.
  auto const room = audience_.makeRoom();
  PtrInterface::isNondestructingIs(nondestructing);
  audience_.tell(*this, FwkAttr::isNondestructing, [](Audience::Reactor& reactor, void const*) {
    static_cast<NotifieeConst&>(reactor).onIsNondestructing();
  });
}

void Entity::zeroReferencesIs(bool /*zero*/) {
  audience_.tell(*this, FwkAttr::zeroReferences,
                 [](Audience::Reactor& reactor, void const*) { reactor.onZeroReferences(); });
}

U64 Entity::serial() const {
  U64 const serial = SerialTable::global().serialOf(const_cast<Entity*>(this));
  // Set only once the table has the entry, since `forget` needs one to extract.
  hasSerial_ = true;
  return serial;
}

Ptr<Entity> Entity::withSerial(U64 serial) { return SerialTable::global().find(serial); }

}  // namespace Kiv
