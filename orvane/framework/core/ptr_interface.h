#pragma once

#include <atomic>
#include <cstddef>

#include "orvane/framework/core/basics.h"

namespace Kiv {

class Audience;
class KivType;

/// The storage and the reference word of every counted object.
///
///     bit 31        marked for deletion
///     bit 29        notification active
///     bits 0 to 28  the count; bits 24 to 28 all set mean "nondestructing"
///
/// An object is born with a count of one, which belongs to its creator. `Kiv::make` hands that
/// count to a `Ptr`.
class VFPtrInterface {
 public:
  /// While set, counts change atomically, so that threads may share references and strings. Set it
  /// before the second thread starts. It guards nothing but the counts.
  static bool enableThreadSafePointers;

  static void* operator new(std::size_t size) { return ::operator new(size); }
  static void operator delete(void* storage, std::size_t /*size*/) noexcept {
    ::operator delete(storage);
  }

  VFPtrInterface(VFPtrInterface const&) = delete;
  VFPtrInterface& operator=(VFPtrInterface const&) = delete;

  /// Adds `delta` to a count, atomically if the switch asks for it, and gives the new value.
  static U32 addToCount(U32& count, int delta) noexcept {
    auto const step = static_cast<U32>(delta);
    if (enableThreadSafePointers) [[unlikely]] {
      return std::atomic_ref(count).fetch_add(step, std::memory_order_acq_rel) + step;
    }
    return count += step;
  }

  void referencesInc() const noexcept { addToCount(word_, 1); }
  U32 references() const noexcept { return referenceWord() & countMask; }
  U32 referenceWord() const noexcept {
    return std::atomic_ref(word_).load(std::memory_order_relaxed);
  }

 protected:
  static constexpr U32 countMask = 0x1fffffff;
  static constexpr U32 nondestructingBits = 0x1f000000;
  static constexpr U32 notificationActiveBit = 0x20000000;
  static constexpr U32 markedForDeletionBit = 0x80000000;
  static constexpr U32 keepsAliveMask = ~(notificationActiveBit | markedForDeletionBit);

  explicit VFPtrInterface(U32 flagBits) noexcept : word_(flagBits | 1) {}
  ~VFPtrInterface() = default;

  bool hasBits(U32 bits) const noexcept { return (referenceWord() & bits) == bits; }
  void bitsAre(U32 bits, bool on) const noexcept;
  U32 decrement() const noexcept { return addToCount(word_, -1) & keepsAliveMask; }

 private:
  mutable U32 word_;
};

/// The base of every counted object: entities, reactors, adapters, interfaces, map entries.
class PtrInterface : public VFPtrInterface {
 public:
  class NotifieeConst;
  using Notifiee = NotifieeConst;

  /// Drops one reference, destroying the object with the last. Gives what still keeps it alive.
  U32 referencesDec() const noexcept {
    U32 const left = decrement();
    if (left == 0) {
      handleZeroRef();
    }
    return left;
  }

  bool hasNotificationActive() const noexcept { return hasBits(notificationActiveBit); }
  virtual void hasNotificationActiveIs(bool active) { bitsAre(notificationActiveBit, active); }

  /// The number of inconsistencies that the object finds in itself, looking `depth` levels down.
  virtual U32 kivAuditErrors(U32 /*depth*/) const { return 0; }
  virtual U32 auditErrors(U32 depth) const {
    return static_cast<S32>(depth) < 0 ? 0 : kivAuditErrors(depth);
  }

  /// A nondestructing object outlives its references. Clearing the state of an object that has
  /// none left destroys it.
  bool isNondestructing() const noexcept { return hasBits(nondestructingBits); }
  virtual void isNondestructingIs(bool nondestructing);
  void isNondestructingIs(Pointer auto) = delete;

  /// Called when the last reference has gone, while the object is still whole. A reference taken
  /// here and kept saves the object.
  virtual void zeroReferencesIs(bool /*zero*/) {}

  virtual KivType* fwkType() const { return _fwkType(); }
  static KivType* _fwkType();

  /// A mark for sweeps. It does not keep the object alive, nor does it destroy it.
  bool kivMarkedForDeletion() const noexcept { return hasBits(markedForDeletionBit); }
  void kivMarkedForDeletionIs(bool marked) const noexcept {
    if (marked != kivMarkedForDeletion()) {
      bitsAre(markedForDeletionBit, marked);
    }
  }

  /// The object's reactors and weak holders; null if it is of a kind that has none.
  virtual Audience* audience() const noexcept { return nullptr; }

 protected:
  explicit PtrInterface(U32 flagBits = 0) noexcept : VFPtrInterface(flagBits) {}
  virtual ~PtrInterface() = default;

 private:
  void handleZeroRef() const noexcept;
  /// Called once the last reference has gone for good, just before the destructor runs.
  virtual void deathIsDecided() noexcept {}
};

}  // namespace Kiv
