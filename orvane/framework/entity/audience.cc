#include "orvane/framework/entity/audience.h"

#include <memory>
#include <new>

#include "orvane/framework/core/exception.h"

namespace Kiv {

namespace {

bool isAttributeLog(Audience::Reactor const& reactor) {
  Audience::Reactor const* const owner = reactor.kivRawReactor();
  return owner && owner->isStreamAdapter();
}

bool concernsAnyone(Audience::Reactor const& /*reactor*/) { return true; }

}  // namespace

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

namespace {

/// One part of a snapshot that lies on the stack, in the frame of the call that took it.
struct Part {
  Part(Audience::Reactor* first, Part const* before) noexcept
      : reactors(first, SnapshotIterator<ReactorList>::Part{}), previous(before) {}

  mutable SnapshotIterator<ReactorList> reactors;
  Part const* previous;
};

/// Calls `visit` on each member of the parts up to `last`, in list order, as a dispatch does.
template <class Visit>
void visitUpTo(Part const& last, Visit const& visit) {
  if (last.previous) {
    visitUpTo(*last.previous, visit);
  }
  last.reactors.forEach(visit);
}

/// Takes the parts of a snapshot from `first` on, one in each frame, then visits them all.
template <class Visit>
void walkInParts(Audience::Reactor* first, Part const* previous, Visit const& visit) {
  Part const part(first, previous);
  if (Audience::Reactor* const rest = part.reactors.rest()) {
    walkInParts(rest, &part, visit);
  } else {
    visitUpTo(part, visit);
  }
}

}  // namespace

void Audience::tellEachFailure(PtrInterface const& notifier, AttributeId id,
                               bool (*concerns)(Reactor const& reactor)) const {
  // The snapshot of a dispatch, with its holds, but on the stack: there may be no memory for it.
  walkInParts(reactors_.head(), nullptr, [&](Reactor& reactor) {
    if (concerns(reactor)) {
      tellFailure(notifier, reactor, id);
    }
  });
}

void Audience::tellLogsIfUnheard(PtrInterface const& notifier, AttributeId id) const {
  if (Unheard::covers(&notifier)) {
    tellEachFailure(notifier, id, isAttributeLog);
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
    // Nobody will hear of the change. Its caller learns why, unless there is none.
    tellLogsIfUnheard(notifier, id);
    throw;
  }
}

namespace {

/// What a relay's failure handler raised, on its way out of the walk to the dispatch.
struct RelayFailure {
  std::exception_ptr raised;
};

}  // namespace

[[gnu::always_inline]] inline void Audience::run(Snapshot& reactors, PtrInterface const& notifier,
                                                 AttributeId id, Callback callback,
                                                 void const* argument, bool relaysWait) {
  reactors.forEach([&](Reactor& reactor) {
    try {
      Expect const guard(Exception::anyId);
      callback(reactor, argument);
    } catch (...) {
      if (!relaysWait || reactor.kivRawReactor() == &reactor) {
        tellFailure(notifier, reactor, id);
        return;
      }
      try {
        tellFailure(notifier, reactor, id);
      } catch (...) {
        throw RelayFailure{std::current_exception()};
      }
    }
  });
}

void Audience::tellTheRestThenRaise(Snapshot& reactors, PtrInterface const& notifier,
                                    AttributeId id, Callback callback, void const* argument,
                                    std::exception_ptr const& raised) {
  for (bool isOver = false; !isOver;) {
    reactors.letGoOfCurrent();  // the relay whose handler raised
    try {
      run(reactors, notifier, id, callback, argument, true);
      isOver = true;
    } catch (RelayFailure const&) {
      // The caller gets the first.
    }
  }
  std::rethrow_exception(raised);
}

void Audience::dispatch(PtrInterface const& notifier, AttributeId id, Callback callback,
                        void const* argument) const {
  Ptr<PtrInterface const> const keepAlive = &notifier;
  Snapshot reactors = snapshot(notifier, id);
  try {
    run(reactors, notifier, id, callback, argument, true);
  } catch (RelayFailure const& failure) {
    tellTheRestThenRaise(reactors, notifier, id, callback, argument, failure.raised);
  }
}

void Audience::passOnNow(PtrInterface const& notifier, AttributeId id, Callback callback,
                         void const* argument, Prepare prepare) const {
  Ptr<PtrInterface const> const keepAlive = &notifier;
  bool isTelling = false;
  try {
    if (prepare) {
      prepare(argument);
    }
    Snapshot reactors(&reactors_);
    isTelling = true;
    run(reactors, notifier, id, callback, argument, false);
  } catch (...) {
    if (isTelling) {
      throw;
    }
    tellEachFailure(notifier, id, concernsAnyone);
  }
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
