#include "orvane/framework/entity/audience.h"

#include <memory>
#include <new>

#include "orvane/framework/core/exception.h"

namespace Kiv {

void Audience::tellFailure(PtrInterface const& notifier, Reactor& reactor, AttributeId id) {
  if (!Unheard::covers(&notifier)) {
    reactor.onNotificationException(id);
    return;
  }
  try {
    Expect const guard(Exception::anyId);  // a change that the handler makes has it as its caller
    reactor.onNotificationException(id);
  } catch (...) {
    // Nobody can be told that the reactor failed to take its own failure.
  }
}

void Audience::tellAdaptersOfFailure(PtrInterface const& notifier, AttributeId id) const {
  // The live list stands in for the snapshot. The walk holds the reactor that it is at, and the
  // one that it goes to next.
  for (Ptr<Reactor> next = reactors_.head(); next;) {
    Ptr<Reactor> const reactor = std::exchange(next, ReactorList::next(next.ptr()));
    Reactor const* const owner = reactor->kivRawReactor();
    if (owner && owner->isStreamAdapter() && !Snapshot::isDropped(reactor.ptr(), 1)) {
      tellFailure(notifier, *reactor, id);
    }
  }
}

namespace {

/// The memory that a mutator has taken for the snapshot of a long reactor list, before it changed
/// anything. The dispatch that follows, on the same thread, takes it over.
struct TakenAhead {
  std::unique_ptr<Audience::Reactor*[]> reactors;
  U32 size = 0;
};

[[gnu::tls_model("initial-exec")]] thread_local TakenAhead room;

}  // namespace

void Audience::makeRoomForMany() const {
  room.reactors = std::make_unique_for_overwrite<Reactor*[]>(reactors_.size());
  room.size = reactors_.size();
}

void Audience::Room::letGo() noexcept {
  room.reactors = nullptr;
  room.size = 0;
}

inline Audience::Snapshot Audience::snapshot(PtrInterface const& notifier, AttributeId id) const {
  try {
    return Snapshot(&reactors_, [this] {
      bool const fits = room.size >= reactors_.size();
      room.size = fits ? 0 : room.size;
      return fits ? std::move(room.reactors) : nullptr;
    });
  } catch (std::bad_alloc const&) {
    // Nobody will hear of the change. Its caller learns why, unless there is none: then the
    // attribute logs must learn of it, or their replicas would be wrong for good.
    if (Unheard::covers(&notifier)) {
      tellAdaptersOfFailure(notifier, id);
    }
    throw;
  }
}

void Audience::dispatch(PtrInterface const& notifier, AttributeId id, Callback callback,
                        void const* argument) const {
  Ptr<PtrInterface const> const keepAlive = &notifier;
  Snapshot reactors = snapshot(notifier, id);
  reactors.forEach([&](Reactor& reactor) {
    try {
      Expect const guard(Exception::anyId);
      callback(reactor, argument);
    } catch (...) {
      tellFailure(notifier, reactor, id);
    }
  });
}

void Audience::dismiss() noexcept {
  for (Reactor* reactor = reactors_.head(); reactor; reactor = ReactorList::next(reactor)) {
    reactor->listed_ = false;
  }
  reactors_.deleteAll();
  while (weakHolders_) {
    Ptr<Reactor> const holder = weakHolders_;
    weakHolders_ = std::exchange(holder->nextWeakHolder_, nullptr);
    holder->notifier_ = nullptr;
    holder->onNotifierGone();
  }
}

}  // namespace Kiv
