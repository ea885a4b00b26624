// The crossing storm's run: its rounds, its connection, and what each end does.

#include "tests/simulation/crossing.h"

#include <cstdio>

#include "tests/support/heap.h"
#include "tests/support/link.h"
#include "tests/support/snapshot.h"
#include "tests/support/visit.h"

namespace Simulation {

namespace Log = Kiv::NboAttrLog;
using Kiv::Connection;
using SyncMode = Kiv::StreamAdapter::SyncMode;
using Marker = Kiv::StreamAdapter::AttrTransactionType;

namespace {

constexpr int roundsPerRun = 8;

template <class T>
void shuffle(std::vector<T>& items, Random& random) {
  for (std::size_t left = items.size(); left > 1; --left) {
    std::swap(items[left - 1], items[random.below(left)]);
  }
}

/// The configuration's collections, in the order of their identifiers.
std::vector<Kiv::AttributeId> collectionsOfConfig() {
  std::vector<Kiv::AttributeId> ids;
  Snmp::forEach(Snmp::allAttributes<Snmp::Config>(), [&]<class Attr>(Attr) {
    if constexpr (Attr::shape == Snmp::Shape::collection) {
      ids.push_back(Attr::id);
    }
  });
  return ids;
}

}  // namespace

Crossing::Crossing(std::uint64_t seed, CrossingReached& reached, bool peerForms)
    : random_(seed),
      raises_(~seed),
      remakes_(seed ^ 0x5bd1e995),
      reached_(reached),
      peerForms_(peerForms),
      values_(random_),
      writer_(random_, values_, history_, writersReached_),
      replicaWriter_(random_, values_, history_),
      writersWitnesses_(history_, [] {}),
      witnesses_(
          history_, [this] { react(); }, true) {
  dirs_[writerSide]->entityIs(source_);
  dirs_[replicaSide]->entityIs(replica_);
  writersWitnesses_.watch(*source_);
  witnesses_.watch(*replica_);
  populate();
}

Crossing::~Crossing() {
  ends_ = {};
  writersWitnesses_.unpinAll();
  witnesses_.unpinAll();
}

void Crossing::populate() {
  writer_.fill(*source_, random_.amount(6));
  writer_.finish();
  for (unsigned changes = random_.oneIn(2) ? random_.amount(5) : 0; changes > 0; --changes) {
    if (auto const plan = replicaWriter_.plan(*replica_, Random(random_.next()))) {
      plan->make();  // a replica that has little to do with the source
    }
  }
  connect();
  drain();
}

void Crossing::run() {
  for (int round = 0; round < roundsPerRun; ++round) {
    playRound();
    checkNothingIsStuck();
    judge();
    checkEndsAreEqual();
    checkNothingIsInDoubt();
    writes_.clear();
    arrivals_.clear();
    begun_.clear();
    writersMakes_.clear();
    timeline_.clear();
  }
  if (peerForms_) {
    checkWhatConnectionsKeep();
  }
  storm(20 + random_.below(200));  // so that everything is released with transmissions under way
}

void Crossing::playRound() {
  unsigned const framing = random_.below(4);
  framing_ = framing < 2 ? Framing::newConnection : framing == 2 ? Framing::mode : Framing::markers;
  reactorsAct_ = !random_.oneIn(4);
  reactorsRaise_ = random_.oneIn(6);
  wiresGetCut_ = random_.oneIn(3);
  wholeResends_ = random_.oneIn(2);
  changePercent_ = 5 + random_.below(40);
  firstHotSpot_ = random_.next();
  hotSpots_ = random_.amount(5);
  hasRaised_ = false;
  makeStale(framing_);
  storm(20 + random_.below(400));
  drain();
}

void Crossing::storm(unsigned steps) {
  for (; steps > 0; --steps) {
    step();
  }
}

void Crossing::step() {
  unsigned const percent = random_.below(100);
  if (percent < changePercent_) {
    write(false);
  } else if (random_.oneIn(6)) {
    stepByHand(false);
  } else if (peerForms_ && random_.oneIn(25)) {
    sendPeerForm();
  } else if (random_.oneIn(40)) {
    setContact();
  } else if (random_.oneIn(20)) {
    changePace();
  } else if (wiresGetCut_ && random_.oneIn(isCut_ ? 8 : 60)) {
    isCut_ ? connect() : cut(random_.below(2));
  } else {
    service(random_.below(2));
  }
}

/// Everything that is due is sent, and every transmission is finished.
void Crossing::drain() {
  Kiv::ScopedValue const noCuts(wiresGetCut_, false);
  for (int round = 0, quietRounds = 0; quietRounds < 2; ++round) {
    if (round == 100'000) {
      ::Simulation::fail(std::string("the connections never came to rest\n") + roundText() +
                         history(serial_, clock_));
    }
    if (isCut_) {
      connect();
    }
    for (Lane& lane : lanes_) {
      lane.writePace = lane.readPace = Lane::fastest;
    }
    stepByHand(true);
    service(writerSide);
    service(replicaSide);
    quietRounds = isAtRest() && byHand_.connection == 0 ? quietRounds + 1 : 0;
  }
}

/// Mostly one of a few spots, so that changes overtake one another.
Random Crossing::pickSpot() {
  return Random(random_.oneIn(4) ? random_.next() : firstHotSpot_ + random_.below(hotSpots_));
}

// The connection.

void Crossing::connect() {
  if (ends_[replicaSide] && wasOpen_[replicaSide]) {
    timeline_.add({Event::Kind::ended, ++clock_, serial_, ""});
  }
  ends_ = {};
  lanes_ = {};
  ++serial_;
  chosenInReplicasRange_.clear();
  isCut_ = false;
  mayNotWrite_ = random_.oneIn(5);
  reached_.readOnlyConnections += mayNotWrite_;
  unsigned const accepting = random_.below(2);
  auto const sockets = Support::socketPair();
  Connection::Access const access[] = {{true, !mayNotWrite_}, {!mayNotWrite_, true}};
  replicaAccepts_ = accepting == replicaSide;
  for (unsigned side = 0; side < 2; ++side) {
    std::unique_ptr<Kiv::ByteStream> stream = std::make_unique<ThrottledStream>(
        sockets[side], lanes_[1 - side], lanes_[side], random_.next());
    if (side == replicaSide) {
      auto feed = std::make_unique<Feed>(
          std::move(stream),
          [this](Support::Frame const& frame, Kiv::U64 offset) { delivered(frame, offset); },
          [this](Support::Frame const* deletion) { return dropsDeletionsOf(deletion); });
      feed_ = feed.get();
      stream = std::move(feed);
    } else {
      auto feed = std::make_unique<Feed>(
          std::move(stream),
          [this](Support::Frame const& frame, Kiv::U64 offset) { arrivedAtWriter(frame, offset); },
          [](Support::Frame const*) { return false; });
      writersFeed_ = feed.get();
      stream = std::move(feed);
    }
    ends_[side] = Kiv::make<Connection>(
        std::move(stream),
        Connection::Options{
            .end = side == accepting ? Connection::End::accepting : Connection::End::connecting,
            .access = access[side],
            .dir = dirs_[side]});
  }
  wasOpen_ = {true, true};
  begun_.push_back({clock_, serial_, Framing::newConnection});
  lastConnected_ = clock_;
  ++reached_.newConnections;
  end(writerSide).publish(source_);
  if (std::exchange(owesStrayClosing_, false) && random_.oneIn(2)) {
    // The writer ends the mode that it began on the last connection, as if nothing had happened.
    Log::writeMessage(end(writerSide).out(), {writersAdapter()->entityId(), Kiv::FwkAttr::syncMode},
                      SyncMode::synchronized);
    ++reached_.strayClosings;
  }
  changePace();
}

void Crossing::cut(unsigned side) {
  if (std::exchange(isCut_, true)) {
    return;
  }
  cutSide_ = side;
  reached_.cutsInWindows += timeline_.isInsideTransmission(serial_);
  end(side).close();
  noticeClosings();
}

/// One turn of a process's loop.
void Crossing::service(unsigned side) {
  Connection& connection = end(side);
  if (side == writerSide && connection.isOpen()) {
    connection.publish(source_);  // nothing, if it is on the log already
  }
  if (side == replicaSide) {
    Kiv::ScopedValue const applying(frame_, Clock{0});
    connection.service();
    checkStrayClosing();
  } else {
    connection.service();
  }
  writersWitnesses_.watch(*source_);
  witnesses_.watch(*replica_);
  noticeClosings();
}

void Crossing::noticeClosings() {
  for (unsigned side = 0; side < 2; ++side) {
    if (wasOpen_[side] && !end(side).isOpen()) {
      wasOpen_[side] = false;
      closed(side);
    }
  }
}

void Crossing::closed(unsigned side) {
  std::string const error(end(side).lastError());
  std::string const who = side == writerSide ? "the writer's" : "the replica's";
  if (!isCut_) {
    // Nothing that the storm does is to close a connection: a cut closes one end, and the other
    // notices.
    ::Simulation::fail(who + " connection closed by itself: '" + error + "'\n" + roundText() +
                       history(serial_, clock_));
  }
  if (side != replicaSide) {
    return;
  }
  // A transmission of a member's collection ends here with the member, if the replica removed it
  // or made it anew since the opening: the rest goes to an entity that is not here any more.
  Support::Snapshot const replicas = Support::snapshot(*replica_);
  bool const isInside =
      std::ranges::any_of(timeline_.openTransmissions(serial_), [&](std::string const& collection) {
        std::size_t const dot = collection.rfind('.');
        if (dot == std::string::npos) {
          return true;
        }
        Event const* const open = timeline_.openAt(collection, serial_, clock_ + 1);
        bool const isGone = std::ranges::any_of(writes_, [&](Write const& write) {
          return write.isMember && open && write.time > open->time &&
                 collection.starts_with(write.spot + ".");
        });
        return !isGone && Support::valueAt(replicas, collection.substr(0, dot)) != "nothing";
      });
  if (cutSide_ == writerSide && error.empty() && isInside) {
    ::Simulation::fail(std::string("connection ") + std::to_string(serial_) +
                       " ended inside a transmission, and the replica said nothing of it\n" +
                       roundText() + history(serial_, clock_));
  }
  timeline_.add({Event::Kind::ended, ++clock_, serial_, ""});
}

void Crossing::changePace() { Simulation::changePace(lanes_, random_); }

bool Crossing::isAtRest() const {
  bool const allRead = lanes_[0].read == lanes_[0].written && lanes_[1].read == lanes_[1].written;
  return allRead && !feed_->holdsBytes() && !writersFeed_->holdsBytes() &&
         end(writerSide).isOpen() && end(replicaSide).isOpen() && !end(writerSide).wantsToWrite() &&
         !end(replicaSide).wantsToWrite();
}

// The writer.

/// Makes the replica stale, and begins the transmission that is to repair it.
void Crossing::makeStale(Framing framing) {
  Kiv::ScopedValue const quiet(reactorsAct_, false);
  if (framing == Framing::newConnection) {
    if (!isCut_) {
      cut(random_.below(2));
    }
    writer_.fill(*source_, random_.amount(5));  // unheard
    writer_.finish();
    connect();
    return;
  }
  // The replica misses the writer's deletions, as if it had not been listening.
  Kiv::ScopedValue const losing(dropsDeletions_, true);
  writer_.fill(*source_, random_.amount(5));
  writer_.finish();
  drain();
  beginByHand(framing);
}

Kiv::StreamAdapter* Crossing::writersAdapter() const {
  return end(writerSide).isOpen() ? source_->kivNboAttrLogSa(end(writerSide).out()).ptr() : nullptr;
}

/// What names every member of the writer's collection `collection`, one by one.
std::vector<std::function<void()>> Crossing::namings(Kiv::AttributeId collection) {
  std::vector<std::function<void()>> names;
  Snmp::forEach(Snmp::allAttributes<Snmp::Config>(), [&]<class Attr>(Attr) {
    if constexpr (Attr::shape == Snmp::Shape::collection) {
      if (Attr::id == collection) {
        for (auto const& member : Attr::map(*source_)) {
          names.push_back([this, key = typename Attr::Key(member->fwkKey())] {
            Kiv::announce<Attr>(*source_, key);
          });
        }
      }
    }
  });
  return names;
}

void Crossing::beginByHand(Framing framing) {
  Kiv::StreamAdapter* const adapter = writersAdapter();
  byHand_ = {};
  byHand_.framing = framing;
  byHand_.connection = serial_;
  begun_.push_back({clock_, serial_, framing});
  if (wholeResends_) {
    adapter->syncModeIs(SyncMode::synchronizing);  // members that it names are sent whole
    ++reached_.wholeResends;
  }
  if (framing == Framing::markers) {
    byHand_.collectionsLeft = collectionsOfConfig();
    ++reached_.markersByHand;
    return;
  }
  Log::writeMessage(end(writerSide).out(), {adapter->entityId(), Kiv::FwkAttr::syncMode},
                    SyncMode::synchronizing);
  for (Kiv::AttributeId const collection : collectionsOfConfig()) {
    for (auto& name : namings(collection)) {
      byHand_.names.push_back(std::move(name));
    }
  }
  shuffle(byHand_.names, random_);
  ++reached_.modes;
}

/// Goes on with the transmission by hand: opens, names a few members, or closes.
void Crossing::stepByHand(bool finishes) {
  if (byHand_.connection == 0) {
    return;
  }
  Kiv::StreamAdapter* const adapter = writersAdapter();
  if (byHand_.connection != serial_ || !adapter) {
    abandonByHand();
    return;
  }
  bool const isOpen = byHand_.framing == Framing::mode || byHand_.open != 0;
  if (isOpen && peerForms_ && byHand_.framing == Framing::markers && !byHand_.aborted &&
      !finishes && random_.oneIn(12)) {
    // The writer gives up. Then it either opens the collection again, or names all that it has and
    // closes what it gave up, with no opening in between.
    adapter->sendTransactionMarker(byHand_.open, Marker::abort, 0);
    ++reached_.aborts;
    if (random_.oneIn(2)) {
      byHand_.collectionsLeft.insert(byHand_.collectionsLeft.begin(),
                                     std::exchange(byHand_.open, 0));
      byHand_.names.clear();
    } else {
      byHand_.aborted = true;
      byHand_.names = namings(byHand_.open);
      shuffle(byHand_.names, random_);
    }
    return;
  }
  if (!isOpen) {
    byHand_.open = byHand_.collectionsLeft.front();
    byHand_.collectionsLeft.erase(byHand_.collectionsLeft.begin());
    adapter->sendTransactionMarker(byHand_.open, Marker::open, 0);
    byHand_.names = namings(byHand_.open);
    shuffle(byHand_.names, random_);
    return;
  }
  for (unsigned count = finishes ? ~0U : 1 + random_.below(4); count > 0 && !byHand_.names.empty();
       --count) {
    auto const name = std::move(byHand_.names.back());
    byHand_.names.pop_back();
    name();
  }
  // The closing must come after what was named, which may wait in a flow-out.
  if (byHand_.names.empty() && !adapter->flowOut() && (finishes || random_.oneIn(3))) {
    if (random_.oneIn(3)) {
      setContact();  // it may still be on its way as the transmission closes
    }
    closeByHand();
  }
}

void Crossing::closeByHand() {
  Kiv::StreamAdapter* const adapter = writersAdapter();
  if (byHand_.framing == Framing::markers) {
    adapter->sendTransactionMarker(std::exchange(byHand_.open, 0), Marker::close, 0);
    byHand_.aborted = false;
    if (!byHand_.collectionsLeft.empty()) {
      return;
    }
  } else {
    Log::writeMessage(end(writerSide).out(), {adapter->entityId(), Kiv::FwkAttr::syncMode},
                      SyncMode::synchronized);
  }
  if (wholeResends_) {
    adapter->syncModeIs(SyncMode::synchronized);
  }
  byHand_.connection = 0;
}

/// The connection that carried it has gone. What the next one brings repairs the replica anyway.
void Crossing::abandonByHand() {
  owesStrayClosing_ = byHand_.framing == Framing::mode;
  byHand_ = {};
}

void Crossing::setContact() {
  Kiv::String8 const value =
      random_.oneIn(2) ? values_.manyChunks(random_, 4 + random_.below(12)) : values_.text(random_);
  history_.add(Snmp::Schema<Snmp::Config>::ContactAttr::id, value);
  source_->contactIs(value);
}

// The replica.

void Crossing::write(bool byReactor, std::string const& within) {
  std::optional<Plan> plan = within.empty()
                                 ? replicaWriter_.plan(*replica_, pickSpot())
                                 : replicaWriter_.planWithin(*replica_, within, pickSpot());
  if (plan) {
    carryOut(std::move(*plan), byReactor);
  }
}

/// Makes the planned change and keeps it for the checks, unless it changed nothing.
void Crossing::carryOut(Plan plan, bool byReactor) {
  Write made;
  static_cast<Plan&>(made) = std::move(plan);
  made.time = ++clock_;
  made.frame = frame_;
  made.byReactor = byReactor;
  made.connection = end(replicaSide).isOpen() ? serial_ : 0;
  made.mayNotWrite = mayNotWrite_;
  made.isInSweep = frameCloses_ && frame_ != 0;
  made.followsRaise = hasRaised_;
  std::string const before = made.probe(*replica_);
  made.sentFrom = made.connection != 0 ? sentBy(replicaSide) : 0;
  make(made);
  made.wroteAtOnce = made.connection != 0 && sentBy(replicaSide) != made.sentFrom;
  made.make = nullptr;  // it holds the entity that it changed
  made.intended = made.probe(*replica_);
  if (made.intended == before && !made.isAnew) {
    return;  // it changed nothing
  }
  ++reached_.writes;
  reached_.byReactors += byReactor;
  std::size_t const depth = made.chain.size() - (made.isMember ? 1 : 0);
  ++reached_.atDepth[std::min<std::size_t>(depth, 2)];
  reached_.toValues += made.isValue;
  reached_.duringSweeps += made.isInSweep;
  if (tracesWire_) {
    std::printf("  #%u the replica writes %s %s%s, its stream at %llu\n",
                static_cast<unsigned>(made.time), made.spot.c_str(),
                made.what.substr(0, 80).c_str(), made.refused ? ", refused" : "",
                static_cast<unsigned long long>(made.sentFrom));
  }
  writes_.push_back(std::move(made));
}

/// Makes the change and sees whether the replica refused it.
void Crossing::make(Write& write) {
  Kiv::U64 const refusals = end(replicaSide).refusedMessages();
  {
    // The application's change is no reactor's: none answers it.
    Kiv::ScopedValue const answered(reactorsAct_, write.byReactor && reactorsAct_);
    try {
      write.make();
    } catch (Kiv::Exception const&) {
      // Refused at once; the spot shows whether anything changed.
    }
  }
  write.refused = end(replicaSide).refusedMessages() != refusals;
}

/// Every reactor of the replica calls it, whatever it was told.
void Crossing::react() {
  if (!reactorsAct_ || isReacting_ || frameIsStray_) {
    return;
  }
  Kiv::ScopedValue const noChainReaction(isReacting_, true);
  // Sweeps are where a reactor's change is this end's own although the member is in doubt.
  bool const sweeps = frameCloses_ && frame_ != 0;
  // What the peer's frame does is done all the same, and the frame is refused.
  if (frame_ != 0 && reactorsRaise_ &&
      (sweeps ? random_.oneIn(6) : !reactsAsPinned_ && raises_.oneIn(12))) {
    ++reached_.raises;
    hasRaised_ = true;
    Kiv::throwRangeException("a reactor objects to what the peer's frame does");
  }
  // As the peer's member is made, in place of this end's or not, this end may make it anew. A
  // replacement tells first of the deletion of this end's, when there is nothing to make anew.
  std::string const made = !frameAnnounces_.empty() && entityAt(*replica_, frameAnnounces_)
                               ? std::exchange(frameAnnounces_, {})
                               : std::string();
  if (!made.empty() && !reactsAsPinned_ && remakes_.oneIn(4)) {
    remake(made);
  } else if (std::optional<std::string> const stale = sweeps ? pickStale() : std::nullopt;
             stale && random_.oneIn(3)) {
    write(true, *stale);
  } else if (random_.oneIn(sweeps ? 2 : 5)) {
    write(true);
  } else if (wiresGetCut_ && random_.oneIn(40)) {
    cut(random_.below(2));
  }
}

/// The replica's reactor makes the member at `path` anew, with arguments drawn afresh.
void Crossing::remake(std::string const& path) {
  std::optional<Plan> plan = replicaWriter_.planAnew(*replica_, path, remakes_);
  if (plan) {
    ++reached_.remadeAsMade;
    carryOut(std::move(*plan), true);
  }
}

/// A member that the transmission closing now has not named, which the sweep is yet to delete.
std::optional<std::string> Crossing::pickStale() {
  std::vector<std::string> stale;
  for (Event const* const closing : timeline_.madeAt(frame_, Event::Kind::closed)) {
    Event const* const open = timeline_.openAt(closing->path, serial_, frame_);
    for (std::string const& member : open ? open->members : std::vector<std::string>{}) {
      if (!timeline_.isNamed(member, serial_, open->time, frame_) && entityAt(*replica_, member)) {
        stale.push_back(member);
      }
    }
  }
  return stale.empty() ? std::nullopt : std::optional(random_.among(stale));
}

bool Crossing::dropsDeletionsOf(Support::Frame const* deletion) const {
  if (!dropsDeletions_ || !deletion) {
    return dropsDeletions_;
  }
  // Unless members are sent whole, only the root's own collections are sent again.
  auto const root = replica_->kivNboAttrLogSa(end(replicaSide).out());
  if (!wholeResends_ && (!root || root->entityId() != deletion->header.entityId)) {
    return false;
  }
  // A writer that let go unheard of a member that the replica had told it of would never again
  // hear of the replica's changes to it. No stream loses a frame, and a writer tells of every
  // removal, so the replica is left stale only with what the writer told it of.
  std::optional<std::string> const member = deletedMember(*deletion);
  Kiv::Entity const* const entity = member ? entityAt(*replica_, *member) : nullptr;
  auto const its = entity ? entity->kivNboAttrLogSa(end(replicaSide).out()) : nullptr;
  return !its || !end(replicaSide).demuxer().isIssuedHere(its->entityId());
}

// What a peer may send, though our runtime does not. Each is made with the writer's own runtime,
// which is steered past what it would do by itself.

namespace {

/// Calls `visit` with each collection of entities in `entity`'s tree and its owner.
template <class Visit>
void forEachEntityCollection(Kiv::Entity const& entity, Visit const& visit) {
  Support::visitAsItsClass(entity, [&]<class E>(E const& typed) {
    Snmp::forEach(Snmp::allAttributes<E>(), [&]<class Attr>(Attr attribute) {
      if constexpr (Attr::shape == Snmp::Shape::collection) {
        if constexpr (Attr::ofEntities) {
          visit(attribute, const_cast<E&>(typed));
          for (auto const& member : Attr::map(typed)) {
            forEachEntityCollection(*member, visit);
          }
        }
      }
    });
  });
}

}  // namespace

Kiv::U64 Crossing::sentBy(unsigned side) const {
  return lanes_[side].written + end(side).out()->unsent().size();
}

void Crossing::sendPeerForm() {
  if (!writersAdapter()) {
    return;
  }
  unsigned const form = random_.below(10);
  form < 5 ? remakeAsOne() : form < 8 ? announceAgain() : makeUnderReplicasRange();
}

/// A member deleted and made anew under the same key, as one announcement under a new identifier,
/// as a writer may send it that merges the changes of one key while they wait. The replica never
/// hears of the removal.
void Crossing::remakeAsOne() {
  std::vector<std::function<void()>> remakes;
  forEachEntityCollection(*source_, [&]<class Attr>(Attr, typename Attr::Owner& owner) {
    for (auto const& member : Attr::map(owner)) {
      remakes.push_back([this, held = Kiv::Ptr<typename Attr::Owner>(&owner),
                         key = typename Attr::Key(member->fwkKey())] {
        Kiv::Ptr<Kiv::StreamAdapter> const adapter = held->kivNboAttrLogSa(end(writerSide).out());
        if (!adapter) {
          return;
        }
        // A writer may keep the names that the replica knew the old member by, as it keeps those
        // of any member that it removes, since the replica may still speak of it under them; or
        // it may forget them, as if the replica had removed the member.
        bool const keepsNames = random_.oneIn(2);
        auto const* const old = Attr::map(*held)[key];
        Kiv::Ptr<Kiv::StreamAdapter> const its =
            old ? old->kivNboAttrLogSa(end(writerSide).out()) : nullptr;
        Kiv::NboAttrLog::MemberNames const names =
            its ? its->names() : Kiv::NboAttrLog::MemberNames{};
        {
          Kiv::ScopedFlag const silently(adapter->kiv_bitSet(),
                                         Kiv::ReactorFlags::applyingReceived);
          Attr::del(*held, key);
        }
        if (keepsNames) {
          end(writerSide).demuxer().departedIs(names);
        }
        if (tracesWire_) {
          std::printf("  the writer makes %s[%s] anew in one announcement, %s its old names\n",
                      Attr::name, Support::shown(key).c_str(),
                      keepsNames ? "keeping" : "forgetting");
        }
        std::apply([&](auto const&... each) { Attr::add(*held, each...); },
                   values_.argumentsFor<Attr>(random_, key));
        if (auto const* const made = Attr::map(*held)[key]) {
          madeByWriter(*held, Attr::name, Support::shown(key));
          writer_.fill(*made, random_.below(4));
        }
      });
    }
  });
  if (!remakes.empty()) {
    actOnWritersMember(random_.among(remakes));
    ++reached_.remadeAsOne;
  }
}

void Crossing::announceAgain() {
  std::vector<std::function<void()>> announcements;
  forEachEntityCollection(*source_, [&]<class Attr>(Attr, typename Attr::Owner& owner) {
    for (auto const& member : Attr::map(owner)) {
      announcements.push_back([this, held = Kiv::Ptr<typename Attr::Owner>(&owner),
                               key = typename Attr::Key(member->fwkKey())] {
        if (tracesWire_) {
          std::printf("  the writer announces %s[%s] again\n", Attr::name,
                      Support::shown(key).c_str());
        }
        Kiv::announce<Attr>(*held, key);
        // A naming is a write of the writer's too, which the replica's opening may cross.
        madeByWriter(*held, Attr::name, Support::shown(key));
      });
    }
  });
  if (!announcements.empty()) {
    actOnWritersMember(random_.among(announcements));
    ++reached_.announcedAgain;
  }
}

/// A new member that the writer announces under an identifier of the replica's range, one that
/// the replica has not given out yet. It lies far enough ahead that the replica cannot give it to
/// a member of its own while the announcement is on its way: then both would refuse the other's.
void Crossing::makeUnderReplicasRange() {
  Kiv::NboAttrLog::Demuxer const& replicas = end(replicaSide).demuxer();
  Kiv::U64 next = replicaAccepts_ ? 3 : 5;
  for (Kiv::U64 step = Kiv::U64{4} << 40; step >= 4; step /= 2) {
    next += replicas.isIssuedHere(Kiv::EntityId{next + step}) ? step : 0;
  }
  Kiv::EntityId const chosen{next + 4 * (100'000 + random_.below(1000))};
  if (!chosenInReplicasRange_.insert(chosen.value).second) {
    return;  // a writer gives no identifier twice on a connection
  }
  std::vector<std::function<void()>> makings;
  forEachEntityCollection(*source_, [&]<class Attr>(Attr, typename Attr::Owner& owner) {
    makings.push_back([this, chosen, held = Kiv::Ptr<typename Attr::Owner>(&owner),
                       key = values_.key<typename Attr::Key>(random_.below(values_.keyCount()))] {
      Kiv::Ptr<Kiv::StreamAdapter> const adapter = held->kivNboAttrLogSa(end(writerSide).out());
      if (!adapter || Attr::map(*held).contains(key) || end(writerSide).demuxer().reactor(chosen)) {
        return;
      }
      {
        Kiv::ScopedFlag const unheard(adapter->kiv_bitSet(), Kiv::ReactorFlags::muted);
        std::apply([&](auto const&... each) { Attr::add(*held, each...); },
                   values_.argumentsFor<Attr>(random_, key));
      }
      auto* const made = const_cast<typename Attr::Type*>(Attr::map(*held)[key]);
      if (!made) {
        return;
      }
      Kiv::Ptr<Kiv::StreamAdapter> const its =
          made->kivNboAttrLogSaIs(adapter->kiv_bitSet() & Kiv::StreamAdapter::inheritedFlagsMask() &
                                      Kiv::ReactorFlags::notificationBitMask(),
                                  1, end(writerSide).out(), adapter->msgChannel());
      its->doEntityIdIs(chosen, end(writerSide).demuxer(), false);
      if (tracesWire_) {
        std::printf("  the writer makes %s[%s] under #%llu, of the replica's range\n", Attr::name,
                    Support::shown(key).c_str(), static_cast<unsigned long long>(chosen.value));
      }
      madeByWriter(*held, Attr::name, Support::shown(key));
      Kiv::announce<Attr>(*held, key);
      // Nothing goes under the identifier before the announcement: one that waits in the owner's
      // flow-out is sent with the member whole.
      if (!adapter->flowOut()) {
        its->doThis();  // its attributes follow, as they would a new member's
        writer_.fill(*made, random_.below(4));
      }
      ++reached_.underReplicasRange;
    });
  });
  if (!makings.empty()) {
    actOnWritersMember(random_.among(makings));
  }
}

void Crossing::madeByWriter(Kiv::Entity const& owner, char const* collection,
                            std::string const& key) {
  if (std::optional<std::string> const path = pathWithin(*source_, owner)) {
    std::string const at = path->empty() ? collection : *path + "." + collection;
    writersMakes_.push_back({at + "[" + key + "]", at, serial_, arrivals_.size()});
  }
}

/// The writer's own reactors keep still: what changes is the writer's doing.
void Crossing::actOnWritersMember(std::function<void()> const& action) {
  Kiv::ScopedValue const quiet(reactorsAct_, false);
  action();
}

// What a connection keeps.

std::pair<std::size_t, std::size_t> Crossing::closeAndCount() {
  isCut_ = true;
  std::size_t const open = Support::liveBlocks();
  for (unsigned side = 0; side < 2; ++side) {
    end(side).close();
  }
  noticeClosings();
  std::size_t const closed = Support::liveBlocks();
  ends_ = {};
  feed_ = writersFeed_ = nullptr;
  std::size_t const gone = Support::liveBlocks();
  return {open - gone, closed - gone};
}

/// A connection at rest keeps what a new one for the same model keeps, however much went over
/// it, and one that has closed keeps a few blocks of its own, whatever it had kept. The slack is
/// for tables that keep their buckets once they have had entries, which a new one has not. Where
/// crossings left the ends apart, the new connection brings them together, and may leave fewer
/// members on the log: each of those that the old one had is allowed what a member costs the new
/// one on average.
void Crossing::checkWhatConnectionsKeep() {
  constexpr std::size_t slack = 16;
  auto const adapters = [this] {
    return std::size_t{end(writerSide).demuxer().reactorCount()} +
           end(replicaSide).demuxer().reactorCount();
  };
  std::size_t const keptAdapters = adapters();
  auto const [kept, keptClosed] = closeAndCount();
  connect();
  drain();
  std::size_t const freshAdapters = adapters();
  auto const [fresh, freshClosed] = closeAndCount();
  std::size_t const perAdapter =
      (fresh + freshAdapters - 1) / std::max<std::size_t>(freshAdapters, 1);
  std::size_t const allowed =
      fresh + slack +
      perAdapter * (keptAdapters > freshAdapters ? keptAdapters - freshAdapters : 0);
  if (kept > allowed || keptClosed > freshClosed + slack / 2) {
    ::Simulation::fail(
        "the connections kept " + std::to_string(kept) + " blocks for " +
        std::to_string(keptAdapters) + " entities on the log, " + std::to_string(keptClosed) +
        " of them once closed; new ones for the same model keep " + std::to_string(fresh) +
        " for " + std::to_string(freshAdapters) + ", and " + std::to_string(freshClosed) + "\n");
  }
  connect();
}
}  // namespace Simulation
