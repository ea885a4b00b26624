#pragma once

#include <iterator>

#include "orvane/framework/core/ptr.h"
#include "orvane/framework/core/ptr_interface.h"

namespace Kiv {

/// A first-in first-out queue of counted references, any of which may be null. A copy has entries
/// of its own and shares the targets.
///
/// Each entry gets a sequence key that ascends from head to tail, so an iterator finds its place
/// again after the queue has changed. The queue must outlive its iterators.
template <class T>
class LinkQueue {
  struct Entry final : PtrInterface {
    Entry(Ptr<T> target, U32 key) : fwkQkey(key), value(std::move(target)) {}

    U32 fwkQkey;
    Ptr<T> value;
    Ptr<Entry> next;
  };

 public:
  class IteratorConst {
   public:
    explicit IteratorConst(LinkQueue const* queue) noexcept
        : queue_(queue),
          current_(queue ? queue->head_ : nullptr),
          seen_(queue ? queue->modificationCount_ : 0) {}

    explicit operator bool() const noexcept { return static_cast<bool>(current_); }
    bool operator==(std::default_sentinel_t) const noexcept { return !current_; }
    Ptr<T> const& operator*() const noexcept { return current_->value; }
    T* ptr() const noexcept { return current_->value.ptr(); }
    bool hasBookmark() const noexcept { return current_ && current_->fwkQkey != 0; }

    void advance() noexcept {
      if (current_) {
        bool const changed = seen_ != queue_->modificationCount_;
        seen_ = queue_->modificationCount_;
        current_ = changed ? queue_->after(current_->fwkQkey) : current_->next.ptr();
      }
    }
    IteratorConst& operator++() noexcept {
      advance();
      return *this;
    }

   private:
    LinkQueue const* queue_;
    Ptr<Entry> current_;
    U32 seen_;
  };
  using Iterator = IteratorConst;

  LinkQueue() = default;
  LinkQueue(LinkQueue const& other) : LinkQueue() {
    appendAll(other);
    modificationCount_ = 0;
  }
  /// If memory runs out, the queue keeps what was copied until then.
  LinkQueue& operator=(LinkQueue const& other) {
    if (this != &other) {
      U32 const before = modificationCount_;
      deleteAll();
      appendAll(other);
      modificationCount_ = before + 1;
    }
    return *this;
  }
  ~LinkQueue() { deleteAll(); }

  U32 size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  U32 modificationCount() const noexcept { return modificationCount_; }
  IteratorConst begin() const noexcept { return IteratorConst(this); }
  std::default_sentinel_t end() const noexcept { return {}; }

  void enq(Ptr<T> value) {
    Ptr<Entry>& link = tail_ ? tail_->next : head_;
    link = make<Entry>(std::move(value), nextKey_++);
    tail_ = link.ptr();
    ++size_;
    ++modificationCount_;
  }

  /// Removes the first entry that refers to `value`, if there is one.
  void remove(T const* value) noexcept {
    Entry* previous = nullptr;
    for (Ptr<Entry>* link = &head_; *link; previous = link->ptr(), link = &previous->next) {
      if ((*link)->value == value) {
        Ptr<Entry> const removed = std::exchange(*link, std::move((*link)->next));
        tail_ = removed == tail_ ? previous : tail_;
        --size_;
        ++modificationCount_;
        return;
      }
    }
  }

  /// Entry by entry, so that a long queue does not die by recursion.
  void deleteAll() noexcept {
    Ptr<Entry> rest = std::move(head_);
    tail_ = nullptr;
    size_ = 0;
    ++modificationCount_;
    while (rest) {
      rest = std::move(rest->next);
    }
  }

 private:
  void appendAll(LinkQueue const& other) {
    for (Ptr<T> const& value : other) {
      enq(value);
    }
  }

  /// The first entry behind `key`. The signed difference stays right when the keys wrap.
  Entry* after(U32 key) const noexcept {
    Entry* entry = head_.ptr();
    while (entry && static_cast<S32>(entry->fwkQkey - key) <= 0) {
      entry = entry->next.ptr();
    }
    return entry;
  }

  U32 modificationCount_ = 0;
  U32 size_ = 0;
  U32 nextKey_ = 0;
  Ptr<Entry> head_;
  Entry* tail_ = nullptr;
};

}  // namespace Kiv
