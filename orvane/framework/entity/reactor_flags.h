#pragma once

#include "orvane/framework/core/basics.h"

namespace Kiv {

/// A reactor's flag word. Nearly all of it steers attribute-log adapters.
class ReactorFlags {
 public:
  enum Flag : U32 {
    readOnly = 0x4,                ///< this end may not write
    readOnlyProxy = 0x8,           ///< the peer may not write
    applyingReceived = 0x10,       ///< the next change comes from the peer: do not send it back
    unconfirmed = 0x20,            ///< hold every change back, as `muted` does
    holdsWeakly = 0x40,            ///< the adapter does not keep its entity alive
    muted = 0x100,                 ///< send nothing
    ownerOnly = 0x400,             ///< never handed down to a member's adapter
    changingSyncMode = 0x2000,     ///< a received synchronisation mode is being set
    wasRegistered = 0x80000,       ///< register again when notifications come back on
    noFlowOut = 0x100000,          ///< set exactly while the adapter has no flow-out
    resending = 0x200000,          ///< answering a request to re-send: nothing has changed here
    inFlowOutStep = 0x400000,      ///< a scheduled flow-out step is running
    unannounced = 0x1000000,       ///< on the log, but the peer has not been told of the entity
    announcedOnce = 0x2000000,     ///< a member with this adapter is not announced again
    enabled = 0x4000000,           ///< needed to send anything
    defersEverything = 0x8000000,  ///< leave every change to a flow-out
  };

  constexpr ReactorFlags(U32 word = 0) noexcept : word_(word) {}

  constexpr U32 word() const noexcept { return word_; }
  /// Whether any of `flags` is set.
  constexpr bool has(U32 flags) const noexcept { return (word_ & flags) != 0; }
  constexpr void flagIs(U32 flags, bool on) noexcept {
    word_ = on ? word_ | flags : word_ & ~flags;
  }

  constexpr ReactorFlags operator&(ReactorFlags mask) const noexcept { return word_ & mask.word_; }
  constexpr bool operator==(ReactorFlags const&) const = default;

  /// The flags that a reactor's creator chooses. The others are the runtime's own state.
  static constexpr ReactorFlags notificationBitMask() noexcept { return 0xfa8fffff; }

  /// Takes the notification flags from `flags` and keeps the others.
  constexpr void notificationFlagsIs(ReactorFlags flags) noexcept {
    U32 const mask = notificationBitMask().word_;
    word_ = (word_ & ~mask) | (flags.word_ & mask);
  }

 private:
  U32 word_;
};

/// Sets a flag for a scope and clears it on every way out, whatever it was before.
class ScopedFlag {
 public:
  ScopedFlag(ReactorFlags& flags, ReactorFlags::Flag flag) noexcept : flags_(flags), flag_(flag) {
    flags.flagIs(flag, true);
  }
  ScopedFlag(ScopedFlag const&) = delete;
  ScopedFlag& operator=(ScopedFlag const&) = delete;
  ~ScopedFlag() { flags_.flagIs(flag_, false); }

 private:
  ReactorFlags& flags_;
  ReactorFlags::Flag flag_;
};

}  // namespace Kiv
