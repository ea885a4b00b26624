#include "orvane/framework/entity/audience.h"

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

inline SnapshotIterator<ReactorList> Audience::snapshot(PtrInterface const& notifier,
                                                        AttributeId id) const {
  try {
    return SnapshotIterator<ReactorList>(&reactors_);
  } catch (std::bad_alloc const&) {
    // Nobody will hear of this change. The caller learns that from the exception; the attribute
    // logs must learn it too, or their replicas would be wrong for good.
    for (Ptr<Reactor> next = reactors_.head(); next;) {
      Ptr<Reactor> const reactor = std::exchange(next, ReactorList::next(next.ptr()));
      if (Reactor const* const owner = reactor->kivRawReactor();
          owner && owner->isStreamAdapter()) {
        tellFailure(notifier, *reactor, id);
      }
    }
    throw;
  }
}

void Audience::dispatch(PtrInterface const& notifier, AttributeId id, Callback callback,
                        void const* argument) const {
  Ptr<PtrInterface const> const keepAlive = &notifier;
  for (auto reactors = snapshot(notifier, id); Reactor* const reactor = reactors.ptr();
       ++reactors) {
    try {
      Expect const guard(Exception::anyId);
      callback(*reactor, argument);
    } catch (...) {
      tellFailure(notifier, *reactor, id);
    }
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
