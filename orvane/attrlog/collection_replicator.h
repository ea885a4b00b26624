#pragma once

#include <algorithm>
#include <vector>

#include "orvane/attrlog/state_adapter.h"

namespace Snmp {

/// A keyed collection, of values or of entities.
///
/// A change travels as the present state of one key. A full transmission is an opening marker,
/// every member in map order, and a closing marker, at which the receiver deletes what was not
/// named. It may pause at any member; the keys that changed meanwhile follow it.
template <class Attr>
class KIV_HIDDEN CollectionReplicatorOf final : public CollectionReplicator {
  using Owner = typename Attr::Owner;
  using Key = typename Attr::Key;
  using T = typename Attr::Type;
  using Map = typename Attr::Map;
  using Member = typename Map::Member;
  using Flag = StateAdapter::Flag;
  using Verdict = StateAdapter::Verdict;
  using Marker = StateAdapter::AttrTransactionType;

 public:
  constexpr CollectionReplicatorOf() noexcept
      : CollectionReplicator(Attr(), Attr::ofEntities ? Kind::members : Kind::values) {}

  void onChange(StateAdapter& adapter, void const* key) const override {
    if (key) {
      serializeMember(adapter, key, contentOf(mapOf(adapter)[*static_cast<Key const*>(key)]));
    }
  }

  void serializeMember(StateAdapter& adapter, void const* key, void const* content) const override {
    if constexpr (Attr::ofEntities) {
      // A member made on the peer's behalf gets its adapter here, before any reactor can change it.
      if (adapter.has(Flag::applyingReceived) && !adapter.has(Flag::changingSyncMode)) {
        adapter.attachMember(const_cast<T*>(static_cast<T const*>(content)));
        if (!content) {
          named(adapter, *static_cast<Key const*>(key));
        }
        return;
      }
    }
    Key const& memberKey = *static_cast<Key const*>(key);
    bool const isApplied = adapter.has(Flag::applyingReceived);
    Kiv::StreamAdapter::Departure departure;  // of a member that this end removes
    Verdict const verdict = admitRemoval(adapter, key, !content && !isApplied, departure);
    // What the peer's transmission holds back leaves the key to the peer's member.
    if (StateAdapter::Replacement* const replacement = adapter.replacement();
        replacement && !isApplied && verdict != Verdict::heldBack &&
        replacement->position == position() &&
        *static_cast<Key const*>(replacement->key) == memberKey) {
      replacement->isChangedHere = true;
    }
    bool const isKeptHere = verdict == Verdict::heldBack || verdict == Verdict::travelsWhole;
    if (!content && (isApplied || !isKeptHere)) {
      // A member that the peer or the close removes is in doubt no more. One that this end
      // removes against the peer's transmission stays so: what it makes anew there is held back.
      named(adapter, memberKey);
    }
    if constexpr (Attr::ofEntities) {
      if (isKeptHere && content) {
        // Kept here only. It is on the log all the same, so that this end can tell of it later.
        adapter.memberAdapterFor(Attr::id, const_cast<T&>(*static_cast<T const*>(content)));
      }
    }
    if (verdict == Verdict::send) {
      send(adapter, memberKey, static_cast<T const*>(content), departure.names);
    }
    if constexpr (Attr::ofEntities) {
      // What the leaving member cut short was given up, as its removal follows: while that is
      // owed, the peer may still name the member again, and otherwise it never goes.
      if (departure.cutShort != 0 && adapter.owesRemoval(position(), memberKey)) {
        adapter.owedRemovalCutShort(position(), memberKey, departure);
      } else if (departure.cutShort != 0 && verdict != Verdict::send) {
        adapter.closeWhatWasCutShort(departure);
      }
    }
  }

  bool serialize(StateAdapter& adapter) const override {
    if (Verdict const verdict = adapter.admit(*this); verdict != Verdict::send) {
      return verdict == Verdict::nothingToSend;
    }
    FlowRecord* const flow = adapter.flowRecord();
    if (!adapter.has(Flag::inFlowOutStep)) {
      // No markers and no pausing: each member is written or marked as if it had just changed.
      std::vector<Key> keys;
      for (auto const& member : mapOf(adapter)) {
        keys.push_back(member->fwkKey());
      }
      for (Key const& key : keys) {
        onChange(adapter, &key);
      }
      return !adapter.flowRecord();
    }
    return (!flow->isDue(position()) || transmitWhole(adapter, *flow)) &&
           sendDirtyKeys(adapter, *flow);
  }

  void receive(StateAdapter& adapter, Incoming const& message) const override {
    if (message.id < 0) {
      Key const key = Kiv::NboAttrLog::next<Key>(message.in);
      if (message.resends) {
        onChange(adapter, &key);
        return;
      }
      if constexpr (Attr::ofEntities) {
        vacate(adapter, key);
      }
      named(adapter, key);  // first: reactors that answer it find the key decided
      settled(adapter, key, /*peerRemovedIt=*/true);
      Attr::del(ownerOf(message), key);
    } else if constexpr (Attr::ofEntities) {
      receiveMember(adapter, message);
    } else if constexpr (Kiv::SelfKeyed<T>) {
      T const value = Kiv::NboAttrLog::next<T>(message.in);
      receiveValue(adapter, message, value.fwkKey(), value);
    } else {
      Key const key = Kiv::NboAttrLog::next<Key>(message.in);
      receiveValue(adapter, message, key, key, Kiv::NboAttrLog::next<T>(message.in));
    }
  }

  Standing standing(StateAdapter const& adapter, void const* key) const override {
    Key const& memberKey = *static_cast<Key const*>(key);
    StateAdapter::Transmission::Collection const* const open = adapter.transmitted(Attr::id);
    return open ? standingIn(adapter, *open, memberKey, Kiv::reversedHash(memberKey))
                : Standing::named;
  }

  /// The same, given the peer's open transmission of the collection and the key's hash as the
  /// maps keep it.
  static Standing standingIn(StateAdapter const& adapter,
                             StateAdapter::Transmission::Collection const& open,
                             Key const& memberKey, Kiv::U32 hash) {
    bool const isInDoubt = open.listsDoubt ? open.marked && (*markedKeys(open))[memberKey]
                           : open.namesByPresence
                               ? !memberAt(adapter, memberKey) && !isNaming(adapter, memberKey)
                               : !open.named || !namedKeys(open)->contains(memberKey, hash);
    if (!isInDoubt) {
      return Standing::named;
    }
    return open.phase == Phase::closing ? Standing::closing : Standing::inDoubt;
  }

  Standing standingOf(StateAdapter const& adapter, Kiv::Entity const& member) const override {
    if constexpr (Attr::ofEntities) {
      Key const key = static_cast<T const&>(member).fwkKey();
      return standing(adapter, &key);
    } else {
      return Standing::named;
    }
  }

  void markMembers(StateAdapter& adapter,
                   StateAdapter::Transmission::Collection& open) const override {
    if (Attr::ofEntities && mapOf(adapter).size() == 0 && adapter.hasNotificationActive()) {
      // As in a first synchronisation: nothing is to be written down for each key named.
      open.namesByPresence = true;
    } else {
      open.named = std::make_unique<NamedKeys>();
    }
    if (mapOf(adapter).size() != 0) {
      auto marks = std::make_unique<MarkedKeys>();
      for (auto const& member : mapOf(adapter)) {
        marks->valueIs(member->fwkKey(), true);
      }
      open.marked = std::move(marks);
    }
    attachMembers(adapter);
  }

  std::exception_ptr sweepMembers(StateAdapter& adapter) const override {
    // Chosen first and deleted afterwards, so that it ends even if a reactor puts members back.
    // Each is looked at again in its turn, since a reactor may have made it this end's meanwhile.
    auto& owner = *static_cast<Owner*>(adapter.kivNotifierEntity());
    std::exception_ptr failure;
    try {
      std::vector<Kiv::Ptr<Member>> doomed;
      StateAdapter::Transmission::Collection const* const open = adapter.transmitted(Attr::id);
      for (auto const& member : Attr::map(owner)) {
        if (!open || open->namesByPresence) {
          break;  // every member there has been named
        }
        if (standingIn(adapter, *open, member->fwkKey(), member->fwkHmNext.reversedHash()) !=
            Standing::named) {
          doomed.push_back(member);
        }
      }
      for (Kiv::Ptr<Member> const& member : doomed) {
        if (adapter.streamDemuxer() && member == Attr::map(owner)[member->fwkKey()] &&
            standing(adapter, &member->fwkKey()) != Standing::named) {
          try {
            settled(adapter, member->fwkKey());
            Kiv::ScopedFlag const applying(adapter.kiv_bitSet(), Flag::applyingReceived);
            Attr::del(owner, member->fwkKey());
          } catch (...) {
            failure = failure ? failure : std::current_exception();
          }
        }
      }
    } catch (...) {
      failure = failure ? failure : std::current_exception();
    }
    return failure;
  }

  void transmissionEnds(StateAdapter& adapter,
                        StateAdapter::Transmission::Collection* givenUp) const override {
    if (givenUp && !givenUp->listsDoubt) {
      // What was marked as it opened and has not been named stays in doubt, and nothing else.
      auto doubtful = std::make_unique<MarkedKeys>();
      if (MarkedKeys const* const marks = markedKeys(*givenUp)) {
        for (auto const& entry : *marks) {
          if (!givenUp->named || !namedKeys(*givenUp)->contains(entry->fwkKey())) {
            doubtful->valueIs(entry->fwkKey(), true);
          }
        }
      }
      givenUp->marked = std::move(doubtful);
      givenUp->named.reset();
      givenUp->namesByPresence = false;
      givenUp->listsDoubt = true;
    }
    heldBackRemovalsReweigh(adapter);  // here, and inside the members, as they were in doubt
  }

  void heldBackRemovalsReweigh(StateAdapter& adapter) const override {
    if constexpr (Attr::ofEntities) {
      adapter.heldBackRemovalsReweigh<Key>(*this);
      reweighInMembers(adapter);
    }
  }

  bool holdsBackOnlyWhatIsOpen(StateAdapter const& adapter) const noexcept override {
    if constexpr (Attr::ofEntities) {
      return !adapter.holdsBack<Key>(position()) || adapter.transmitted(Attr::id) ||
             adapter.liesUnderTransmission();
    } else {
      return true;
    }
  }

  void collectHeldBackNames(StateAdapter const& adapter,
                            std::vector<Kiv::EntityId>& into) const override {
    if constexpr (Attr::ofEntities) {
      adapter.collectHeldBackNames<Key>(position(), into);
    }
  }

  void memberChanges(StateAdapter& adapter, void const* key, bool arrives) const override {
    if (arrives && isNaming(adapter, *static_cast<Key const*>(key))) {
      return;  // the member that the peer's naming makes: it names the key
    }
    if (StateAdapter::Transmission::Collection* const open = adapter.transmitted(Attr::id);
        open && open->namesByPresence) {
      writeNamesDown(adapter, *open);
    }
  }

  void namesWrittenDown(StateAdapter const& adapter,
                        StateAdapter::Transmission::Collection& open) const override {
    writeNamesDown(adapter, open);
  }

  void announce(StateAdapter& adapter, Kiv::Entity& member) const override {
    if constexpr (Attr::ofEntities) {
      Key const key = static_cast<T&>(member).fwkKey();
      onChange(adapter, &key);
    }
  }

  void adopt(StateAdapter& adapter, void const* key) const override {
    Key const& memberKey = *static_cast<Key const*>(key);
    named(adapter, memberKey);
    if constexpr (Attr::ofEntities) {
      // Its identifier is the peer's, which has forgotten it, so it gets a new adapter.
      Member const* const member = mapOf(adapter)[memberKey];
      Kiv::Ptr<StateAdapter> const its =
          member ? adapter.memberAdapter(Attr::id, *member) : nullptr;
      if (its && !its->has(Flag::unannounced)) {
        adapter.memberAdapterDel(Attr::id, member);
      }
    }
  }

  void announceAnew(StateAdapter& adapter, Kiv::Entity& member) const override {
    if constexpr (Attr::ofEntities) {
      Key const key = static_cast<T&>(member).fwkKey();
      adopt(adapter, &key);
      if (standing(adapter, &key) == Standing::named && adapter.handlingFlowInFor(Attr::id)) {
        // The peer has named it between its markers: the member goes once they have closed.
        adapter.flowRecordFor(Attr::id).keyIsDirty(position(), key);
        return;
      }
      onChange(adapter, &key);
    }
  }

  void detachMembers(StateAdapter& adapter) const override {
    if constexpr (Attr::ofEntities) {
      for (auto const& member : mapOf(adapter)) {
        adapter.memberAdapterDel(Attr::id, member.ptr());
      }
    }
  }

  void attachMembers(StateAdapter& adapter) const override {
    if constexpr (Attr::ofEntities) {
      for (auto const& member : mapOf(adapter)) {
        adapter.memberAdapterFor(Attr::id, *member);
      }
    }
  }

  AdapterClass const* memberClass() const override {
    if constexpr (Attr::ofEntities) {
      return &adapterClassOf<T>();
    } else {
      return nullptr;
    }
  }

 private:
  static Owner& ownerOf(Incoming const& message) { return static_cast<Owner&>(message.entity); }
  static Map const& mapOf(StateAdapter const& adapter) {
    return Attr::map(*static_cast<Owner const*>(adapter.kivNotifierEntity()));
  }

  /// Weighs again each removal held back by the adapters of the members, at every depth.
  void reweighInMembers(StateAdapter& adapter) const {
    for (auto const& member : mapOf(adapter)) {
      if (!adapter.streamDemuxer() || adapter.streamDemuxer()->heldBackRemovals() == 0) {
        return;  // none left anywhere: the common case, at the cost of a test
      }
      if (Kiv::Ptr<StateAdapter> const its = adapter.memberAdapter(Attr::id, *member)) {
        its->heldBackRemovalsReweigh();
      }
    }
  }

  static T const* contentOf(Member const* member) {
    if constexpr (Attr::ofEntities) {
      return member;
    } else {
      return member ? &member->value() : nullptr;
    }
  }

  /// The keys that the peer has named. A full transmission names them in map order, by hash and
  /// then by key, so while they come in that order they go to the end of an array, with no
  /// allocation for each; one out of order goes to the map.
  class NamedKeys final : public Kiv::ValueMap<Key, bool> {
   public:
    bool contains(Key const& key) const noexcept { return contains(key, Kiv::reversedHash(key)); }
    /// The same, given the key's hash.
    bool contains(Key const& key, Kiv::U32 hash) const noexcept {
      auto const isAt = [&](std::size_t index) {
        return index < inOrder_.size() && inOrder_[index].hash == hash &&
               inOrder_[index].key == key;
      };
      if (!isAt(next_)) {
        // A walk in map order, as the close makes, finds each key where the last one ended.
        auto const before = [hash](InOrder const& each, Key const& sought) {
          return each.hash != hash ? each.hash < hash : each.key < sought;
        };
        auto const found = std::lower_bound(inOrder_.begin(), inOrder_.end(), key, before);
        next_ = static_cast<std::size_t>(found - inOrder_.begin());
        if (!isAt(next_)) {
          return (*this)[key];
        }
      }
      ++next_;
      return true;
    }

    /// Raises, having changed nothing, if there is no memory for it.
    void add(Key const& key) {
      Kiv::U32 const hash = Kiv::reversedHash(key);
      if (inOrder_.empty() || inOrder_.back().hash < hash ||
          (inOrder_.back().hash == hash && inOrder_.back().key < key)) {
        inOrder_.push_back({hash, key});
      } else if (!contains(key)) {
        this->valueIs(key, true);
      }
    }

   private:
    struct InOrder {
      Kiv::U32 hash;
      Key key;
    };
    std::vector<InOrder> inOrder_;  // ascending, as the map orders its members
    mutable std::size_t next_ = 0;  // where the last key found in it ended
  };
  using MarkedKeys = Kiv::ValueMap<Key, bool>;
  using Phase = StateAdapter::Transmission::Phase;

  static NamedKeys* namedKeys(StateAdapter::Transmission::Collection const& open) noexcept {
    return static_cast<NamedKeys*>(open.named.get());
  }
  static MarkedKeys* markedKeys(StateAdapter::Transmission::Collection const& open) noexcept {
    return static_cast<MarkedKeys*>(open.marked.get());
  }

  /// `admit`, which for a member that this end removes also decides whether the peer, which may
  /// still speak of it under its identifiers, is to hear of that.
  Verdict admitRemoval(StateAdapter& adapter, void const* key, bool removesHere,
                       Kiv::StreamAdapter::Departure& taken) const {
    if constexpr (Attr::ofEntities) {
      if (removesHere) {
        Key const& memberKey = *static_cast<Key const*>(key);
        // The member that has just left under this key, if it was on the log.
        Kiv::StreamAdapter::Departure const departure = adapter.takeDeparture();
        bool const isIt = departure.member && departure.member->parentAttrId() == Attr::id &&
                          static_cast<T const*>(departure.member)->fwkKey() == memberKey;
        taken = isIt ? departure : Kiv::StreamAdapter::Departure{};
        Kiv::NboAttrLog::MemberNames const names =
            isIt ? departure.names : Kiv::NboAttrLog::MemberNames{};
        // A member made where a removal is owed has not been told of yet: its names are nobody's.
        bool const wasOwed = adapter.owesRemoval(position(), memberKey);
        Verdict const verdict = adapter.admit(*this, key);  // what it raises forgets the names
        Kiv::Ptr<Kiv::NboAttrLog::Demuxer> const demuxer = adapter.streamDemuxer();
        if ((verdict == Verdict::send || verdict == Verdict::travelsWhole) && demuxer) {
          demuxer->departedIs(names);  // told now, or by the entity told of anew without it
        } else if (verdict == Verdict::heldBack && demuxer && !wasOwed) {
          StateAdapter::OwedRemoval held;
          held.names = names;
          held.isHeldBack = true;
          adapter.removalIsOwed(position(), memberKey, held);
        }
        return verdict;
      }
    }
    return adapter.admit(*this, key);
  }

  /// The peer has named `key`, or it is gone: it is in doubt no more. Raises, having changed
  /// nothing that the record means, if there is no memory for it.
  static void named(StateAdapter const& adapter, Key const& key) {
    StateAdapter::Transmission::Collection* const open = adapter.transmitted(Attr::id);
    if (open && open->listsDoubt) {
      if (MarkedKeys* const marks = markedKeys(*open)) {
        marks->erase(key);
      }
      return;
    }
    if (open && open->namesByPresence) {
      if (memberAt(adapter, key) || isNaming(adapter, key)) {
        return;  // its member names it
      }
      writeNamesDown(adapter, *open);
    }
    if (NamedKeys* const keys = open ? namedKeys(*open) : nullptr) {
      keys->add(key);
    }
  }

  /// The member under `key` here, borrowed; or null.
  static Member const* memberAt(StateAdapter const& adapter, Key const& key) {
    auto const* const owner = static_cast<Owner const*>(adapter.kivNotifierEntity());
    return owner ? Attr::map(*owner)[key] : nullptr;
  }

  /// The key whose member the peer's naming is making or finding in this collection, borrowed;
  /// or null.
  static Key const* namingKey(StateAdapter const& adapter) noexcept {
    Kiv::NboAttrLog::Demuxer const* const demuxer = adapter.streamDemuxer();
    auto const* const making = demuxer ? &demuxer->making() : nullptr;
    return making && making->key && making->id == Attr::id && making->owner == adapter.entityId()
               ? static_cast<Key const*>(making->key)
               : nullptr;
  }
  static bool isNaming(StateAdapter const& adapter, Key const& key) {
    Key const* const naming = namingKey(adapter);
    return naming && *naming == key;
  }

  /// Ends `namesByPresence`: the keys named so far, those of the members and the one that the
  /// peer is naming, are written down, and from now on each as it is named. Raises, having
  /// changed nothing, if there is no memory for that.
  static void writeNamesDown(StateAdapter const& adapter,
                             StateAdapter::Transmission::Collection& open) {
    auto keys = std::make_unique<NamedKeys>();
    if (auto const* const owner = static_cast<Owner const*>(adapter.kivNotifierEntity())) {
      for (auto const& member : Attr::map(*owner)) {
        keys->add(member->fwkKey());
      }
    }
    if (Key const* const naming = namingKey(adapter)) {
      keys->add(*naming);
    }
    open.named = std::move(keys);
    open.namesByPresence = false;
  }

  /// For as long as the peer's naming makes or finds the member under `key`: the key is named
  /// first, so that reactors that answer it find it so. Where the keys named are those of the
  /// members, the key is named by the member that the making leaves there, or written down if
  /// none is left.
  class Naming {
   public:
    Naming(StateAdapter& adapter, Key const& key) : adapter_(adapter), key_(key) {
      StateAdapter::Transmission::Collection const* const open = adapter.transmitted(Attr::id);
      demuxer_ = open && open->namesByPresence ? adapter.streamDemuxer() : nullptr;
      if (demuxer_ && !demuxer_->making().key) {
        demuxer_->makingIs({adapter.entityId(), Attr::id, &key});
      } else {
        demuxer_ = nullptr;
        named(adapter, key);
      }
    }
    Naming(Naming const&) = delete;
    Naming& operator=(Naming const&) = delete;
    ~Naming() {
      if (!demuxer_) {
        return;
      }
      StateAdapter::Transmission::Collection* const open =
          stands_ ? nullptr : adapter_.transmitted(Attr::id);
      if (open && open->namesByPresence && !memberAt(adapter_, key_)) {
        try {
          writeNamesDown(adapter_, *open);  // none is left to name it
        } catch (...) {
          demuxer_->failWithCurrentException();  // the record cannot say what was named
        }
      }
      demuxer_->makingIs({});
    }

    /// The making has given `member`.
    void made(Kiv::Ptr<Member> const& member) noexcept {
      stands_ = member && member->parent() == adapter_.kivNotifierEntity();
    }

   private:
    StateAdapter& adapter_;
    Key const& key_;
    // The log's, which the frame's handling keeps alive; null unless the key is to be named by the
    // member that the making leaves there.
    Kiv::NboAttrLog::Demuxer* demuxer_ = nullptr;
    bool stands_ = false;  // the member made or found stands at the key
  };

  /// The peer has said what `key` holds, and this end is about to hold the same: nothing that this
  /// end had to tell of it is due any more, and no removal there is owed. Called before the change
  /// is applied, so that whatever reactors change in answer is this end's own again. With
  /// `peerRemovedIt`, the peer has removed the member there.
  /// Gives the names of a removal that waited there and now does not go.
  Kiv::NboAttrLog::MemberNames settled(StateAdapter& adapter, Key const& key,
                                       bool peerRemovedIt = false) const noexcept {
    if (FlowRecord* const flow = adapter.flowRecord()) {
      flow->keyIsClean(position(), key);
    }
    if constexpr (Attr::ofEntities) {
      return adapter.removalIsOwedNoMore(position(), key, peerRemovedIt);
    } else {
      return {};
    }
  }

  /// Writes the state of `key`, or marks the key in the flow-out. For a member that has just left,
  /// `departed` are its names, which have departed as its removal was decided.
  void send(StateAdapter& adapter, Key const& key, T const* content,
            Kiv::NboAttrLog::MemberNames departed = {}) const {
    if (!adapter.mayWriteNow(Attr::id) || !write(adapter, key, content)) {
      adapter.flowRecordFor(Attr::id).keyIsDirty(position(), key);
      if (Attr::ofEntities && (!content || adapter.owesRemoval(position(), key))) {
        // A removal waits, with the names that have departed, should the peer's word on the key
        // come first and the removal not go. One that the peer's transmission held back goes now
        // before the member made here, so its names depart with it: the peer that names the key
        // under them has not heard of it, and puts back nothing here.
        StateAdapter::OwedRemoval waits;
        waits.names = departed;
        adapter.removalIsOwed(position(), key, waits);
      }
    } else if (FlowRecord* const flow = adapter.flowRecord()) {
      flow->keyIsClean(position(), key);
    }
  }

  bool write(StateAdapter& adapter, Key const& key, T const* content) const {
    auto const& out = adapter.nboAttrLogOut();
    if (!content) {
      writeMessage(out, {adapter.nameAtPeer(), -Attr::id}, key);
      adapter.removalWasWritten(position(), key);
    } else if constexpr (Attr::ofEntities) {
      if (adapter.owesRemoval(position(), key)) {
        // Another was there. The removal ends the names that the peer knew the other by, so that
        // nothing that it says of them meanwhile reaches the new member. The two go together:
        // once the removal has gone, the peer's word on the key cannot stand in for the member.
        if (!adapter.has(Flag::inFlowOutStep)) {
          return false;  // a setter writes one frame; the flow-out writes the two
        }
        writeMessage(out, {adapter.nameAtPeer(), -Attr::id}, key);
        adapter.removalWasWritten(position(), key);
      }
      return adapter.announceMember(Attr::id, const_cast<T&>(*content));
    } else if constexpr (Kiv::SelfKeyed<T>) {
      writeMessage(out, {adapter.nameAtPeer(), Attr::id}, *content);
    } else {
      writeMessage(out, {adapter.nameAtPeer(), Attr::id}, key, *content);
    }
    return true;
  }

  /// Begins or resumes the full transmission. False if it has paused at a bookmark.
  bool transmitWhole(StateAdapter& adapter, FlowRecord& flow) const {
    using Iterator = typename Map::Iterator;
    if (!flow.has(FlowRecord::skipsFullPass)) {
      bool const resumes = flow.bookmark().has_value();
      if (!resumes && adapter.handlingFlowInFor(Attr::id)) {
        return false;  // it begins once the peer's has closed; begun, it goes on: see `admit`
      }
      if (!resumes) {
        adapter.sendTransactionMarker(Attr::id, Marker::open, 0);
      }
      Map const& map = mapOf(adapter);
      Iterator it = resumes ? Iterator(&map, Kiv::NboAttrLog::kivFlowOutBookmarkDeq<Key>(&flow))
                            : Iterator(&map);
      while (it) {
        send(adapter, it.key(), contentOf(it.ptr()));
        bool const mustRetry = flow.has(FlowRecord::mustRetry);
        if (mustRetry || (++it && !adapter.continueFlowOut())) {
          Kiv::NboAttrLog::kivFlowOutBookmarkEnq(&flow, it.key());
          return false;
        }
      }
    }
    flow.isDueIs(position(), false);
    adapter.sendTransactionMarker(Attr::id, Marker::close, 0);
    return true;
  }

  /// False if keys are left: each is weighed by the send decision, and what it holds back stays.
  bool sendDirtyKeys(StateAdapter& adapter, FlowRecord& flow) const {
    using Iterator = typename FlowRecord::DirtyKeys<Key>::Iterator;
    bool isHeld = false;
    for (Iterator it(flow.dirtyKeys<Key>(position())); it; ++it) {
      if (!adapter.continueFlowOut()) {
        return false;
      }
      if (adapter.admit(*this, &it.key()) != Verdict::send) {
        isHeld = true;
        continue;
      }
      send(adapter, it.key(), contentOf(mapOf(adapter)[it.key()]));
      if (flow.has(FlowRecord::mustRetry)) {
        return false;
      }
    }
    return !isHeld;
  }

  template <class... Arguments>
  void receiveValue(StateAdapter& adapter, Incoming const& message, Key const& key,
                    Arguments const&... arguments) const {
    if (message.resends) {
      onChange(adapter, &key);
      return;
    }
    named(adapter, key);  // first: reactors that answer it find the key named
    settled(adapter, key);
    Attr::add(ownerOf(message), arguments...);
  }

  void receiveMember(StateAdapter& adapter, Incoming const& message) const {
    auto const arguments = readConstructorArguments<T>(message.in);
    Key const& key = std::get<0>(arguments);
    if (message.keyRecordEnd != 0) {
      message.in.skipTo(message.keyRecordEnd);
    }
    if (message.resends) {
      onChange(adapter, &key);
      return;
    }

    // Everything that can be wrong with the message is found before anything is changed.
    Owner& owner = ownerOf(message);
    Kiv::EntityId const memberId = message.in.peekEntityId();
    if (message.demuxer.hasForgotten(memberId) ||
        crossesWhatWaits(adapter, message.demuxer, key, memberId)) {
      // It crossed this end's removal of the member, or what this end has put there since, which
      // the peer is about to apply. The key has been named all the same, and what this end has
      // there now is on its way.
      message.demuxer.unknownEntitiesInc();
      named(adapter, key);
      return;
    }
    Member const* const existing = Attr::map(owner)[key];
    message.demuxer.checkEphemeralEntityDeletion(existing, memberId);
    Kiv::EntityId const vacated = adapter.vacatedName(position(), key);
    bool const isNew = !existing;

    auto const findOrCreate = [&] {
      auto const add = [&](auto const&... each) { return Attr::add(owner, each...); };
      Naming naming(adapter, key);  // first: reactors that answer it find the key named
      naming.made(std::apply(add, arguments));
    };
    // Once: what reactors do from here on is this end's own. A removal that waited there gives
    // way, and does not go.
    Kiv::NboAttrLog::MemberNames const undone = settled(adapter, key);
    Kiv::EntityId const ours = message.demuxer.issuedHereOf(undone);
    // What a reactor raises once the key has changed is raised when everything here is done, as
    // the frame is refused: the names of whatever is at the key are filed all the same. A raise
    // that leaves nothing new at the key stands at once, since nothing is left to file.
    std::exception_ptr failure;
    try {
      Kiv::Expect const guard(Kiv::Exception::nameInUseId);
      Kiv::MsgChannel::DeserializingEidAnchor const anchor(memberId, &owner);
      findOrCreate();
    } catch (Kiv::NameInUseException const&) {
      if (!existing || Attr::map(owner)[key] != existing) {
        keepIfMade(owner, key, existing, failure);  // a reactor's, of the member made
      } else if (!replace(adapter, message.demuxer, owner, key, memberId, findOrCreate, failure)) {
        if (failure) {
          std::rethrow_exception(failure);
        }
        return;
      }
    } catch (...) {
      keepIfMade(owner, key, existing, failure);
    }
    if (adapter.has(Flag::applyingReceived)) {
      onChange(adapter, &key);  // it was there already, so no announcement has attached it
    }
    // This end's announcement of a member that has left there may reach the peer after the
    // peer's own: the peer then files its member under that one's name. So it may where the peer
    // has just removed this end's member, and where this end's removal waited and gives way now.
    // Only the peer's member takes the name, not one that a reactor of its making has put there.
    Kiv::EntityId const earlierName = isNew && vacated != Kiv::EntityId::none() ? vacated : ours;
    if (Member const* const made =
            earlierName != Kiv::EntityId::none() ? Attr::map(owner)[key] : nullptr) {
      Kiv::Ptr<StateAdapter> const its = adapter.memberAdapter(Attr::id, *made);
      if (its && its->entityId() == memberId && its->names().other == Kiv::EntityId::none()) {
        message.demuxer.otherNameIs(*its, earlierName);
      }
    }
    adapter.channelModeIs(Kiv::MsgChannel::Mode::receiving);
    if (failure) {
      std::rethrow_exception(failure);
    }
  }

  /// Whether the peer names under `id`, a name of this end's that names nothing here, a member
  /// that left here untold, as a close's deletion does, while what this end has put at `key`
  /// since waits to be sent: the peer has yet to hear of that.
  bool crossesWhatWaits(StateAdapter const& adapter, Kiv::NboAttrLog::Demuxer const& demuxer,
                        Key const& key, Kiv::EntityId id) const noexcept {
    FlowRecord const* const flow = adapter.flowRecord();
    auto const* const waiting = flow ? flow->dirtyKeys<Key>(position()) : nullptr;
    return waiting && (*waiting)[key] && demuxer.isIssuedHere(id) && !demuxer.addressee(id);
  }

  /// The peer has deleted the member under `key` and made it anew with other arguments: this
  /// end's is deleted, and the peer's made in its place, unless a reactor of the deletion changes
  /// the key, in which case what it leaves there stands. Returns whether the peer's was made. What
  /// the reactors raise is kept in `failure`, and the replacement goes on to its end.
  bool replace(StateAdapter& adapter, Kiv::NboAttrLog::Demuxer& demuxer, Owner& owner,
               Key const& key, Kiv::EntityId memberId, auto const& findOrCreate,
               std::exception_ptr& failure) const {
    // If this end had announced its own meanwhile, the peer may take that one's identifier for
    // the new one.
    Kiv::Ptr<StateAdapter> const replaced = adapter.memberAdapter(Attr::id, *Attr::map(owner)[key]);
    Kiv::EntityId const ours =
        replaced && replaced->isFiled() && demuxer.isIssuedHere(replaced->entityId())
            ? replaced->entityId()
            : Kiv::EntityId::none();
    StateAdapter::Replacement replacement{position(), &key};
    {
      StateAdapter::WatchesReplacement const watching(adapter, replacement);
      try {
        Attr::del(owner, key);
      } catch (...) {
        failure = failure ? failure : std::current_exception();
      }
    }
    adapter.kiv_bitSet().flagIs(Flag::applyingReceived, true);
    // A reactor of the deletion may have changed the key: put back one of its own, with the
    // peer's arguments or with others, or put one back and deleted it again. Either way the key
    // is this end's, and what it has there stands, not the member that the peer announced. A
    // member there that is on its way takes the place of the peer's there too, whose identifier
    // then names nothing here, as it does where the member is gone again and its removal goes.
    // If it is held back, the peer may name its own again, which reaches this one. One that is
    // not on the log at all, as where this end may not write, never reaches the peer, which keeps
    // its own under its identifier: its next naming of the key replaces this one.
    if (replacement.isChangedHere || Attr::map(owner)[key]) {
      adapter.kiv_bitSet().flagIs(Flag::applyingReceived, false);
      Member const* const there = Attr::map(owner)[key];
      Kiv::Ptr<StateAdapter> const its = there ? adapter.memberAdapter(Attr::id, *there) : nullptr;
      if (its && its->has(Flag::unannounced)) {
        demuxer.otherNameIs(*its, memberId);
      } else if (its || !there) {
        demuxer.departedIs({memberId, {}});
        adapter.owedRemovalNamesAlso(position(), key, memberId);
      }
      return false;
    }
    try {
      Kiv::MsgChannel::DeserializingEidAnchor const anchor(memberId, &owner);
      findOrCreate();
    } catch (...) {
      keepIfMade(owner, key, nullptr, failure);
    }
    // Only the peer's member takes the name, not one that a reactor of its making has put in its
    // place: what the peer says under that name is of the member that the reactor removed.
    Member const* const made = Attr::map(owner)[key];
    if (Kiv::Ptr<StateAdapter> const its = made ? adapter.memberAdapter(Attr::id, *made) : nullptr;
        its && its->entityId() == memberId) {
      demuxer.otherNameIs(*its, ours);
    }
    return true;
  }

  /// In a handler: keeps what was raised once a member had been made under `key` in place of
  /// `before`, for the caller to raise once its work is done. A raise that left nothing new there
  /// goes on at once.
  static void keepIfMade(Owner const& owner, Key const& key, Member const* before,
                         std::exception_ptr& failure) {
    if (Member const* const there = Attr::map(owner)[key]; !there || there == before) {
      throw;
    }
    failure = failure ? failure : std::current_exception();
  }

  /// Before the peer's removal of the member under `key` is applied, keeps the identifier of this
  /// end's that the peer may yet take for the member that it makes there next.
  void vacate(StateAdapter& adapter, Key const& key) const {
    Member const* const member = mapOf(adapter)[key];
    Kiv::Ptr<StateAdapter> const its = member ? adapter.memberAdapter(Attr::id, *member) : nullptr;
    Kiv::NboAttrLog::Demuxer* const demuxer = adapter.streamDemuxer();
    if (!its || !demuxer || !its->isFiled() || its->has(Flag::unannounced)) {
      return;
    }
    Kiv::EntityId const ours = demuxer->issuedHereOf(its->names());
    if (ours != Kiv::EntityId::none()) {
      adapter.vacatedIs(position(), key, ours);
    }
  }
};

}  // namespace Snmp
