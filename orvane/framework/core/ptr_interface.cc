#include "orvane/framework/core/ptr_interface.h"

#include "orvane/framework/core/exception.h"
#include "orvane/framework/core/ptr.h"

namespace Kiv {

bool VFPtrInterface::enableThreadSafePointers = false;

void VFPtrInterface::bitsAre(U32 bits, bool on) const noexcept {
  if (!enableThreadSafePointers) {
    word_ = on ? word_ | bits : word_ & ~bits;
  } else if (on) {
    std::atomic_ref(word_).fetch_or(bits, std::memory_order_acq_rel);
  } else {
    std::atomic_ref(word_).fetch_and(~bits, std::memory_order_acq_rel);
  }
}

void PtrInterface::isNondestructingIs(bool nondestructing) {
  if (nondestructing != isNondestructing()) {
    Ptr<PtrInterface> const self(this);  // its release is the last one, if there is no other
    bitsAre(nondestructingBits, nondestructing);
  }
}

void PtrInterface::handleZeroRef() const noexcept {
  // This count is never given back by a dying object, so references that reactors or the
  // destructor take and drop cannot bring it to zero a second time.
  referencesInc();
  Unheard::announce(this, [this] { const_cast<PtrInterface*>(this)->zeroReferencesIs(true); });
  if (references() == 1) {
    const_cast<PtrInterface*>(this)->deathIsDecided();
    delete this;
  } else {
    referencesDec();
  }
}

}  // namespace Kiv
