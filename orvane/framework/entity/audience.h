#pragma once

#include "orvane/framework/entity/notifiee.h"

namespace Kiv {

using ReactorList = ListRaw<PtrInterface::NotifieeConst>;

/// Everybody who watches one notifier: its reactor list, and the reactors that hold it weakly,
/// listed or not. It owns none of them.
class Audience {
 public:
  using Reactor = PtrInterface::NotifieeConst;
  using Callback = void (*)(Reactor& reactor, void const* argument);

  Audience() = default;
  ~Audience() { dismiss(); }

  ReactorList const& reactors() const noexcept { return reactors_; }

  /// The change dispatch: calls `callback` on every reactor that is listed now and still has an
  /// owner when its turn comes, in list order.
  ///
  /// A callback may do anything, to the notifier and to any reactor; a nested change is dispatched
  /// at once. What it raises goes to its reactor's `onNotificationException(id)` and no further.
  /// What that raises in turn leaves `tell`, unless nobody can hear it (`Unheard`): then it is
  /// dropped, and the dispatch goes on.
  void tell(PtrInterface const& notifier, AttributeId id, Callback callback,
            void const* argument = nullptr) const {
    if (!reactors_.empty()) {
      dispatch(notifier, id, callback, argument);
    }
  }

  /// Empties the list and detaches every weak holder, without a callback.
  void dismiss() noexcept;

 private:
  friend Reactor;

  void dispatch(PtrInterface const& notifier, AttributeId id, Callback callback,
                void const* argument) const;
  SnapshotIterator<ReactorList> snapshot(PtrInterface const& notifier, AttributeId id) const;
  /// Calls `reactor.onNotificationException(id)`. What that raises leaves, unless nobody can
  /// hear it.
  static void tellFailure(PtrInterface const& notifier, Reactor& reactor, AttributeId id);

  ReactorList reactors_;
  Reactor* weakHolders_ = nullptr;
};

}  // namespace Kiv
