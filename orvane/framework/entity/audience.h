#pragma once

#include <exception>

#include "orvane/framework/entity/notifiee.h"

namespace Kiv {

using ReactorList = ListRaw<PtrInterface::NotifieeConst>;

/// Everybody who watches one notifier: its reactor list, and the reactors that hold it weakly,
/// listed or not. It owns none of them.
class Audience {
  using Snapshot = SnapshotIterator<ReactorList>;

 public:
  using Reactor = PtrInterface::NotifieeConst;
  using Callback = void (*)(Reactor& reactor, void const* argument);
  /// Does the work of the notifier's own that telling needs, on the callback's argument. Raises if
  /// it cannot.
  using Prepare = void (*)(void const* argument);

  Audience() = default;
  ~Audience() { dismiss(); }

  ReactorList const& reactors() const noexcept { return reactors_; }

  /// The change dispatch: calls `callback` on every reactor that is listed now and still has an
  /// owner when its turn comes, in list order. One that leaves meanwhile, unregistered or detached,
  /// is still told, since the dispatch holds it; one that nobody owns any more is passed over, by
  /// every dispatch in progress.
  ///
  /// A callback may do anything, to the notifier and to any reactor; a nested change is dispatched
  /// at once. What it raises goes to its reactor's `onNotificationException(id)` and no further.
  /// What that raises in turn leaves `tell`, and the reactors after it are not told; but a relay
  /// stands for its owner's whole audience, so what it raises leaves only once the others have
  /// been told. Where nobody can hear it (`Unheard`), it is dropped, and the dispatch goes on.
  ///
  /// The one thing that can fail is the snapshot of the list, which takes memory only for more
  /// reactors than it holds in place. Then nobody is told and the exception leaves; unless nobody
  /// can hear it, and the attribute-log adapters learn of it through `onNotificationException(id)`,
  /// lest their peers stay wrong for good. A change is told to every reactor or is not made, so a
  /// mutator takes `makeRoom()` before it changes anything.
  void tell(PtrInterface const& notifier, AttributeId id, Callback callback,
            void const* argument = nullptr) const {
    if (!reactors_.empty()) {
      dispatch(notifier, id, callback, argument);
    }
  }

  /// The memory that the next dispatch on this thread needs, taken ahead of it. It is let go if
  /// that dispatch does not come, as when the change fails or turns out to be none.
  class [[nodiscard]] Room {
   public:
    Room(Room const&) = delete;
    Room& operator=(Room const&) = delete;
    ~Room() {
      if (isMade_) {
        letGo();
      }
    }

   private:
    friend Audience;
    explicit Room(bool isMade) noexcept : isMade_(isMade) {}
    static void letGo() noexcept;

    bool isMade_;
  };

  /// Whether a dispatch needs memory: there are more reactors than a snapshot holds in place.
  bool needsRoom() const noexcept { return reactors_.size() > Snapshot::inlineCapacity; }
  /// Takes that memory, or raises `std::bad_alloc`. Nothing that dispatches may run between this
  /// and the dispatch that it is for.
  Room makeRoom() const {
    if (needsRoom()) [[unlikely]] {
      makeRoomForMany();
      return Room(true);
    }
    return Room(false);
  }

  /// Tells of a change that the notifier hands on from another, which has made it. Runs
  /// `prepare(argument)` first, unless that is null. If that fails, or there is no memory for the
  /// snapshot, each listed reactor hears of the failure through `onNotificationException(id)`
  /// instead, so that none misses the change without knowing. Otherwise as `tell`.
  void passOn(PtrInterface const& notifier, AttributeId id, Callback callback, void const* argument,
              Prepare prepare) const {
    if (!reactors_.empty()) {
      passOnNow(notifier, id, callback, argument, prepare);
    }
  }

  /// Where nobody can hear that a change of `id` could not be told, as when an entity dies or
  /// has its last release, the attribute-log adapters learn of it through
  /// `onNotificationException(id)`, lest their peers stay wrong for good. Call it while the
  /// exception that says why is being handled.
  void tellLogsIfUnheard(PtrInterface const& notifier, AttributeId id) const;

  /// Empties the list and detaches every weak holder, without a callback.
  void dismiss() noexcept;

 private:
  friend Reactor;

  void dispatch(PtrInterface const& notifier, AttributeId id, Callback callback,
                void const* argument) const;
  void makeRoomForMany() const;
  void passOnNow(PtrInterface const& notifier, AttributeId id, Callback callback,
                 void const* argument, Prepare prepare) const;
  Snapshot snapshot(PtrInterface const& notifier, AttributeId id) const;
  /// Calls `callback` on each reactor of `reactors` in turn. If `relaysWait`, what a relay's
  /// failure handler raises leaves as a `RelayFailure`, with the relay current.
  static void run(Snapshot& reactors, PtrInterface const& notifier, AttributeId id,
                  Callback callback, void const* argument, bool relaysWait);
  /// Goes on past the current reactor, a relay whose failure handler raised `raised`, and raises
  /// that once the others have been told.
  [[noreturn, gnu::cold]] static void tellTheRestThenRaise(Snapshot& reactors,
                                                           PtrInterface const& notifier,
                                                           AttributeId id, Callback callback,
                                                           void const* argument,
                                                           std::exception_ptr const& raised);
  /// Calls `reactor.onNotificationException(id)`. What that raises leaves, unless nobody can
  /// hear it.
  static void tellFailure(PtrInterface const& notifier, Reactor& reactor, AttributeId id);
  /// The same for each listed reactor that `concerns` and that still has an owner as its turn
  /// comes, over a snapshot that needs no memory.
  void tellEachFailure(PtrInterface const& notifier, AttributeId id,
                       bool (*concerns)(Reactor const& reactor)) const;

  ReactorList reactors_;
  Reactor* weakHolders_ = nullptr;
};

}  // namespace Kiv
