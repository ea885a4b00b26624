// What the crossing storm holds the log to, once a round has come to rest.

#include "tests/simulation/crossing.h"
#include "tests/support/snapshot.h"
#include "tests/support/visit.h"

namespace Simulation {

namespace {

/// A path or a value for a message: keys and strings may be long.
std::string brief(std::string const& text) {
  constexpr std::size_t longest = 160;
  return text.size() <= longest
             ? text
             : text.substr(0, longest / 2) + "...(" + std::to_string(text.size()) + " bytes)..." +
                   text.substr(text.size() - longest / 4);
}

/// The attributes that others decide: a difference in them is one in those.
bool isDerived(std::string const& path) { return path == "chassisId" || path == "engineId"; }

std::string endText(Kiv::Connection const& connection, char const* name) {
  return std::string("the ") + name + "'s end: " + std::to_string(connection.refusedMessages()) +
         " refused, " + std::to_string(connection.unknownEntities()) +
         " for unknown entities, last error '" + std::string(connection.lastError()) + "'\n";
}

/// Whether `path` is `spot` or lies under it.
bool isAtOrUnder(std::string const& path, std::string const& spot) {
  return path.starts_with(spot) && (path.size() == spot.size() || path[spot.size()] == '.');
}

}  // namespace

/// All writes of a round are judged before it fails, since one fault often hides another.
void Crossing::judge() {
  std::vector<std::pair<Write const*, std::string>> failures;
  for (std::size_t index = 0; index < writes_.size(); ++index) {
    Write const& write = writes_[index];
    // What the write replaced, whatever had set it apart, is gone here; at the writer only once
    // the write has reached it. One that never did, refused or overruled on its way, leaves the
    // writer with what it held.
    bool const reachesWriter = !peerForms_ || carrierOf(write);
    auto const isReplaced = [&](auto const& apart) { return isAtOrUnder(apart.first, write.spot); };
    for (auto const& apart : diverged_) {
      if (!reachesWriter && isReplaced(apart)) {
        apartAtTheWriter_.insert(apart);
      }
    }
    std::erase_if(diverged_, isReplaced);
    if (reachesWriter) {
      std::erase_if(apartAtTheWriter_, isReplaced);
    }
    if (isSuperseded(index)) {
      setApartWhatItTookAlong(write);  // a later write replaced its value, but not that
    } else if (std::optional<std::string> const why = judge(write)) {
      failures.emplace_back(&write, *why);
    }
  }
  if (failures.empty()) {
    return;
  }
  constexpr std::size_t shown = 4;
  auto const& [first, why] = failures.front();
  std::string text = described(*first, why) + roundText() + history(first->connection, first->time);
  for (std::size_t index = 1; index < std::min(failures.size(), shown); ++index) {
    text += "and " + described(*failures[index].first, failures[index].second);
  }
  if (failures.size() > shown) {
    text += "and " + std::to_string(failures.size() - shown) + " more such writes\n";
  }
  ::Simulation::fail(text);
}

/// Only a write that no later one overwrote, at its spot or above, can be held to anything.
bool Crossing::isSuperseded(std::size_t index) const {
  return std::any_of(
      writes_.begin() + static_cast<std::ptrdiff_t>(index) + 1, writes_.end(),
      [&](Write const& later) { return isAtOrUnder(writes_[index].spot, later.spot); });
}

/// A crossed write below a member may take the whole member along, which the ends may then hold
/// apart.
void Crossing::setApartWhatItTookAlong(Write const& write) {
  std::optional<std::string> const apart = windowAround(write) ? std::nullopt : crossingOf(write);
  if (apart && *apart != write.spot) {
    diverged_[*apart] = write.time;
  }
}

std::optional<std::string> Crossing::judge(Write const& write) {
  if (std::ranges::any_of(
          diverged_, [&](auto const& apart) { return isAtOrUnder(write.spot, apart.first); })) {
    // What it is in was kept apart, so it was not sent by itself; but it may take that along.
    setApartWhatItTookAlong(write);
    if (write.refused) {
      // Its own spot stays apart too, once what it is in has come together again.
      diverged_[write.spot] = write.time;
    }
    return std::nullopt;
  }
  bool const stands =
      write.probe(*replica_) == write.intended && write.probe(*source_) == write.intended;
  std::optional<Window> const window = windowAround(write);
  reached_.insideWindows += window.has_value();
  if (write.refused) {
    ++reached_.refused;
    diverged_[write.spot] = write.time;  // kept here, and not sent
    // Where this end may write, only a transmission that could overrule it refuses.
    if (!window && !write.mayNotWrite) {
      return "it was refused, though no transmission that could overrule it was open";
    }
    // What was refused is kept only until the writer's word overrules it: a member that the
    // writer names or removes afterwards is as the writer has it, at both ends. That takes knowing
    // what crossed on the way, which the run keeps with `peerForms`.
    if (peerForms_ && write.isMember && write.connection == serial_ && isNamedFreshlyAfter(write)) {
      ++reached_.refusedThenNamed;
      if (write.probe(*replica_) != write.probe(*source_)) {
        return "it was refused, and the writer named the member afterwards, but the replica has " +
               brief(write.probe(*replica_)) + ", the writer " + brief(write.probe(*source_));
      }
    }
    return std::nullopt;
  }
  if (write.connection != serial_) {
    reached_.lostInCuts += !stands;  // lost in a cut, which the next connection repairs
    return std::nullopt;
  }
  // Crossed writes may leave each end with the other's value, in all that they made.
  std::optional<std::string> const apart = window ? std::nullopt : crossingOf(write);
  bool const crossed = apart.has_value();
  if (crossed) {
    diverged_[*apart] = write.time;
  }
  reached_.crossed += crossed && !stands;
  if (stands || crossed) {
    return std::nullopt;
  }
  if (peerForms_ && !window && write.probe(*replica_) == write.probe(*source_) &&
      timeline_.touchAfter(write.spot, write.connection, write.time)) {
    ++reached_.overwrittenByWriter;  // the writer's later frames put both ends to the same state
    return std::nullopt;
  }
  if (std::optional<std::string> const made =
          window ? std::nullopt : writersCrossedMake(write.spot)) {
    ++reached_.crossedWritersMakes;  // within a member that the writer made, which crossed
    diverged_[*made] = write.time;
    return std::nullopt;
  }
  return std::string("it was not refused, and it does not stand: the replica has ") +
         brief(write.probe(*replica_)) + ", the writer " + brief(write.probe(*source_)) +
         (window ? "; it was made " + window->words : "");
}

/// The transmission, open as the write was made, that could still overrule it.
std::optional<Crossing::Window> Crossing::windowAround(Write const& write) const {
  if (write.connection == 0) {
    return std::nullopt;
  }
  // A reactor that answers a message is told before the message has had its full effect.
  Clock const seen = write.frame != 0 ? write.frame : write.time;
  // But one told of a string's last chunk finds nothing of the string pending any more.
  bool const answersLastChunk =
      write.frame != 0 &&
      std::ranges::any_of(timeline_.madeAt(write.frame, Event::Kind::attribute),
                          [&](Event const* event) { return event->path == write.spot; });
  if (std::optional<Clock> const since =
          write.isMember ? std::nullopt
                         : timeline_.halfwaySince(write.spot, write.connection,
                                                  answersLastChunk ? write.time : seen);
      since && !wasRemadeSince(ownerOf(write.spot), *since, write.time)) {
    return Window{"the writer's value half received", "while the writer's value was on its way"};
  }
  for (std::size_t level = 0; level < write.chain.size(); ++level) {
    Step const& step = write.chain[level];
    Event const* const open = timeline_.openAt(step.collection, write.connection, write.time);
    // What was open belonged to the entity that owned the collection then: if the replica has
    // made that anew since, or the writer has announced it under another identifier, it is over.
    if (!open || wasRemadeSince(ownerOf(step.collection), open->time, write.time) ||
        timeline_.isRefiledBefore(*open, seen)) {
      continue;
    }
    bool const wasThere = std::ranges::find(open->members, step.member) != open->members.end() &&
                          !wasRemadeSince(step.member, open->time, write.time);
    if (timeline_.isAbortedBefore(*open, seen)) {
      // Given up: only what was there as it opened, and has not been named, stays in doubt.
      if (wasThere && !timeline_.isNamed(step.member, write.connection, open->time, seen)) {
        return Window{"in doubt since a transmission that was given up",
                      "after " + brief(step.collection) + " was given up without naming " +
                          brief(step.member)};
      }
      continue;
    }
    if (!timeline_.isNamed(step.member, write.connection, open->time, seen)) {
      return Window{wasThere ? "in a window, in doubt since the opening"
                             : "in a window, made or dropped here since the opening",
                    "while " + brief(step.collection) + " was open, and had not named " +
                        brief(step.member) +
                        (wasThere ? ", which was there as it opened"
                                  : ", which the replica made or dropped after it opened")};
    }
  }
  return std::nullopt;
}

/// Whether the replica made a member at `member`, or dropped one, between the two moments. One
/// that was refused is kept here only: the member stays as the transmission found it.
bool Crossing::wasRemadeSince(std::string const& member, Clock from, Clock to) const {
  return std::ranges::any_of(writes_, [&](Write const& earlier) {
    return earlier.time > from && earlier.time < to && earlier.isMember && !earlier.refused &&
           isAtOrUnder(member, earlier.spot);
  });
}

/// If the write is one of the crossings that the docs name, what it may have set apart.
std::optional<std::string> Crossing::crossingOf(Write const& write) const {
  Kiv::U64 const receipt = peerForms_ ? receiptOf(write) : neverReceived;
  // A write that never reached the writer crossed nothing, unless the writer's frames took away
  // what it was made in before it could go.
  bool const isGoneAtBoth =
      receipt == neverReceived && write.probe(*replica_) == write.probe(*source_);
  if (Event const* const removal = timeline_.removalAfter(write.spot, write.connection, write.time);
      removal && (crossed(*removal, receipt) || isGoneAtBoth)) {
    return removal->path;  // the writer removed what it was made in, or made, meanwhile
  }
  for (Step const& step : write.chain) {
    // A member that the writer first heard of after it had opened the collection crossed the
    // opening, and all of it with the member: the writer's close sweeps it here, and the
    // announcement makes it there. Any opening after the write may be the one.
    for (Event const* opening =
             timeline_.openingAfter(step.collection, write.connection, write.time);
         opening;
         opening = timeline_.openingAfter(step.collection, write.connection, opening->time)) {
      if (crossed(*opening, receipt) || isGoneAtBoth ||
          (peerForms_ && isCrossedByAnnouncement(*opening, step.member, write.connection))) {
        // Made before the opening of the collection arrived: a write below a member that the
        // peer has not named on this connection takes all of the member along.
        return step.member;
      }
    }
  }
  if (write.isValue) {
    // A value is its own attributes: one that the writer named, or named again, on its way here
    // overwrites what this end set, as a scalar's value does.
    Event const* const named =
        timeline_.after(Event::Kind::named, write.spot, write.connection, write.time);
    return named && crossed(*named, receipt) ? std::optional(write.spot) : std::nullopt;
  }
  if (write.isMember) {
    if (Event const* const announced =
            timeline_.after(Event::Kind::announced, write.spot, write.connection, write.time);
        announced && crossed(*announced, receipt)) {
      // Removed here while the writer announced it: the announcement makes it anew here.
      return write.spot;
    }
    // Made, or made anew, after the writer had announced the member and before its attributes
    // followed, which overwrite what this end made. Where the harness knows when the writer
    // received the write, a value that landed on the member and left before it is enough: the
    // member may have been announced in an earlier round of the connection.
    bool const wasAnnounced = peerForms_ || timeline_.before(Event::Kind::announced, write.spot,
                                                             write.connection, write.time);
    // A member made at both ends at once: each end's values cross the other's, and each end may
    // keep the other's.
    std::vector<Event const*> const values =
        timeline_.valuesBelowAfter(write.spot, write.connection, write.time);
    bool const crossesValues =
        !values.empty() &&
        (crossed(*values.front(), receipt) || std::ranges::any_of(values, [&](Event const* value) {
           return crossed(*value, valueReceipt(write, value->path));
         }));
    if (peerForms_ && isTransmittedByBothAtOnce(write)) {
      return write.spot;  // each end's close sweeps what the other's named
    }
    return wasAnnounced && crossesValues ? std::optional(write.spot) : std::nullopt;
  }
  std::string const entity = write.chain.empty() ? "" : write.chain.back().member;
  bool const wasAnnounced =
      peerForms_ || entity.empty() ||
      timeline_.before(Event::Kind::announced, entity, write.connection, write.time);
  Event const* overwrite =
      timeline_.after(Event::Kind::attribute, write.spot, write.connection, write.time);
  if (Event const* const chunk =
          timeline_.after(Event::Kind::chunk, write.spot, write.connection, write.time);
      chunk && (!overwrite || chunk->time < overwrite->time)) {
    overwrite = chunk;
  }
  if (wasAnnounced && overwrite && crossed(*overwrite, receipt)) {
    return write.spot;  // made after its entity had been announced, before its attributes followed
  }
  return std::nullopt;
}

Crossing::Arrival const* Crossing::carrierOf(Write const& write) const {
  // The frame that carries the write's state to the writer: a value, a member or its removal at
  // the write's spot. A string sent in parts has reached the writer with its last part, or with
  // the abort that ends it once a part has gone; an abort ahead of its first part only drops the
  // value that it replaced.
  // A member or a value made, or made anew, is carried by its announcement; one deleted, by
  // its removal, or by the close of a full transmission of its collection, which leaves it out.
  bool const leavesOne = write.intended != "nothing";
  std::string const collection = write.isMember ? write.chain.back().collection : "";
  bool hasBegun = false;  // a part of the write's string has reached the writer
  auto const carriesIt = [&](Arrival const& arrival) {
    return std::ranges::any_of(arrival.events, [&](Event const& event) {
      if (write.isMember && !leavesOne && event.kind == Event::Kind::closed &&
          event.path == collection) {
        return true;
      }
      if (event.path != write.spot) {
        return false;
      }
      if (!write.isMember) {
        bool const ends = event.kind == Event::Kind::attribute ||
                          (event.kind == Event::Kind::abandoned && hasBegun);
        hasBegun = hasBegun || event.kind == Event::Kind::chunk;
        return ends;
      }
      return leavesOne ? event.kind == Event::Kind::announced || event.kind == Event::Kind::named
                       : event.kind == Event::Kind::removed;
    });
  };
  auto const found = std::ranges::find_if(arrivals_, [&](Arrival const& arrival) {
    return arrival.connection == write.connection && arrival.offset >= write.sentFrom &&
           carriesIt(arrival);
  });
  return found != arrivals_.end() ? &*found : nullptr;
}

Kiv::U64 Crossing::receiptOf(Write const& write) const {
  if (Arrival const* const carrier = carrierOf(write)) {
    return carrier->writerSent;
  }
  // A member made anew goes as its removal, then its announcement; where the peer has named the
  // new member first, this end sends no announcement, and the removal alone carries it.
  Arrival const* removal = nullptr;
  // A write that never went, as one that the writer's frames overruled here first, or a deletion
  // of what this end had removed already, leaves the writer with the last thing that this end
  // said of the spot before it: that frame is the one that the writer's may have crossed.
  Arrival const* carrier = nullptr;
  bool const leavesOne = write.intended != "nothing";
  for (Arrival const& arrival : arrivals_) {
    if (arrival.connection != write.connection) {
      continue;
    }
    if (write.isMember && leavesOne && !removal && arrival.offset >= write.sentFrom &&
        std::ranges::any_of(arrival.events, [&](Event const& event) {
          return event.kind == Event::Kind::removed && event.path == write.spot;
        })) {
      removal = &arrival;
    }
    if (arrival.offset < write.sentFrom &&
        std::ranges::any_of(arrival.events,
                            [&](Event const& event) { return event.path == write.spot; })) {
      carrier = &arrival;
    }
  }
  return removal ? removal->writerSent : carrier ? carrier->writerSent : neverReceived;
}

Kiv::U64 Crossing::valueReceipt(Write const& write, std::string const& path) const {
  if (!peerForms_) {
    return neverReceived;
  }
  for (Arrival const& arrival : arrivals_) {
    if (arrival.connection == write.connection && arrival.offset >= write.sentFrom &&
        std::ranges::any_of(arrival.events, [&](Event const& event) {
          return (event.kind == Event::Kind::attribute || event.kind == Event::Kind::chunk) &&
                 event.path == path;
        })) {
      return arrival.writerSent;
    }
  }
  return neverReceived;
}

bool Crossing::isTransmittedByBothAtOnce(Write const& write) const {
  for (Arrival const& arrival : arrivals_) {
    if (arrival.connection != write.connection || arrival.offset < write.sentFrom) {
      continue;
    }
    for (Event const& close : arrival.events) {
      if (close.kind != Event::Kind::closed || !close.path.starts_with(write.spot + ".")) {
        continue;
      }
      // The writer opened the collection before the replica's close reached it, and the replica
      // had closed its own before the writer's opening reached it.
      for (Event const* opening = timeline_.openingAfter(close.path, write.connection, write.time);
           opening; opening = timeline_.openingAfter(close.path, write.connection, opening->time)) {
        if (opening->sentAt < arrival.writerSent && arrival.offset < opening->replicaHadSent) {
          return true;
        }
      }
    }
  }
  return false;
}

bool Crossing::isCrossedByAnnouncement(Event const& opening, std::string const& member,
                                       unsigned connection) const {
  // Any of them: a member that the replica announces anew, as one that it has taken into a
  // member that the writer made anew, may cross an opening that its first announcement did not.
  return std::ranges::any_of(arrivals_, [&](Arrival const& arrival) {
    return arrival.connection == connection && arrival.offset < opening.replicaHadSent &&
           opening.sentAt < arrival.writerSent &&
           std::ranges::any_of(arrival.events, [&](Event const& event) {
             return event.kind == Event::Kind::announced && event.path == member;
           });
  });
}

bool Crossing::isNamedFreshlyAfter(Write const& write) const {
  std::vector<Event const*> const namings =
      timeline_.namingsAfter(write.spot, write.connection, write.time);
  // A naming that the writer sent before a frame of the replica's about the member reached it
  // crossed that frame, and says nothing of what the writer holds now. The frame may have waited
  // for room at the replica as the naming arrived, and been written only later.
  auto const crossesAFrameOfTheReplicas = [&](Event const* naming) {
    return std::ranges::any_of(arrivals_, [&](Arrival const& arrival) {
      return arrival.connection == write.connection && naming->sentAt < arrival.writerSent &&
             std::ranges::any_of(arrival.events, [&](Event const& event) {
               return isAtOrUnder(write.spot, event.path) || isAtOrUnder(event.path, write.spot);
             });
    });
  };
  return !namings.empty() && std::ranges::none_of(namings, crossesAFrameOfTheReplicas);
}

bool Crossing::crossed(Event const& event, Kiv::U64 receipt) const {
  return !peerForms_ || (receipt != neverReceived && event.sentAt < receipt);
}

/// Where writes were refused or crossed, the ends may differ; everywhere else they are equal.
void Crossing::checkEndsAreEqual() {
  Support::Snapshot const writers = Support::snapshot(*source_);
  Support::Snapshot const replicas = Support::snapshot(*replica_);
  std::set<std::string> stillApart;
  std::string uncovered;
  for (std::string const& path : Support::differingPaths(writers, replicas)) {
    std::string const collection = path.ends_with(".size") ? path.substr(0, path.size() - 5) : "";
    auto const covers = [&](auto const& apart) {
      return isAtOrUnder(path, apart.first) ||
             (!collection.empty() && apart.first.starts_with(collection + "["));
    };
    auto const covering = std::ranges::find_if(diverged_, covers);
    auto const coveringThere = std::ranges::find_if(apartAtTheWriter_, covers);
    if (covering != diverged_.end()) {
      stillApart.insert(covering->first);
    } else if (coveringThere != apartAtTheWriter_.end()) {
      stillApart.insert(coveringThere->first);
    } else if (std::optional<std::string> const made =
                   writersCrossedMake(collection.empty() ? path : collection)) {
      ++reached_.crossedWritersMakes;
      diverged_[*made] = clock_;  // apart, as a crossed write of the replica's leaves it
      stillApart.insert(*made);
    } else if (!isDerived(path) && std::ranges::count(uncovered, '\n') < 6) {
      uncovered += "  " + brief(path) + ": the writer has " +
                   brief(Support::valueAt(writers, path)) + ", the replica " +
                   brief(Support::valueAt(replicas, path)) + "\n" + lastWriteAt(path);
    }
  }
  if (!uncovered.empty()) {
    ::Simulation::fail(std::string("the ends differ where no write was refused or crossed:\n") +
                       uncovered + roundText() + history(serial_, clock_));
  }
  // A member that was kept and not sent stays apart from the writer's, unseen, until a new
  // connection sends everything again: only then have the ends come together for good.
  auto const isTogether = [&](auto const& apart) {
    return !stillApart.contains(apart.first) && apart.second < lastConnected_;
  };
  std::erase_if(diverged_, isTogether);
  std::erase_if(apartAtTheWriter_, isTogether);
}

std::optional<std::string> Crossing::writersCrossedMake(std::string const& path) const {
  // The replica wrote nothing there this round: what it sends there is its state, as its full
  // transmissions send it.
  bool const isUnwritten =
      std::ranges::none_of(writes_, [&](Write const& write) { return write.spot == path; });
  for (WritersMake const& make : writersMakes_) {
    if (!isAtOrUnder(path, make.member) && path != make.collection) {
      continue;
    }
    bool const crossed = std::any_of(
        arrivals_.begin() + static_cast<std::ptrdiff_t>(make.arrivalsBefore), arrivals_.end(),
        [&](Arrival const& arrival) {
          // On the connection that it was made on, or on the next, whose full transmissions
          // cross as they begin.
          return arrival.connection >= make.connection &&
                 std::ranges::any_of(arrival.events, [&](Event const& event) {
                   // The replica's opening of the collection, or its own announcement of the
                   // key: then both ends made the member at once, and their attributes cross.
                   // So does the replica's state there, which its sending of the member whole
                   // carried on its way as the writer made it: two full transmissions at once.
                   return (event.kind == Event::Kind::opened && event.path == make.collection) ||
                          (event.kind == Event::Kind::announced && event.path == make.member) ||
                          (isUnwritten && event.kind == Event::Kind::attribute &&
                           event.path == path);
                 });
        });
    if (crossed) {
      return make.member;
    }
  }
  return std::nullopt;
}

/// What the adapters of a tree on `out` hold of the peer's: half a string, or a full transmission
/// that is open or that left members in doubt; a line for each.
std::string heldByAdapters(Kiv::Entity const& root, Kiv::Ptr<Kiv::NboAttrLog::Out> const& out) {
  static constexpr char const* phases[] = {"open", "closing", "aborted"};
  std::string lines;
  std::function<void(Kiv::Entity const&, std::string const&)> visit;
  visit = [&](Kiv::Entity const& entity, std::string const& path) {
    std::string const where = "  " + brief(path.empty() ? "the root" : path);
    auto const adapter = entity.kivNboAttrLogSa(out);
    if (Kiv::NboAttrLog::FlowIn* const flow = adapter ? adapter->flowIn() : nullptr) {
      lines += where + ": attribute " + std::to_string(flow->aid()) +
               (flow->hasPartialString() ? ", a string half received" : "") + "\n";
    }
    Kiv::NboAttrLog::Transmission* const transmission = adapter ? adapter->transmission() : nullptr;
    Support::visitAsItsClass(entity, [&]<class E>(E const& typed) {
      Snmp::forEach(Snmp::allAttributes<E>(), [&]<class Attr>(Attr) {
        if constexpr (Attr::shape == Snmp::Shape::collection) {
          if (auto const* const held =
                  transmission ? transmission->collection(Attr::id) : nullptr) {
            lines += where + "." + Attr::name + ": a transmission " +
                     phases[static_cast<int>(held->phase)] + "\n";
          }
          if constexpr (Attr::ofEntities) {
            for (auto const& member : Attr::map(typed)) {
              visit(*member, (path.empty() ? "" : path + ".") + Attr::name + "[" +
                                 Support::shown(member->fwkKey()) + "]");
            }
          }
        }
      });
    });
  };
  visit(root, "");
  return lines;
}

/// The replica's last write in the round at `path` or above it, as a line; none if there is none.
std::string Crossing::lastWriteAt(std::string const& path) const {
  std::string const collection = path.ends_with(".size") ? path.substr(0, path.size() - 5) : "";
  auto const last = std::ranges::find_if(writes_.rbegin(), writes_.rend(), [&](Write const& write) {
    return isAtOrUnder(path, write.spot) ||
           (!collection.empty() && write.isMember && write.chain.back().collection == collection);
  });
  return last == writes_.rend()
             ? ""
             : "    last written there by #" + std::to_string(last->time) + ": " +
                   brief(last->spot) + " " + brief(last->what) +
                   (last->refused ? ", refused" : "") + "\n    path: " + pathOf(*last) + "\n";
}

void Crossing::checkNothingIsStuck() const {
  for (unsigned side = 0; side < 2; ++side) {
    if (end(side).demuxer().hasFlowOut()) {
      ::Simulation::fail(std::string(side == writerSide ? "the writer" : "the replica") +
                         " has something left to send that never goes, at rest\n" + roundText() +
                         history(serial_, clock_));
    }
    if (end(side).demuxer().hasIncompleteInput()) {
      Kiv::Entity const& root = side == writerSide ? *source_ : *replica_;
      std::string const open = heldByAdapters(root, end(side).out());
      char const* const what = open.find("half received") != std::string::npos
                                   ? " still holds part of a string"
                               : !open.empty() ? " still holds a transmission open"
                                               : " still holds part of a frame";
      ::Simulation::fail(std::string(side == writerSide ? "the writer" : "the replica") + what +
                         ", at rest:\n" + open + roundText() + history(serial_, clock_));
    }
  }
}

void Crossing::checkNothingIsInDoubt() const {
  for (unsigned side = 0; side < 2; ++side) {
    if (end(side).demuxer().hasTransmissions()) {
      Kiv::Entity const& root = side == writerSide ? *source_ : *replica_;
      ::Simulation::fail(std::string(side == writerSide ? "the writer" : "the replica") +
                         " still holds members in doubt, at rest:\n" +
                         heldByAdapters(root, end(side).out()) + roundText() +
                         history(serial_, clock_));
    }
  }
  if (witnesses_.seeRemovedMember()) {
    ::Simulation::fail(std::string("a removed member is still alive at the replica\n") +
                       roundText());
  }
}

Crossing::Framing Crossing::framingOf(Write const& write) const {
  Framing framing = Framing::newConnection;
  for (Begun const& begun : begun_) {
    if (begun.connection == write.connection && begun.time <= write.time) {
      framing = begun.framing;
    }
  }
  return framing;
}

/// The kind of path that a write took, in a few words, so that failures can be told apart.
std::string Crossing::pathOf(Write const& write) const {
  static constexpr char const* depths[] = {"the root's", "a member's", "a member's member's"};
  static constexpr char const* framings[] = {"markers on a new connection", "a mode",
                                             "markers by hand"};
  std::size_t const depth = std::min<std::size_t>(write.chain.size() - write.isMember, 2);
  std::string path = std::string(write.byReactor ? "a reactor" : "the application") + ", " +
                     (write.isValue    ? std::string("a value in ") + depths[depth] + " collection"
                      : write.isMember ? std::string("a member of ") + depths[depth] + " collection"
                                       : std::string(depths[depth]) + " attribute") +
                     ", under " + framings[static_cast<int>(framingOf(write))];
  std::optional<Window> const window = windowAround(write);
  path += window            ? std::string(", ") + window->kind
          : write.isInSweep ? ", during a sweep"
                            : ", outside any window";
  bool const stringCame = std::ranges::any_of(write.chain, [&](Step const& step) {
    Event const* const open = timeline_.openAt(step.collection, write.connection, write.time);
    return open && timeline_.hasRootStringArrived(write.connection, open->time, write.time);
  });
  path += timeline_.isHalfwayThroughRootString(write.connection, write.time)
              ? ", a string of the root half received"
          : stringCame ? ", a string of the root received in the window"
                       : "";
  path += write.mayNotWrite ? ", the replica may not write" : "";
  path += write.followsRaise ? ", after a reactor raised" : "";
  path += end(writerSide).unknownEntities() != 0 ? ", the writer met unknown entities" : "";
  path += timeline_.hasStrayClosing() ? ", a closing that the connection had not opened" : "";
  return path;
}

std::string Crossing::roundText() const {
  static constexpr char const* framings[] = {"markers on a new connection", "a mode",
                                             "markers by hand"};
  return std::string("round: ") + framings[static_cast<int>(framing_)] +
         (wholeResends_ ? ", members sent whole" : "") + (wiresGetCut_ ? ", cuts" : "") +
         (hasRaised_ ? ", a reactor raised" : "") +
         (mayNotWrite_ ? ", the replica may not write" : "") + ", connection " +
         std::to_string(serial_) + "\n" + endText(end(writerSide), "writer") +
         endText(end(replicaSide), "replica");
}

/// What the replica had been delivered about `time`; all of the round, and its writes, if traced.
std::string Crossing::history(unsigned connection, Clock time) const {
  std::string text = "what the replica had been delivered about then:\n" +
                     timeline_.around(connection, time, traces_);
  for (Write const& write : traces_ ? writes_ : std::vector<Write>{}) {
    text += "  #" + std::to_string(write.time) + " on connection " +
            std::to_string(write.connection) + ": " +
            (write.byReactor ? "a reactor: " : "the application: ") + brief(write.spot) + " " +
            brief(write.what) + (write.refused ? ", refused\n" : "\n");
  }
  return text;
}

std::string Crossing::described(Write const& write, std::string const& why) const {
  return "write #" + std::to_string(write.time) + " on connection " +
         std::to_string(write.connection) + ": " + brief(write.spot) + " " + brief(write.what) +
         ": " + why + "\npath: " + pathOf(write) + "\n" + (peerForms_ ? receiptText(write) : "");
}

/// Where the write stood in the two streams, for telling a crossing from a write that was lost.
std::string Crossing::receiptText(Write const& write) const {
  Kiv::U64 const receipt = receiptOf(write);
  return "the replica's stream stood at " + std::to_string(write.sentFrom) +
         (write.wroteAtOnce ? " and the write went at once; " : " and the write waited; ") +
         (receipt == neverReceived ? std::string("nothing of it reached the writer\n")
                                   : "it reached the writer when the writer's stood at " +
                                         std::to_string(receipt) + "\n");
}

}  // namespace Simulation
