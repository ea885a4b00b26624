/*
 * Serves reads, writes, iteration and change notices for one entity through a table with a row per
 * attribute. An operation looks up its id there, and one that finds no suitable row is left to the
 * base class. Changes come in at `doNotification`, which tells the observers at once or, while
 * deferring, leaves a record that `handleNotification` replays later. The table must be sorted by
 * id and must not be empty.
 */
#include "orvane/generic/entity_interface.h"

namespace Snmp {

using Kiv::AttributeId;

EntityInterface::EntityInterface(Table table, Kiv::Ptr<NotifieeConst> relay, Kiv::Entity* entity,
                                 bool isConst)
    : GenericIfEntity(isConst), table_(table) {
  listenThrough(std::move(relay), entity);
}

AttributeAccess const* EntityInterface::find(AttributeId id) const noexcept {
  // A class's own attributes end the table, and are numbered without a gap.
  long long const guess = std::ssize(table_) - 1LL - table_.back().id + id;
  // The guess counts back from the last row: with 7 rows ending at id 262, id 260 gives 7 - 1 -
  // 262 + 260 = 4. A negative guess turns into a huge index in the cast and fails the bound.
  if (auto const at = static_cast<std::size_t>(guess); at < table_.size() && table_[at].id == id) {
    return &table_[at];
  }
  // Ids further up the table may have gaps, so a wrong guess falls back to a binary search.
  auto const found = std::ranges::lower_bound(table_, id, {}, &AttributeAccess::id);
  return found != table_.end() && found->id == id ? &*found : nullptr;
}

GenericPtr EntityInterface::attributeOp(AttributeOp const& op,
                                        Kiv::Ptr<GenericIf const> const& index,
                                        GenericPtr const& value) {
  // Stands before the look-up, so the check also covers ids that the base class serves.
  refuseWriteIfConst(op);
  AttributeAccess const* const attribute = find(op.attributeId);
  if (!attribute) {
    return GenericIfEntity::attributeOp(op, index, value);
  }
  return attribute->operate(entity(),
                            {attribute->name, op.opId, index.ptr(), value.ptr(), isConst()});
}

EntityInterface::AttributeIteratorConst EntityInterface::attributeIteratorConst(
    AttributeId id) const {
  AttributeAccess const* const attribute = find(id);
  if (!attribute || !attribute->collection) {
    return GenericIfEntity::attributeIteratorConst(id);
  }
  return {this, id, attribute->collection->begin(entity())};
}

EntityInterface::AttributeIteratorConst EntityInterface::attributeIteratorKeyConst(
    AttributeId id, Kiv::Ptr<GenericIf const> const& key) const {
  AttributeAccess const* const attribute = find(id);
  if (!attribute || !attribute->collection) {
    return GenericIfEntity::attributeIteratorKeyConst(id, key);
  }
  return {this, id, attribute->collection->find(entity(), key.ptr())};
}

void EntityInterface::isDeferringIs(bool defers) {
  // All the memory that deferring will ever need is taken here.
  if (defers && pendingKeys_.empty()) {
    // Filled aside and moved in last: if `wrapKey` throws, `pendingKeys_` is still empty and the
    // next call starts afresh. Rows without a collection keep a null key.
    std::vector<PendingKey> slots(table_.size());
    for (std::size_t i = 0; i < table_.size(); ++i) {
      if (table_[i].collection) {
        slots[i].key = table_[i].collection->wrapKey(nullptr, isConst());
      }
    }
    pendingKeys_ = std::move(slots);
  }
  GenericIfEntity::isDeferringIs(defers);
}

EntityInterface::PendingKey* EntityInterface::pendingKeyOf(
    AttributeAccess const& attribute) noexcept {
  // The row's position is its slot, so `attribute` must refer into `table_` itself, not to a copy.
  return pendingKeys_.empty() ? nullptr : pendingKeys_.data() + (&attribute - table_.data());
}

void EntityInterface::doNotification(AttributeId id, void const* key) {
  if (!isDeferring() && audience()->reactors().empty()) {
    return;  // the usual case: a tool that reads or writes and does not watch
  }
  AttributeAccess const* const attribute = find(id);
  if (!attribute || !attribute->changes) {
    return;
  }
  if (attribute->collection) {
    // A null key stands for the collection as a whole, so no single member can be named.
    key ? onMember(*attribute, key) : onAttribute(id);
  } else if (!kivOnAttribute(id, nullptr) && id != Kiv::FwkAttr::isNondestructing) {
    onAttribute(id);
  }
}

void EntityInterface::onMember(AttributeAccess const& attribute, void const* key) {
  PendingKey* const pending = pendingKeyOf(attribute);
  // The key is kept only for a change that is deferred. One that an observer makes during a replay
  // is told at once, and must not take the place of a key that is still to be replayed.
  if (pending && kivOnAttribute(attribute.id, &pending->count)) {
    // A slot has room for one key, so a second deferred change overwrites the first. The count
    // tells `replay` that the key no longer covers everything.
    attribute.collection->storeKey(*pending->key, key);
  } else {
    tellObservers(attribute.id, [&] { return attribute.collection->wrapKey(key, isConst()); });
  }
}

void EntityInterface::handleNotification(Kiv::ActivityConfig* config) {
  Kiv::ScopedValue const replaying(actsm()->replaying, true);
  AttributeId const pending = pendingAttribute();
  if (AttributeAccess const* const attribute = find(pending); attribute && attribute->changes) {
    // Cleared before the observers run, so that the reset cannot wipe out what is recorded
    // meanwhile.
    pendingAttributeIs(nothingPending);
    replay(*attribute, true);
    return;
  }
  GenericIfEntity::handleNotification(config);
  // Tests the value read before the base class ran, whatever that call has left in its place.
  if (pending == everythingPending || pending == everythingPendingUnkeyed) {
    for (AttributeAccess const& attribute : table_) {
      if (attribute.changes) {
        replay(attribute, pending == everythingPending);
      }
    }
  }
}

void EntityInterface::replay(AttributeAccess const& attribute, bool mayUseKey) {
  if (!attribute.collection) {
    doNotification(attribute.id, nullptr);
    return;
  }
  PendingKey* const pending = pendingKeyOf(attribute);
  int const count = pending ? std::exchange(pending->count, 0) : 0;
  // Three deferred changes give one unkeyed call, a single one gives a keyed call, and none gives
  // nothing. Without leave to use keys, the unkeyed call is made even for a count of 0.
  if (count > 1 || !mayUseKey) {
    onAttribute(attribute.id);
  } else if (count == 1) {
    // Observers get a clone, because the slot's own key is written again by the next deferred
    // change.
    tellObservers(attribute.id, [&] { return pending->key->clone(); });
  }
}

}  // namespace Snmp
