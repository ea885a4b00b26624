// The relations between a demultiplexer's records, checked where a program asks for it.

#include <algorithm>
#include <vector>

#include "orvane/framework/log/demuxer.h"

namespace Kiv::NboAttrLog {

#ifdef ORVANE_CHECKS_INVARIANTS
bool checksInvariants = true;
#else
bool checksInvariants = false;
#endif

namespace {

void check(bool holds, char const* relation, int line) noexcept {
  require(holds, relation, "Kiv/NboAttrLogDemuxer", line);
}

}  // namespace

void Demuxer::checkInvariants() const noexcept {
  if (!isOpen()) {
    // Nothing of what the peer opened outlives the connection, nor any name.
    check(adapters_.empty() && flowIns_.empty() && transmissions_.empty() && names_.size() == 0 &&
              !vacatedAt_ && departing_.empty() && heldBackRemovals_ == 0,
          "a closed log keeps nothing", __LINE__);
    return;
  }
  // A departure lives within a removal, and no frame, step or close lies inside one.
  check(departing_.empty(), "nothing departing outside a removal", __LINE__);
  std::vector<EntityId> heldBack;
  std::size_t others = 0;
  for (Ptr<StreamAdapter> const& adapter : adapters_) {
    // The scoped flags are clear outside their scopes.
    check(!adapter->has(ReactorFlags::applyingReceived | ReactorFlags::resending |
                        ReactorFlags::inFlowOutStep | ReactorFlags::changingSyncMode),
          "no scoped flag outside its scope", __LINE__);
    // An earlier name goes on only for what a flow-out has half sent, and never names another.
    if (EntityId const earlier =
            adapter->flowOut_ ? adapter->flowOut_->halfSentUnder() : EntityId::none();
        earlier != EntityId::none()) {
      check(
          earlier != adapter->entityId_ && (!reactor(earlier) || reactor(earlier) == adapter.ptr()),
          "an earlier name goes with something half sent", __LINE__);
    }
    // Each other name is filed as the adapter's, and each one of the table names an adapter.
    if (EntityId const other = adapter->otherEntityId_; other != EntityId::none()) {
      check(names_.filedAs(other) == adapter->entityId_, "an adapter's other name is filed",
            __LINE__);
      ++others;
    }
    // A removal is held back only while a transmission that may overrule it is open.
    check(adapter->holdsBackOnlyWhatIsOpen(), "every removal held back lies under a transmission",
          __LINE__);
    adapter->collectHeldBackNames(heldBack);
  }
  // Each held-back removal gives two names, either of which may be none.
  check(heldBack.size() == 2 * std::size_t{heldBackRemovals_},
        "the held-back removals are as many as counted", __LINE__);
  // A member whose removal is held back has left, untold: none of its names names anything here,
  // and none has departed. The peer may name it again, and that ends the removal.
  for (EntityId const name : heldBack) {
    check(name == EntityId::none() || (!reactor(name) && names_.state(name) == Names::State::none),
          "a held-back removal's names are the peer's to name", __LINE__);
  }
  std::size_t listed = 0;
  names_.forEach([&](EntityId name, Names::State state, EntityId filed) {
    if (state == Names::State::other) {
      StreamAdapter const* const adapter = reactor(filed);
      check(adapter && adapter->otherEntityId_ == name, "an other name names its adapter",
            __LINE__);
      ++listed;
    }
  });
  check(listed == others, "no other name without its adapter", __LINE__);
  // A vacated name is kept by an adapter that is on the log, for the frame that follows.
  check(!vacatedAt_ || vacatedAt_->isFiled(), "a vacated name has its owner", __LINE__);
  // Every transmission belongs to an adapter that is on the log.
  for (Ptr<Transmission> const& transmission : transmissions_) {
    check(reactor(transmission->fwkKey()) != nullptr, "a transmission has its adapter", __LINE__);
    for (Transmission::Collection const& each : transmission->collections()) {
      check(!each.namesByPresence || (!each.named && !each.marked && !each.listsDoubt),
            "names kept by the members are kept nowhere else", __LINE__);
    }
  }
  // A key is named by the making of its member only while that is under way, within one frame.
  check(!making_.key, "no making outlives its frame", __LINE__);
  check(!lastSought_.isKnown || lastSought_.found == transmissions_[lastSought_.id],
        "the transmission last sought is the one there", __LINE__);
}

}  // namespace Kiv::NboAttrLog
