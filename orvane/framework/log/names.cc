/*
 * Records which identifiers are second names or have departed, in an open-addressed hash table
 * beside a ring that orders the departures. `reserve` sizes both, and `depart` then fills them
 * without allocating, dropping the oldest departure when the ring is full. The ring holds names,
 * not entries, so a name is looked up in the table again when its turn comes. `add` and `erase`
 * keep the count and the probe chains that `find` relies on.
 */
#include "orvane/framework/log/names.h"

#include <algorithm>
#include <bit>

namespace Kiv::NboAttrLog {

// The mask works only for a table whose size is a power of two and not zero.
std::size_t Names::slotOf(EntityId name) const noexcept {
  // Each end counts in steps of four; a multiplier spreads the rest over the table.
  U64 const mixed = (name.value >> 1) * 0x9e3779b97f4a7c15ULL;
  return static_cast<std::size_t>(mixed >> 32) & (slots_.size() - 1);
}

Names::Entry const* Names::find(EntityId name) const noexcept {
  // An empty table may have no slots to mask with, and none marks an empty slot, so neither may
  // reach the probe.
  if (used_ == 0 || name == EntityId::none()) {
    return nullptr;
  }
  for (std::size_t slot = slotOf(name);; slot = (slot + 1) & (slots_.size() - 1)) {
    Entry const& entry = slots_[slot];
    if (entry.name == name) {
      return &entry;
    }
    if (entry.name == EntityId::none()) {
      return nullptr;
    }
  }
}

Names::Entry* Names::find(EntityId name) noexcept {
  return const_cast<Entry*>(static_cast<Names const*>(this)->find(name));
}

Names::State Names::state(EntityId name) const noexcept {
  Entry const* const entry = find(name);
  return entry ? entry->state : State::none;
}

EntityId Names::filedAs(EntityId name) const noexcept {
  Entry const* const entry = find(name);
  return entry && entry->state == State::other ? entry->filed : EntityId::none();
}

void Names::grow(std::size_t slots) {
  std::vector<Entry> old = std::exchange(slots_, std::vector<Entry>(slots));
  // Counted from zero again, since `add` counts each entry that it refiles.
  used_ = 0;
  for (Entry const& entry : old) {
    if (entry.name != EntityId::none()) {
      add(entry.name) = entry;
    }
  }
}

void Names::reserve(std::size_t entries, std::size_t modelSize) {
  // A model of 300 adapters asks for 600 places, which `std::bit_ceil` makes 1024.
  std::size_t const window = std::max(minWindow, 2 * modelSize);
  if (departures_.size() < window) {
    // The ring grows in place: its oldest entries move to the front.
    std::vector<EntityId> ring(std::bit_ceil(window));
    for (std::size_t index = 0; index < departureCount_; ++index) {
      ring[index] = departures_[(oldest_ + index) % departures_.size()];
    }
    departures_ = std::move(ring);
    oldest_ = 0;
  }
  // Doubling keeps the table at most half full: 7 entries and 2 more need 18, hence 32 slots.
  std::size_t const needed = std::bit_ceil(std::max<std::size_t>(16, 2 * (used_ + entries)));
  if (slots_.size() < needed) {
    grow(needed);
  }
}

Names::Entry& Names::add(EntityId name) noexcept {
  std::size_t slot = slotOf(name);
  while (slots_[slot].name != EntityId::none() && slots_[slot].name != name) {
    slot = (slot + 1) & (slots_.size() - 1);
  }
  Entry& entry = slots_[slot];
  used_ += entry.name == EntityId::none() ? 1 : 0;
  entry.name = name;
  return entry;
}

void Names::erase(Entry& entry) noexcept {
  // Backward shift: each entry after it that would no longer be found moves into the gap.
  std::size_t const mask = slots_.size() - 1;
  std::size_t gap = static_cast<std::size_t>(&entry - slots_.data());
  for (std::size_t next = (gap + 1) & mask; slots_[next].name != EntityId::none();
       next = (next + 1) & mask) {
    std::size_t const home = slotOf(slots_[next].name);
    // With the gap at 5 and an entry at 6, home 6 gives 0 < 1 and it stays, while home 5 gives 1 <
    // 1 and it moves. Masking keeps the distances right across the table's end.
    bool const staysReachable = ((next - home) & mask) < ((next - gap) & mask);
    if (!staysReachable) {
      slots_[gap] = slots_[next];
      gap = next;
    }
  }
  slots_[gap] = {};
  --used_;
}

void Names::otherIs(EntityId name, EntityId filed) {
  // Room comes first, as growing would move the entry that `add` returns.
  reserve(1, 0);
  Entry& entry = add(name);
  entry.state = State::other;
  entry.filed = filed;
}

bool Names::hasRoom() const noexcept { return 2 * (used_ + 1) <= slots_.size(); }

void Names::depart(EntityId name) noexcept {
  if (Entry const* const entry = find(name); entry && entry->state == State::departed) {
    return;  // it keeps its place in the window
  }
  if (departures_.empty() || !hasRoom()) {
    return;  // `reserve` was not asked; see Demuxer::departedIs
  }
  if (departureCount_ == departures_.size()) {
    forgetOldestDeparture();
  }
  // Looked up only now, because forgetting the oldest departure may shift entries.
  Entry& entry = add(name);
  entry.state = State::departed;
  entry.filed = {};
  departures_[(oldest_ + departureCount_++) % departures_.size()] = name;
}

void Names::forgetOldestDeparture() noexcept {
  EntityId const oldest = departures_[oldest_];
  oldest_ = (oldest_ + 1) % departures_.size();
  --departureCount_;
  // It may have been released since; identifiers are not used twice, so no other holds it.
  if (Entry* const entry = find(oldest); entry && entry->state == State::departed) {
    erase(*entry);
  }
}

void Names::release(EntityId name) noexcept {
  // The ring keeps a departed name that is released; `forgetOldestDeparture` passes over it later.
  if (Entry* const entry = find(name)) {
    erase(*entry);
  }
}

void Names::clear() noexcept {
  // Leaves no slots and no ring, so `depart` does nothing until room is reserved again.
  slots_ = {};
  used_ = 0;
  departures_ = {};
  oldest_ = departureCount_ = 0;
}

}  // namespace Kiv::NboAttrLog
