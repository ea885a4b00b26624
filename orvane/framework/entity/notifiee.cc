#include "orvane/framework/entity/notifiee.h"

#include "orvane/framework/entity/entity.h"

namespace Kiv {

// Every reactor is one of these, and each replicated member has two: a field more costs on each.
static_assert(sizeof(void*) != 8 || sizeof(PtrInterface::NotifieeConst) == 48,
              "a reactor's common base takes 48 bytes on a 64-bit machine");

PtrInterface::NotifieeConst::~NotifieeConst() {
  if (notifier_) {
    leaveList();
    letGo();
  }
}

void PtrInterface::NotifieeConst::notifierIs(Ptr<PtrInterface const> const& notifier) {
  if (notifier == notifier_) {
    return;
  }
  // If ours was the last reference, the old notifier dies only once this reactor is consistent.
  Ptr<PtrInterface const> const old = notifier_;
  leaveList();
  letGo();
  notifier_ = notifier.ptr();
  takeHold();
  joinList();
}

void PtrInterface::NotifieeConst::isRegisteredNotifieeIs(bool registered) const {
  registered_ = registered;
  registered ? joinList() : leaveList();
}

void PtrInterface::NotifieeConst::isWeakReferenceIs(bool weak) noexcept {
  if (weak != weak_) {
    Ptr<PtrInterface const> const notifier = notifier_;
    letGo();
    weak_ = weak;
    takeHold();
  }
}

void PtrInterface::NotifieeConst::hasNotificationActiveIs(bool active) {
  if (active == hasNotificationActive()) {
    return;
  }
  PtrInterface::hasNotificationActiveIs(active);
  if (!active) {
    flags_.flagIs(Kiv_BitSet::wasRegistered, registered_);
    isRegisteredNotifieeIs(false);
  } else if (flags_.has(Kiv_BitSet::wasRegistered)) {
    isRegisteredNotifieeIs(true);
  }
}

Name PtrInterface::NotifieeConst::name() const {
  auto const* const entity = dynamic_cast<Entity const*>(notifier_);
  return entity ? entity->name() : Name();
}

void PtrInterface::NotifieeConst::joinList() const {
  if (listed_ || !registered_ || !notifier_ || !isListable()) {
    return;
  }
  // The attribute log goes first, so that it records changes in the order in which they were
  // made, whatever the other reactors go on to change.
  Ptr<NotifieeConst> const owner = kivReactor();
  auto* const self = const_cast<NotifieeConst*>(this);
  ReactorList& list = notifier_->audience()->reactors_;
  owner && owner->isStreamAdapter() ? list.pushFront(self) : list.pushBack(self);
  listed_ = true;
}

void PtrInterface::NotifieeConst::leaveList() const noexcept {
  if (listed_) {
    notifier_->audience()->reactors_.remove(this);
    listed_ = false;
  }
}

void PtrInterface::NotifieeConst::takeHold() noexcept {
  if (Audience* const audience = notifier_ && weak_ ? notifier_->audience() : nullptr) {
    nextWeakHolder_ = std::exchange(audience->weakHolders_, this);
  } else if (notifier_) {
    notifier_->referencesInc();
  }
}

void PtrInterface::NotifieeConst::letGo() noexcept {
  if (Audience* const audience = notifier_ && weak_ ? notifier_->audience() : nullptr) {
    NotifieeConst** link = &audience->weakHolders_;
    while (*link != this) {
      link = &(*link)->nextWeakHolder_;
    }
    *link = std::exchange(nextWeakHolder_, nullptr);
  } else if (notifier_) {
    notifier_->referencesDec();
  }
}

}  // namespace Kiv
