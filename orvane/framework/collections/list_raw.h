#pragma once

#include <algorithm>
#include <array>
#include <concepts>
#include <memory>
#include <utility>

#include "orvane/framework/core/basics.h"
#include "orvane/framework/core/ptr.h"

namespace Kiv {

/// A singly linked list that does not own its members, which carry the link as `T* fwkLrNext`.
/// A member must leave the list before it dies. No operation allocates or raises.
///
/// A snapshot of the list also needs `U32 fwkLrHolds` in each member, which only it touches.
template <class T>
class ListRaw {
 public:
  using Member = T;

  /// A plain walk that keeps its current member alive. If that member leaves, the walk ends.
  class LrIterator {
   public:
    explicit LrIterator(ListRaw const* list) noexcept : current_(list->head()) {}
    T* ptr() const noexcept { return current_.ptr(); }
    LrIterator& operator++() noexcept {
      current_ = next(current_.ptr());
      return *this;
    }

   private:
    Ptr<T> current_;
  };

  ListRaw() = default;
  ListRaw(ListRaw const&) = delete;
  ListRaw& operator=(ListRaw const&) = delete;
  ~ListRaw() { deleteAll(); }

  U32 size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  U32 modificationCount() const noexcept { return modificationCount_; }
  T* head() const noexcept { return head_; }
  T* tail() const noexcept { return tail_; }
  static T* next(T const* member) noexcept { return member->fwkLrNext; }

  void pushFront(T* member) noexcept { linkAfter(nullptr, member); }
  void pushBack(T* member) noexcept { linkAfter(tail_, member); }

  /// Does nothing if `member` is not in the list.
  void remove(T const* member) noexcept {
    T* previous = nullptr;
    for (T* m = head_; m; previous = std::exchange(m, next(m))) {
      if (m == member) {
        linkFrom(previous) = std::exchange(m->fwkLrNext, nullptr);
        tail_ = tail_ == m ? previous : tail_;
        --size_;
        ++modificationCount_;
        return;
      }
    }
  }

  void deleteAll() noexcept {
    while (head_) {
      head_ = std::exchange(head_->fwkLrNext, nullptr);
    }
    tail_ = nullptr;
    size_ = 0;
    ++modificationCount_;
  }

 private:
  T*& linkFrom(T* previous) noexcept { return previous ? previous->fwkLrNext : head_; }

  void linkAfter(T* previous, T* member) noexcept {
    member->fwkLrNext = std::exchange(linkFrom(previous), member);
    tail_ = tail_ == previous ? member : tail_;
    ++size_;
    ++modificationCount_;
  }

  U32 modificationCount_ = 0;
  U32 size_ = 0;
  T* head_ = nullptr;
  T* tail_ = nullptr;
};

/// Walks the members that a list had when the walk began, holding a reference to each until its
/// turn is over. A member that nobody holds any more but snapshots, this one or those of walks in
/// progress around it, is passed over as its turn comes: the first as much as the others.
///
/// A member counts in `fwkLrHolds` the references that snapshots hold on it, so that a walk nested
/// in another, which holds it too, can tell that it has no owner left.
template <class List>
class SnapshotIterator {
  using T = typename List::Member;

 public:
  /// A list of up to this many members is copied without touching the heap.
  static constexpr U32 inlineCapacity = 8;

  /// A longer list is copied to the heap: into what `room()` gives, unless that is null, which has
  /// room for it. Else the snapshot allocates, and raises `std::bad_alloc`, having taken nothing,
  /// without memory for that.
  template <std::invocable Room>
  SnapshotIterator(List const* list, Room const& room) {
    if (list->size() > inlineCapacity) [[unlikely]] {
      spilled_ = room();
      spilled_ =
          spilled_ ? std::move(spilled_) : std::make_unique_for_overwrite<T*[]>(list->size());
    }
    T** end = current_ = spilled_ ? spilled_.get() : inline_.data();
    for (T* member = list->head(); member; member = List::next(member)) {
      hold(member);
      *end++ = member;
    }
    end_ = end;
  }
  explicit SnapshotIterator(List const* list)
      : SnapshotIterator(list, [] { return std::unique_ptr<T*[]>(); }) {}
  /// A part of a snapshot, which never touches the heap: the members from `first` on, as many as
  /// it holds in place. A walk that may not fail takes the parts of a long list one after another,
  /// each in a frame of its own, before it visits any of them; `rest()` says where the next begins.
  struct Part {};
  SnapshotIterator(T* first, Part /*part*/) noexcept {
    T** end = current_ = inline_.data();
    for (T* member = first; member && end != inline_.data() + inlineCapacity;
         member = List::next(member)) {
      hold(member);
      *end++ = member;
    }
    end_ = end;
  }
  SnapshotIterator(SnapshotIterator const&) = delete;
  SnapshotIterator& operator=(SnapshotIterator const&) = delete;
  ~SnapshotIterator() { std::for_each(current_, end_, letGo); }

  /// Calls `visit(member)` on each member that still has an owner as its turn comes, and lets it go
  /// once `visit` returns. If `visit` raises, the walk ends there.
  template <class Visit>
  void forEach(Visit&& visit) {
    T** const end = end_;  // for all that the compiler knows, `visit` could change the snapshot
    for (T** at = current_; at != end; current_ = ++at) {
      if (!isDropped(*at)) {
        visit(**at);
      }
      letGo(*at);
    }
  }

  /// Lets the current member go, as if its visit had returned; for a walk that `visit` has left.
  void letGoOfCurrent() noexcept {
    if (current_ != end_) {
      letGo(*current_++);
    }
  }

  /// The member of the list that follows those taken, or null. Only until the walk begins, since
  /// a visit may change the list.
  T* rest() const noexcept { return current_ != end_ ? List::next(end_[-1]) : nullptr; }

  /// Whether nobody holds `member` but walks.
  static bool isDropped(T const* member) noexcept {
    return member->references() == member->fwkLrHolds;
  }

 private:
  static void hold(T* member) noexcept {
    member->referencesInc();
    ++member->fwkLrHolds;
  }
  static void letGo(T* member) noexcept {
    --member->fwkLrHolds;
    member->referencesDec();
  }

  std::array<T*, inlineCapacity> inline_;  // deliberately not zeroed: this is on every change
  std::unique_ptr<T*[]> spilled_;
  T** current_;
  T** end_;
};

}  // namespace Kiv
