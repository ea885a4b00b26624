// What the replica is delivered, turned into events of the timeline as each frame arrives.

#include "tests/simulation/crossing.h"

#include <cstdio>
#include "tests/support/snapshot.h"
#include "tests/support/visit.h"

namespace Simulation {

namespace Log = Kiv::NboAttrLog;
using Kind = Event::Kind;
using Marker = Kiv::StreamAdapter::AttrTransactionType;

namespace {

std::string joined(std::string const& path, char const* name) {
  return path.empty() ? name : path + "." + name;
}

/// Whether a root's announcement is of a configuration: its first type name says.
bool announcesConfiguration(std::string const& payload) {
  constexpr std::size_t nameAt = 1 + 4;  // behind the section's tag and length
  if (payload.size() < nameAt + 4) {
    return false;
  }
  std::size_t const size = Log::loadNumber<Kiv::U32>(payload.data() + nameAt);
  return payload.compare(nameAt + 4, size, Snmp::Config::_fwkType()->fullName().view()) == 0;
}

/// The key in a message of the collection `Attr`.
template <class Attr>
typename Attr::Key keyIn(Support::Frame const& frame) {
  using T = typename Attr::Type;
  auto const in = Kiv::make<Log::In>(frame.payload);
  if constexpr (Attr::ofEntities) {
    if (frame.header.attributeId > 0) {
      return typename Attr::Key(std::get<0>(Snmp::readConstructorArguments<T>(*in)));
    }
  } else if constexpr (Kiv::SelfKeyed<T>) {
    if (frame.header.attributeId > 0) {
      return Log::next<T>(*in).fwkKey();
    }
  }
  return Log::next<typename Attr::Key>(*in);
}

/// The identifier that a member's announcement gives it, which closes the frame, most significant
/// byte first.
unsigned long long carriedIdentifier(Support::Frame const& announcement) {
  std::string const& payload = announcement.payload;
  unsigned long long carried = 0;
  for (std::size_t i = payload.size() - std::min<std::size_t>(payload.size(), 8);
       i < payload.size(); ++i) {
    carried = carried << 8 | static_cast<unsigned char>(payload[i]);
  }
  return carried;
}

}  // namespace

std::optional<std::string> Crossing::deletedMember(Support::Frame const& deletion) const {
  Kiv::StreamAdapter const* const adapter =
      end(replicaSide).demuxer().addressee(deletion.header.entityId);
  Kiv::Entity const* const owner = adapter ? adapter->kivNotifierEntity() : nullptr;
  std::optional<std::string> const path = owner ? pathWithin(*replica_, *owner) : std::nullopt;
  std::optional<std::string> member;
  if (path) {
    try {
      Support::visitAsItsClass(*owner, [&]<class E>(E const&) {
        Snmp::forEach(Snmp::allAttributes<E>(), [&]<class Attr>(Attr) {
          if constexpr (Attr::shape == Snmp::Shape::collection) {
            if (Attr::id == -deletion.header.attributeId) {
              member =
                  joined(*path, Attr::name) + "[" + Support::shown(keyIn<Attr>(deletion)) + "]";
            }
          }
        });
      });
    } catch (Kiv::Exception const&) {
      return std::nullopt;  // a message that the replica will refuse too
    }
  }
  return member;
}

/// A frame has arrived whole and is about to be applied.
void Crossing::delivered(Support::Frame const& frame, Kiv::U64 offset) {
  checkStrayClosing();  // of the frame before, which has been applied by now
  frame_ = ++clock_;
  frameCloses_ = false;
  frameAnnounces_.clear();
  std::vector<Event> events = eventsOf(frame, frame_);
  traceFrame("replica", frame, offset, events);
  for (Event& event : events) {
    event.sentAt = offset;
    event.replicaHadSent = sentBy(replicaSide);
    bool const isOfRootString =
        event.kind == Kind::chunk && event.path.find_first_of(".[") == std::string::npos;
    reached_.stringsInWindows += isOfRootString && timeline_.isInsideTransmission(serial_);
    timeline_.add(std::move(event));
    Event const& added = timeline_.last();
    frameCloses_ = frameCloses_ || added.kind == Kind::closed;
    if (added.kind == Kind::announced && added.entity != 0) {
      frameAnnounces_ = added.path;
    }
    if (added.isStray && !frameIsStray_) {
      // Reactors keep still, so that whatever changes now is the log's doing.
      frameIsStray_ = true;
      changesBeforeStray_ = witnesses_.memberChanges();
    }
  }
}

/// A frame of the replica's is about to be applied by the writer.
void Crossing::arrivedAtWriter(Support::Frame const& frame, Kiv::U64 offset) {
  if (!peerForms_) {
    traceFrame("writer", frame, offset, {});
    return;
  }
  arrivals_.push_back({serial_, offset, sentBy(writerSide), eventsOf(frame, clock_, writerSide)});
  traceFrame("writer", frame, offset, arrivals_.back().events);
  for (Event const& event : arrivals_.back().events) {
    // Both ends announced the member at once, and the writer had given it a name of the
    // replica's range: our runtime there files it under the replica's name alone, as a peer does
    // that answers only to the last name that it was given, while the replica sends under the
    // writer's. What the replica writes to the member is then lost there, as the docs' first
    // limit says, for as long as the connection lasts.
    Kiv::Entity const* const held =
        event.kind == Event::Kind::announced ? entityAt(*source_, event.path) : nullptr;
    Kiv::Ptr<Kiv::StreamAdapter> const its =
        held ? held->kivNboAttrLogSa(end(writerSide).out()) : nullptr;
    if (its && chosenInReplicasRange_.contains(its->entityId().value) &&
        its->entityId().value != event.entity) {
      diverged_[event.path] = clock_;
      ++reached_.namesOfTheReplicasRangeLost;
    }
  }
}

/// With SIMULATION_WIRE set, prints each frame as it goes on, with what it means at that end.
void Crossing::traceFrame(char const* toward, Support::Frame const& frame, Kiv::U64 offset,
                          std::vector<Event> const& events) const {
  if (!tracesWire_) {
    return;
  }
  Log::MsgHeader const& header = frame.header;
  Kiv::Connection const& at = end(toward[0] == 'r' ? replicaSide : writerSide);
  std::printf(
      "  @%u to the %s at %llu (it refused %llu, unknown %llu): entity %llu attribute %d "
      "code %u, %zu bytes\n",
      static_cast<unsigned>(clock_), toward, static_cast<unsigned long long>(offset),
      static_cast<unsigned long long>(at.refusedMessages()),
      static_cast<unsigned long long>(at.unknownEntities()),
      static_cast<unsigned long long>(header.entityId.value), static_cast<int>(header.attributeId),
      static_cast<unsigned>(header.code), frame.payload.size());
  if (header.code == Log::MsgHeader::memberAnnouncement) {
    std::printf("      it carries #%llu\n", carriedIdentifier(frame));
  }
  for (Event const& event : events) {
    std::printf("      %s\n", event.text().c_str());
  }
}

/// A closing that this connection had not opened deletes nothing.
void Crossing::checkStrayClosing() {
  if (std::exchange(frameIsStray_, false) && witnesses_.memberChanges() != changesBeforeStray_) {
    ::Simulation::fail(std::string("a closing that connection ") + std::to_string(serial_) +
                       " had not opened changed members of the replica\n" + roundText() +
                       history(serial_, clock_));
  }
}

std::vector<Event> Crossing::eventsOf(Support::Frame const& frame, Clock time,
                                      unsigned side) const {
  Log::MsgHeader const& header = frame.header;
  if (header.entityId == Kiv::EntityId::logRoot()) {
    bool const isOurs =
        header.attributeId == Kiv::FwkAttr::announcement && announcesConfiguration(frame.payload);
    return isOurs ? std::vector<Event>{{Kind::announced, time, serial_, ""}} : std::vector<Event>{};
  }
  Kiv::StreamAdapter const* const adapter = end(side).demuxer().addressee(header.entityId);
  Kiv::Entity const* const entity = adapter ? adapter->kivNotifierEntity() : nullptr;
  Snmp::Config const& root = side == replicaSide ? *replica_ : *source_;
  std::optional<std::string> const path = entity ? pathWithin(root, *entity) : std::nullopt;
  std::vector<Event> events;
  if (path) {
    try {
      Support::visitAsItsClass(
          *entity, [&](auto const& typed) { events = eventsOfClass(typed, frame, *path, time); });
    } catch (Kiv::Exception const&) {
      // A message that the replica will refuse too: it bears on no write.
    }
  }
  return events;
}

/// The paths of the members of the collection `Attr` of `owner`.
template <class Attr>
std::vector<std::string> membersOf(typename Attr::Owner const& owner, std::string const& path) {
  std::vector<std::string> members;
  for (auto const& member : Attr::map(owner)) {
    members.push_back(path + "[" + Support::shown(member->fwkKey()) + "]");
  }
  return members;
}

template <class E>
std::vector<Event> Crossing::eventsOfClass(E const& entity, Support::Frame const& frame,
                                           std::string const& path, Clock time) const {
  Log::MsgHeader const& header = frame.header;
  std::vector<Event> events;
  auto const add = [&](Kind kind, std::string where, bool byMode = false) {
    events.push_back({kind, time, serial_, std::move(where), byMode});
  };
  // What an opening finds is what it may delete.
  auto const open = [&]<class Attr>(Attr, bool byMode) {
    std::string const here = joined(path, Attr::name);
    events.push_back(
        {Kind::opened, time, serial_, here, byMode, false, false, membersOf<Attr>(entity, here)});
    events.back().entity = header.entityId.value;
  };
  if (header.attributeId == Kiv::FwkAttr::syncMode && frame.payload.size() >= 4) {
    bool const opens = Log::loadNumber<Kiv::U32>(frame.payload.data()) ==
                       static_cast<Kiv::U32>(Kiv::StreamAdapter::SyncMode::synchronizing);
    Snmp::forEach(Snmp::allAttributes<E>(), [&]<class Attr>(Attr attribute) {
      if constexpr (Attr::shape == Snmp::Shape::collection) {
        opens ? open(attribute, true) : add(Kind::closed, joined(path, Attr::name), true);
      }
    });
    return events;
  }
  bool const isMarker = header.code == Log::MsgHeader::transactionMarker;
  Snmp::forEach(select(Snmp::allAttributes<E>(), Snmp::changes), [&]<class Attr>(Attr attribute) {
    using T = typename Attr::Type;
    if (Attr::id != std::abs(header.attributeId)) {
      return;
    }
    std::string const here = joined(path, Attr::name);
    if constexpr (Attr::shape == Snmp::Shape::collection) {
      auto const type = isMarker ? static_cast<Marker>(frame.payload.at(0)) : Marker::abort;
      if (isMarker) {
        type == Marker::open    ? open(attribute, false)
        : type == Marker::abort ? add(Kind::aborted, here)
                                : add(Kind::closed, here);
      } else {
        add(header.attributeId < 0 ? Kind::removed
            : Attr::ofEntities     ? Kind::announced
                                   : Kind::named,
            here + "[" + Support::shown(keyIn<Attr>(frame)) + "]");
        if (header.code == Log::MsgHeader::memberAnnouncement) {
          events.back().entity = carriedIdentifier(frame);
        }
      }
    } else if constexpr (std::same_as<T, Kiv::String8>) {
      if (isMarker) {
        add(Kind::abandoned, here);
      } else if (frame.payload.size() >= Log::chunkPrefixSize) {
        Kiv::U32 const total = Log::loadNumber<Kiv::U32>(frame.payload.data());
        Kiv::U32 const offset = Log::loadNumber<Kiv::U32>(frame.payload.data() + 4);
        bool const isLast = offset + frame.payload.size() - Log::chunkPrefixSize == total;
        add(isLast ? Kind::attribute : Kind::chunk, here);
        events.back().ofString = true;
        events.back().entity = header.entityId.value;
      }
    } else if (!isMarker) {
      add(Kind::attribute, here);
    }
  });
  return events;
}

}  // namespace Simulation
