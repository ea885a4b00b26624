/*
 * Holds root entities by name and class, linking each parentless one to itself and cutting that
 * link on replacement or death.
 */
#include "orvane/framework/entity/dir.h"

namespace Kiv {

Dir::~Dir() {
  retire();
  for (auto const& [key, entry] : entries_) {
    disown(*entry->entity());
  }
}

Ptr<Dir::Entry> Dir::entry(Name const& name, KivType const* type) const {
  auto const found = type ? entries_.find({name, type}) : entries_.lower_bound({name, nullptr});
  return found != entries_.end() && found->first.first == name ? found->second : nullptr;
}

void Dir::entityIs(ValidPtr<Entity> const& entity) {
  auto entry = make<Entry>(entity);
  std::swap(entries_[{entity->name(), entity->fwkType()}], entry);
  // The old entity is disowned before the parent test below, so entering the same entity again
  // still leaves it with this parent.
  if (entry) {
    disown(*entry->entity());
  }
  if (!entity->parent()) {
    entity->parentAttrIdIs(0);
    entity->parentIs(this);
  }
}

void Dir::disown(Entity& entity) const {
  if (entity.parent() == this) {
    entity.parentIs(nullptr);
  }
}

}  // namespace Kiv
