#pragma once

#include <vector>

#include "orvane/framework/entity/entity.h"

namespace Kiv::NboAttrLog {

/// The identifiers by which the peer may know one member: the one that it is filed under, and a
/// second one if both ends announced it at once. Either may be none.
struct MemberNames {
  EntityId filed;
  EntityId other;

  bool operator==(MemberNames const&) const = default;
};

/// What the identifiers of one log stand for, beyond the adapter that each one is filed under.
///
/// Identifiers are never acknowledged, so after a member has gone here the peer may still speak of
/// it, and one member may have two names. Each identifier is in one state at a time, and one
/// operation moves it:
///
/// - *other*: a second name of a filed member, `filed` being its first. Set by `otherIs`, ended by
///   `release`.
/// - *departed*: one, of either end's range, that named a member whose removal this end has sent:
///   a naming under it crossed that removal. Set by `depart`, ended by `release` or by the window
///   below.
///
/// Every other identifier needs no record. One that names nothing here and has not departed, of
/// whichever end's range, is one under which the peer may still hold a member that this end has
/// not told it to remove, as where the peer's transmission held the removal back: a naming under
/// it makes the member here, unless what this end has put at the key since waits to be sent,
/// which the naming crossed. The demultiplexer owns the record, and it ends with the connection.
///
/// A departed name is kept for as long as the peer may still send under it, and that cannot be
/// known without an acknowledgement. So the record keeps the last ones, at least `minWindow` and
/// at least twice as many as the most adapters that the log has held at once: beyond that, a
/// naming of a member that this end removed long ago makes it anew here. Memory follows the model.
///
/// Every operation costs O(1) on average. `depart` takes no memory of its own once `reserve` has
/// made room for it, so a removal can take what it needs before it is made.
class Names {
 public:
  enum class State : U8 { none, other, departed };
  static constexpr std::size_t minWindow = 256;

  State state(EntityId name) const noexcept;
  /// The identifier under which the member that `name` names as its other name is filed; none if
  /// it is no other name.
  EntityId filedAs(EntityId name) const noexcept;
  std::size_t size() const noexcept { return used_; }
  /// Calls `visit(name, state, filed)` for each entry.
  template <class Visit>
  void forEach(Visit const& visit) const {
    for (Entry const& entry : slots_) {
      if (entry.name != EntityId::none()) {
        visit(entry.name, entry.state, entry.filed);
      }
    }
  }

  /// Makes room for `entries` more entries and, for departures, for a window that follows
  /// `modelSize`, the adapters on the log. Raises `std::bad_alloc`, having changed nothing.
  void reserve(std::size_t entries, std::size_t modelSize);

  /// `name` names the member filed under `filed` as well. It may take memory.
  void otherIs(EntityId name, EntityId filed);
  /// It needs the room that `reserve` made. A name that has departed already keeps its place in
  /// the window.
  void depart(EntityId name) noexcept;
  /// `name` is in no state any more.
  void release(EntityId name) noexcept;
  void clear() noexcept;

 private:
  struct Entry {
    EntityId name;  // none in an empty slot
    State state = State::none;
    EntityId filed;
  };

  bool hasRoom() const noexcept;
  std::size_t slotOf(EntityId name) const noexcept;
  Entry* find(EntityId name) noexcept;
  Entry const* find(EntityId name) const noexcept;
  void grow(std::size_t slots);
  Entry& add(EntityId name) noexcept;
  void erase(Entry& entry) noexcept;
  void forgetOldestDeparture() noexcept;

  // Open addressing with linear probing, at most half full, so that a probe ends soon.
  std::vector<Entry> slots_;
  std::size_t used_ = 0;
  // The departed names, oldest first, in a ring.
  std::vector<EntityId> departures_;
  std::size_t oldest_ = 0;
  std::size_t departureCount_ = 0;
};

}  // namespace Kiv::NboAttrLog
