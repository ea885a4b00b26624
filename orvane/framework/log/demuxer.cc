// The demultiplexer's life, its adapters and its roots.

#include "orvane/framework/log/demuxer.h"

#include <algorithm>

#include "orvane/framework/log/demuxer_manager.h"

namespace Kiv::NboAttrLog {
namespace {

// The accepting end issues 3, 7, 11 and so on, the connecting end 5, 9, 13.
constexpr U64 entityIdStep = 4;

EntityId beforeFirstEntityId(End end) { return {end == End::accepting ? 3 - entityIdStep : 1}; }

}  // namespace

Demuxer::Demuxer(Options options)
    : in_(make<In>()),
      out_(make<Out>(in_, std::move(options.peerName))),
      end_(options.end),
      access_(options.access),
      dir_(options.dir ? std::move(options.dir) : make<Dir>()),
      channel_(std::move(options.channel)),
      lastEntityId_(beforeFirstEntityId(end_)) {
  out_ << streamMagic << formatVersion << end_;
  out_->commitUnframed();
  serial_ = globalNboAttrLogDemuxerManager()->add(this);
  in_->demuxer_ = this;
}

Demuxer::~Demuxer() { close(); }

void Demuxer::accessIs(Access access) noexcept {
  access_ = access;
  for (Ptr<StreamAdapter> const& adapter : adapters_) {
    adapter->followAccess();
  }
}

void Demuxer::close() noexcept {
  if (!isOpen()) {
    return;
  }
  // From here on no adapter can find this demultiplexer, whatever the code below sets off.
  in_->demuxer_ = nullptr;
  globalNboAttrLogDemuxerManager()->remove(serial_);
  out_->markSent(out_->unsent().size());

  wakeFlowOuts();
  while (hasRunnableFlowOut()) {
    static_cast<FlowOut*>(runnable_.next())->adapter_.leaveLog();
  }
  for (Ptr<StreamAdapter> const& adapter : adapters_) {
    adapter->leaveLog();
    adapter->isRoot_ = false;
  }
  // What the peer opened ends here: nothing stays in doubt for a later connection to sweep.
  flowIns_.clear();
  transmissions_.clear();
  lastSought_ = {};
  making_ = {};
  names_.clear();
  heldBackRemovals_ = 0;
  departing_ = {};  // with its room
  if (Ptr<StreamAdapter> const vacated = std::exchange(vacatedAt_, nullptr)) {
    vacated->forgetVacated();
  }
  adapters_.clear();
  std::exchange(roots_, {}).clear();
  checkInvariantsIfAsked();
}

void Demuxer::errorIs(std::string_view reason) noexcept {
  errorSize_ = reason.copy(error_.data(), error_.size());
}

void Demuxer::fail(std::string_view reason) noexcept {
  if (isOpen()) {
    errorIs(reason);
    close();
  }
}

void Demuxer::failWithCurrentException() noexcept {
  try {
    throw;
  } catch (std::bad_alloc const&) {
    fail("out of memory");
  } catch (std::exception const& error) {
    fail(error.what());
  } catch (...) {
    fail("an exception of an unknown class");
  }
}

void Demuxer::refuseOrFailWithCurrentException() noexcept {
  try {
    throw;
  } catch (ReadOnlyException const& error) {
    countRefusal(error.what());
  } catch (...) {
    failWithCurrentException();
  }
}

void Demuxer::countRefusal(std::string_view reason) noexcept {
  ++refusedMessages_;
  if (isOpen()) {
    errorIs(reason);  // but never over the reason for closing
  }
}

EntityId Demuxer::newEntityId() noexcept {
  // The peer may have strayed into our range: none that it uses, or may still send under, is
  // issued here.
  do {
    lastEntityId_.value += entityIdStep;
  } while (adapters_.contains(lastEntityId_) || names_.state(lastEntityId_) != Names::State::none);
  return lastEntityId_;
}

U64 Demuxer::ordinal(EntityId id) const noexcept {
  return id.value - beforeFirstEntityId(end_).value;
}

bool Demuxer::isOfThisEndsRange(EntityId id) const noexcept {
  return ordinal(id) % entityIdStep == 0 && ordinal(id) != 0 && id.value > 1;
}

void Demuxer::checkEphemeralEntityDeletion(Entity const* entity, EntityId id) {
  if (id <= EntityId::logRoot()) {
    throwRangeException("malformed message: it gives an entity a reserved identifier");
  }
  // By its other name too: the peer may not give that to another entity either.
  StreamAdapter* const filed = reactor(id);
  Ptr<StreamAdapter> const holder = filed ? filed : addressee(id);
  bool const isOtherName = !filed && holder;
  Entity const* const held = holder ? holder->kivNotifierEntity() : nullptr;
  if (!holder || (entity && held == entity)) {
    return;
  }
  if (isOtherName || holder->isRoot_ || (held && held->parent())) {
    throwRangeException("malformed message: it gives an entity the identifier of another");
  }
  holder->doRemountSelf(nullptr);
}

StreamAdapter* Demuxer::addresseeByOtherName(EntityId id) const noexcept {
  EntityId const filed = names_.filedAs(id);
  return filed != EntityId::none() ? reactor(filed) : nullptr;
}

bool Demuxer::isIssuedHere(EntityId id) const noexcept {
  return isOfThisEndsRange(id) && ordinal(id) <= ordinal(lastEntityId_);
}

void Demuxer::makeRoomForDeparture() {
  names_.reserve(2, mostAdapters_);
  departing_.reserve(departing_.size() + 1);
}

void Demuxer::departureIs(StreamAdapter const& owner, StreamAdapter::Departure departure) noexcept {
  if (departing_.size() == departing_.capacity()) {
    fail("a member left its collection without the room that its departure needs");
    return;
  }
  departing_.push_back({&owner, departure});
}

StreamAdapter::Departure Demuxer::takeDeparture(StreamAdapter const& owner) noexcept {
  auto const latest = std::find_if(departing_.rbegin(), departing_.rend(),
                                   [&](Departing const& each) { return each.owner == &owner; });
  if (latest == departing_.rend()) {
    return {};
  }
  StreamAdapter::Departure const departure = latest->departure;
  departing_.erase(std::next(latest).base());
  return departure;
}

void Demuxer::departedIs(MemberNames names) noexcept {
  for (EntityId const name : {names.filed, names.other}) {
    if (name != EntityId::none()) {
      names_.depart(name);
    }
  }
}

void Demuxer::departureUndoneIs(MemberNames names) noexcept {
  for (EntityId const name : {names.filed, names.other}) {
    if (names_.state(name) == Names::State::departed) {
      names_.release(name);
    }
  }
}

void Demuxer::peerNames(StreamAdapter& adapter, EntityId id) {
  bool const isFiled = adapter.isFiled();
  if (isFiled && id == adapter.entityId_) {
    return;  // announced again under the name that it goes by here
  }
  // Filed under the name that the peer gives it, as any member that it announces: that is the one
  // the peer answers to now, whether both ends announced it at once, the peer has made it anew, or
  // it has taken the name that this end gave it. This end's own name for it, which the peer may
  // have taken or still know it by, names it as well: one that this end gave it, of whichever
  // range, or one of this end's that the peer gave it. Where the peer takes this end's name, the
  // one that it had given goes on naming the member, as it did.
  EntityId kept = EntityId::none();
  if (isFiled && !adapter.has(ReactorFlags::unannounced)) {
    kept = id == adapter.otherEntityId_ || !adapter.hasUnifiedEntityId_ ||
                   isIssuedHere(adapter.entityId_)
               ? adapter.entityId_
           : isIssuedHere(adapter.otherEntityId_) ? adapter.otherEntityId_
                                                  : EntityId::none();
  }
  adapter.doEntityIdIs(id, *this, true);
  otherNameIs(adapter, kept);
}

void Demuxer::otherNameIs(StreamAdapter& adapter, EntityId id) {
  // No other entity can take it: neither end uses a number twice, and a member that leaves its
  // collection leaves the log, and with it this name.
  if (id != adapter.entityId_ && id != EntityId::none() && adapter.isFiled()) {
    forgetOtherName(adapter);
    names_.otherIs(id, adapter.entityId_);
    adapter.otherEntityId_ = id;
  }
}

void Demuxer::file(StreamAdapter& adapter, EntityId id) {
  if (!isOpen()) {
    return;
  }
  Ptr<StreamAdapter> const keepAlive = &adapter;
  checkEphemeralEntityDeletion(adapter.kivNotifierEntity(), id);
  reactorDel(id);  // an earlier adapter of the same entity
  if (adapters_.remove(keepAlive)) {
    forgetInput(adapter.entityId_);
    adapter.goesOnUnder(adapter.entityId_);
  }
  forgetOtherName(adapter);
  adapter.entityId_ = id;
  if (adapter.flowOut_ && adapter.flowOut_->halfSentUnder() == id) {
    adapter.halfSentIsOver();  // filed again under the name that it was half sent under
  }
  adapters_.insert(&adapter);
  adapters_.expect({id.value + entityIdStep});  // whichever end issued this one, that is its next
  mostAdapters_ = std::max<std::size_t>(mostAdapters_, adapters_.size());
}

Ptr<StreamAdapter> Demuxer::reactorDel(EntityId id) noexcept {
  Ptr<StreamAdapter> adapter = reactor(id);
  if (adapter) {
    adapter->installFlowOut(nullptr);
    forget(*adapter);
  }
  return adapter;
}

void Demuxer::forget(StreamAdapter& adapter) noexcept {
  Ptr<StreamAdapter> const keepAlive = &adapter;
  if (adapters_.remove(keepAlive)) {
    forgetInput(adapter.entityId_);
  }
  forgetOtherName(adapter);
  std::erase_if(departing_, [&](Departing const& each) { return each.owner == &adapter; });
  if (vacatedAt_ == &adapter) {
    adapter.forgetVacated();  // whether or not it leaves the log with this
    vacatedAt_ = nullptr;
  }
  if (std::exchange(adapter.isRoot_, false)) {
    auto const root = std::find_if(roots_.begin(), roots_.end(), [&](auto const& entry) {
      return entry.second.adapter == &adapter;
    });
    if (root != roots_.end()) {
      auto const node = roots_.extract(root);  // its entity dies only once the map is consistent
    }
  }
}

void Demuxer::forgetOtherName(StreamAdapter& adapter) noexcept {
  if (EntityId const other = std::exchange(adapter.otherEntityId_, {});
      other != EntityId::none() && names_.filedAs(other) == adapter.entityId_) {
    names_.release(other);
  }
}

void Demuxer::forgetInput(EntityId id) noexcept {
  flowInDel(id);
  transmissionDel(id);
}

ReactorFlags Demuxer::rootFlags() const noexcept {
  ReactorFlags flags = ReactorFlags::holdsWeakly;
  flags.flagIs(ReactorFlags::readOnly, !access_.thisEndWrites);
  flags.flagIs(ReactorFlags::readOnlyProxy, !access_.peerWrites);
  return flags;
}

void Demuxer::holdAsRoot(StreamAdapter& adapter) {
  Entity* const entity = adapter.kivNotifierEntity();
  Root& root = roots_[{entity->fwkType(), entity->name()}];
  if (root.adapter == &adapter) {
    return;
  }
  if (root.entity && out_->inFlowOutStep()) {
    displacedRoots_.push_back(root.entity);  // its death would run reactors within the step
  }
  Root const earlier = std::exchange(root, {&adapter, entity});
  adapter.isRoot_ = true;
  if (earlier.adapter) {
    earlier.adapter->isRoot_ = false;
    earlier.adapter->doRemountSelf(nullptr);
  }
}

void Demuxer::announceRoot(StreamAdapter& adapter) {
  if (adapter.has(ReactorFlags::readOnly)) {
    throw ReadOnlyException("this end of the connection may not write");
  }
  Ptr<Demuxer> const demuxer = adapter.streamDemuxer();
  adapter.doAssignEntityId();
  try {
    adapter.doSerializeOrphan();
    demuxer->holdAsRoot(adapter);
  } catch (...) {
    // The peer may or may not have been told. Only a new connection puts that right.
    demuxer->failWithCurrentException();
    throw;
  }
}

EntityId Demuxer::publish(Entity& entity) {
  if (!isOpen()) {
    throw EntityIdUnavailableException("the attribute log is closed");
  }
  Ptr<StreamAdapter> adapter = entity.kivNboAttrLogSa(out_);
  if (!adapter || !adapter->isFiled()) {
    adapter = entity.kivNboAttrLogSaIs(rootFlags(), 1, out_, channel_.ptr());
    announceRoot(*adapter);
  }
  return adapter->entityId();
}

void throwReadOnlyProxy(String8 const& fullName, Out const& out) {
  throwInternalException("write-update from readonly proxy: " + fullName +
                         " peerName: " + out.peerName());
}

}  // namespace Kiv::NboAttrLog
