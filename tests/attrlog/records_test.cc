// What a connection keeps of the changes that pass through it. A connection's memory follows the
// model, not the number of changes: a record that each removal, refusal or naming leaves behind
// must end, or be bounded by the model. And a record that a removal needs is taken before anything
// changes, so that a lack of memory reaches the caller, or closes the connection, and never the
// process.

#include "orvane/framework/log/names.h"
#include "tests/attrlog/relay.h"
#include "tests/support/heap.h"
#include "tests/support/snapshot.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace {

using Kiv::AttributeId;
using Kiv::Ptr;
using Support::liveBlocks;
using Support::Shortage;
using Access = Kiv::Connection::Access;
using Marker = Kiv::StreamAdapter::AttrTransactionType;

constexpr AttributeId view = 270;
constexpr AttributeId vrf = 279;

/// However many rounds a row runs, what they leave behind stays under this many blocks.
constexpr std::ptrdiff_t fixedBlocks = 16;

/// The name `prefix` followed by `number`.
std::string numbered(char const* prefix, int number) {
  return std::string(prefix).append(std::to_string(number));
}

/// A writer and its replica over a relay, with the replica's roots in a `Dir` of the test's own, so
/// that a replica outlives its connection and a new one can catch it up.
struct Ends {
  explicit Ends(Access writerAccess = Access::shared()) : access(writerAccess) { connect(); }

  /// Replaces both connections, and publishes the writer's configuration on the new one.
  void connect() {
    relay = nullptr;
    relay = std::make_unique<Support::Relay>(access, dir);
    relay->writer->publish(source);
    relay->settle();
    replica = dir->entity<Snmp::Config>("snmp");
  }

  void settle() const { relay->settle(); }

  /// The writer's transmission of one collection, opened, aborted or closed by hand.
  void mark(AttributeId collection, Marker type) const {
    source->kivNboAttrLogSa(relay->writer->out())->sendTransactionMarker(collection, type, 0);
  }

  Access access;
  Ptr<Kiv::Dir> dir = Kiv::make<Kiv::Dir>();
  Ptr<Snmp::Config> source = Snmp::configFactory("snmp");
  Ptr<Snmp::Config> replica;
  std::unique_ptr<Support::Relay> relay;
};

// What a connection keeps follows the model, not the number of changes.

/// A row runs `rounds` rounds between two connections, each of which leaves the models as they
/// were.
struct Row {
  char const* what;
  void (*round)(Ends& ends, int round);
  Access writerAccess = Access::shared();
  void (*prepare)(Ends& ends) = nullptr;
  int rounds = 5000;
  Kiv::U64 refusalsPerRound = 0;  ///< at the replica
};

/// The blocks that the rounds after the first few have left behind.
std::ptrdiff_t growth(Ends& ends, Row const& row) {
  constexpr int warmUp = 8;
  for (int round = 0; round < warmUp; ++round) {
    row.round(ends, round);
  }
  std::size_t const before = liveBlocks();
  for (int round = warmUp; round < row.rounds; ++round) {
    row.round(ends, round);
  }
  return static_cast<std::ptrdiff_t>(liveBlocks() - before);
}

Row const rows[] = {
    {"the writer makes a view and the replica removes it",
     [](Ends& e, int) {
       e.source->viewIs("n");
       e.settle();
       e.replica->viewDel("n");
       e.settle();
     }},
    {"the replica makes a view and the writer removes it",
     [](Ends& e, int) {
       e.replica->viewIs("n");
       e.settle();
       e.source->viewDel("n");
       e.settle();
     }},
    {"the replica makes and removes a view while the writer's markers are open",
     [](Ends& e, int) {
       e.mark(view, Marker::open);
       e.settle();
       e.replica->viewIs("n");
       e.replica->viewDel("n");
       e.mark(view, Marker::close);
       e.settle();
     },
     Access::shared(), nullptr, 3000, 2},
    {"the replica makes and removes a view while the writer's close is on its way",
     [](Ends& e, int) {
       e.mark(view, Marker::open);
       e.settle();
       e.relay->holds = true;
       e.mark(view, Marker::close);
       e.settle();
       e.replica->viewIs("n");
       e.replica->viewDel("n");
       e.relay->holds = false;
       e.relay->release();
       e.settle();
     },
     Access::shared(), nullptr, 3000, 2},
    {"a replica that may not write removes the writer's view",
     [](Ends& e, int) {
       e.source->viewIs("n");
       e.settle();
       e.replica->viewDel("n");  // kept here, and refused
       e.source->viewDel("n");
       e.settle();
     },
     Access::source(), nullptr, 5000, 1},
    {"after its abort, the writer sets and removes a vrf under a new key each time",
     [](Ends& e, int round) {
       L3::VrfName const name(Kiv::String8(numbered("vrf", round).c_str()));
       e.source->vrfIs(name, true);
       e.source->vrfDel(name);
       e.settle();
     },
     Access::shared(),
     [](Ends& e) {
       e.mark(vrf, Marker::open);
       e.mark(vrf, Marker::abort);
       e.settle();
     }},
};

TEST(Records, WhatAConnectionKeepsDoesNotGrowWithTheNumberOfChanges) {
  for (Row const& row : rows) {
    SCOPED_TRACE(row.what);
    Ends ends(row.writerAccess);
    if (row.prepare) {
      row.prepare(ends);
    }
    std::ptrdiff_t const blocks = growth(ends, row);
    EXPECT_LT(blocks, fixedBlocks) << static_cast<double>(blocks) / row.rounds << " blocks a round";
    for (Ptr<Kiv::Connection> const& end : {ends.relay->writer, ends.relay->replica}) {
      EXPECT_TRUE(end->isOpen()) << end->lastError();
    }
    EXPECT_EQ(ends.relay->replica->refusedMessages(),
              row.refusalsPerRound * static_cast<Kiv::U64>(row.rounds));
    EXPECT_EQ(ends.relay->writer->refusedMessages(), 0U) << ends.relay->writer->lastError();
    EXPECT_EQ(Support::difference(*ends.source, *ends.replica), "");
  }
}

/// The replica removes `removals` views that the writer's open transmission has not named, each
/// refused, and is then closed by its owner, who still holds it. Gives the blocks that it holds.
std::ptrdiff_t heldByAClosedConnection(int removals) {
  Ends ends;
  for (int i = 0; i < removals; ++i) {
    ends.source->viewIs(numbered("v", i));
  }
  ends.settle();
  ends.mark(view, Marker::open);
  ends.settle();
  for (int i = 0; i < removals; ++i) {
    ends.replica->viewDel(numbered("v", i));
  }
  EXPECT_EQ(ends.relay->replica->refusedMessages(), static_cast<Kiv::U64>(removals));
  ends.relay->replica->close();
  EXPECT_FALSE(ends.relay->replica->isOpen());
  std::size_t const held = liveBlocks();
  ends.relay->replica = nullptr;
  return static_cast<std::ptrdiff_t>(held - liveBlocks());
}

// The window keeps the names of the last removals, however often one of them is told of: a removal
// that waited and is then written departs once. Before, each telling took a place of its own, and
// the name fell out of the window early.
TEST(Records, ANameThatDepartsTwiceKeepsOnePlaceInTheWindow) {
  using Kiv::NboAttrLog::Names;
  Names names;
  Kiv::EntityId const first{5};
  names.reserve(1, 0);
  names.depart(first);
  names.depart(first);
  for (std::size_t other = 1; other < Names::minWindow; ++other) {
    names.reserve(1, 0);
    names.depart({5 + 4 * other});
  }
  EXPECT_EQ(names.state(first), Names::State::departed);
  names.reserve(1, 0);
  names.depart({5 + 4 * Names::minWindow});
  EXPECT_EQ(names.state(first), Names::State::none) << "kept beyond the window";
}

/// Once the transmission has made `after` members here, removes the one that it made `ago` before:
/// the peer has named that key, so the removal is this end's own, and goes.
struct RemovesBehindTheTransmission : Snmp::Config::Notifiee {
  void onCommunity(Kiv::Name name) override {
    if (!notifier()->community(name) || !removed.empty()) {
      return;
    }
    arrived.push_back(name);
    if (arrived.size() == after) {
      removed = arrived[after - ago];
      notifier()->communityDel(removed);
    }
  }

  std::size_t after = 0;
  std::size_t ago = 0;
  std::vector<Kiv::Name> arrived;
  Kiv::Name removed;
};

/// The record of the keys that a full transmission names, at the size of a first sync. With members
/// that only the replica holds strewn among the named keys in map order, a removal of a member that
/// the transmission named long before finds its key named, wherever in the record it lies, and the
/// close, which finds each named key where the last one ended and looks up the others, deletes
/// exactly what the transmission did not name.
TEST(Records, AFullTransmissionOfManyMembersSweepsExactlyWhatItDidNotName) {
  constexpr int kept = 1500;
  constexpr int stale = 300;
  Ends ends;
  for (int number = 0; number < kept; ++number) {
    ends.source->communityIs(numbered("c", number));
  }
  ends.settle();
  ends.relay = nullptr;  // off the log, each end changes what the other has not heard of
  for (int number = 0; number < stale; ++number) {
    ends.replica->communityIs(numbered("stale", number));
    ends.source->communityDel(numbered("c", 5 * number));
  }
  // Each of these arrives at the replica as the transmission names it.
  for (int number = 0; number < kept; ++number) {
    ends.source->communityIs(numbered("new", number));
  }
  Ptr<RemovesBehindTheTransmission> const remover = Kiv::make<RemovesBehindTheTransmission>();
  remover->after = 1000;
  remover->ago = 700;
  remover->notifierIs(ends.replica);
  remover->isRegisteredNotifieeIs(true);
  ends.connect();

  ASSERT_FALSE(remover->removed.empty()) << remover->arrived.size() << " arrived";
  EXPECT_FALSE(ends.source->community(remover->removed));
  EXPECT_EQ(Support::difference(*ends.source, *ends.replica), "");
  EXPECT_EQ(ends.replica->communityMap().size(), static_cast<std::size_t>(2 * kept - stale - 1));
  EXPECT_EQ(ends.relay->replica->refusedMessages(), 0U) << ends.relay->replica->lastError();
  EXPECT_EQ(ends.relay->writer->refusedMessages(), 0U) << ends.relay->writer->lastError();
}

TEST(Records, AClosedConnectionHoldsAFixedNumberOfBlocksWhateverItsRefusals) {
  std::ptrdiff_t const few = heldByAClosedConnection(8);
  std::ptrdiff_t const many = heldByAClosedConnection(5000);
  EXPECT_LT(many - few, fixedBlocks)
      << few << " blocks after 8 refusals, " << many << " after 5000";
}

/// A departure of `member` that carries no names.
Kiv::StreamAdapter::Departure departureOf(Kiv::Entity const* member) {
  Kiv::StreamAdapter::Departure departure;
  departure.member = member;
  return departure;
}

/// Two removals under way on one log at once, of members of different owners: as when a reactor
/// that the first one's leaving sets off makes the second before the first owner has decided.
TEST(Records, EachRemovalUnderWayOnALogKeepsItsOwnDeparture) {
  Ends ends;
  Ptr<Snmp::View> const first = ends.source->viewIs("first");
  Ptr<Snmp::View> const second = ends.source->viewIs("second");
  ends.settle();
  Kiv::NboAttrLog::Demuxer& log = ends.relay->writer->demuxer();
  Ptr<Kiv::StreamAdapter> const owner = ends.source->kivNboAttrLogSa(ends.relay->writer->out());
  Ptr<Kiv::StreamAdapter> const other = first->kivNboAttrLogSa(ends.relay->writer->out());
  ASSERT_TRUE(owner && other);

  log.makeRoomForDeparture();
  owner->departureIs(departureOf(first.ptr()));
  log.makeRoomForDeparture();
  other->departureIs(departureOf(second.ptr()));
  EXPECT_EQ(other->takeDeparture().member, second.ptr());
  EXPECT_EQ(owner->takeDeparture().member, first.ptr());
  EXPECT_EQ(owner->takeDeparture().member, nullptr);
  EXPECT_TRUE(ends.relay->writer->isOpen()) << ends.relay->writer->lastError();

  // One that finds no room made for it would go untold: the connection fails instead.
  Ends fresh;
  Ptr<Kiv::StreamAdapter> const its = fresh.source->kivNboAttrLogSa(fresh.relay->writer->out());
  its->departureIs(departureOf(fresh.source.ptr()));
  EXPECT_FALSE(fresh.relay->writer->isOpen());
  EXPECT_EQ(fresh.relay->writer->lastError(),
            "a member left its collection without the room that its departure needs");
}

// A lack of memory never kills the process. A removal of the replica's, or what a flow-out step
// writes for it, meets it at each allocation in turn.

/// What came of a failed allocation.
struct Tally {
  int raised = 0;     ///< to the caller, before anything changed, on an open connection
  int closed = 0;     ///< "out of memory"
  int completed = 0;  ///< nothing failed that anybody could see
};

/// Runs `change` within the shortage. True if it raised `std::bad_alloc`, in which case it must
/// have changed nothing here and left the connection open; it is then made again with memory
/// enough, as its caller would.
bool raises(Ends& ends, Shortage& shortage, std::function<void()> const& change) {
  Support::Snapshot const before = Support::snapshot(*ends.replica);
  try {
    Shortage::Scope const scope(shortage);
    change();
    return false;
  } catch (std::bad_alloc const&) {
  }
  EXPECT_EQ(Support::difference(before, Support::snapshot(*ends.replica)), "")
      << "it raised, and yet changed something";
  EXPECT_TRUE(ends.relay->replica->isOpen()) << "it raised, and closed the connection";
  change();
  return true;
}

/// One way for the replica's removal of the writer's view `n` to meet a shortage. `play` makes the
/// changes that may fail, and stops once the replica's connection has closed. With memory enough,
/// `atRest` holds of the writer's model.
struct Shortfall {
  char const* what;
  void (*prepare)(Ends& ends);
  bool (*play)(Ends& ends, Shortage& shortage);  ///< whether a change raised
  bool (*atRest)(Snmp::Config const& source);
};

void makeN(Ends& e) {
  e.source->viewIs("n")->subtreeIs({"1.3", Snmp::included});
  e.source->viewIs("b");
  e.settle();
}

Shortfall const shortfalls[] = {
    {"a removal that goes out at once", makeN,
     [](Ends& e, Shortage& shortage) {
       return raises(e, shortage, [&] { e.replica->viewDel("n"); });
     },
     [](Snmp::Config const& source) { return !source.view("n"); }},
    {"a removal held back, and written ahead of the member made anew under its key",
     [](Ends& e) {
       makeN(e);
       e.mark(view, Marker::open);
       e.source->viewNotify("b");
       e.settle();
     },
     [](Ends& e, Shortage& shortage) {
       bool const raised = raises(e, shortage, [&] { e.replica->viewDel("n"); });
       if (!e.relay->replica->isOpen()) {
         return raised;
       }
       e.mark(view, Marker::close);
       e.settle();
       // The new member waits for a flow-out, whose step writes the owed removal ahead of it.
       bool const remade = raises(e, shortage, [&] { e.replica->viewIs("n"); });
       Shortage::Scope const scope(shortage);
       e.relay->replica->service();
       return raised || remade;
     },
     // The replica's member has taken the place of the writer's, whole.
     [](Snmp::Config const& source) {
       return source.view("n") && source.view("n")->subtreeMap().empty();
     }},
};

void failEachAllocationInTurn(Shortfall const& shortfall, Shortage::Kind kind) {
  Tally tally;
  for (std::size_t n = 0;; ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n));
    Ends ends;
    shortfall.prepare(ends);
    Shortage shortage(kind, n);
    bool const raised = shortfall.play(ends, shortage);
    bool const stayedOpen = ends.relay->replica->isOpen();
    ends.settle();
    if (!shortage.hasStruck()) {
      EXPECT_TRUE(stayedOpen && ends.relay->replica->isOpen()) << ends.relay->replica->lastError();
      EXPECT_EQ(Support::difference(*ends.source, *ends.replica), "");
      EXPECT_TRUE(shortfall.atRest(*ends.source)) << "the removal never reached the writer";
      EXPECT_GT(n, 1U) << "the removal allocates nothing";
      break;
    }
    if (!stayedOpen) {
      EXPECT_EQ(ends.relay->replica->lastError(), "out of memory");
    }
    (raised ? tally.raised : stayedOpen ? tally.completed : tally.closed) += 1;
    if (stayedOpen && ends.relay->replica->isOpen()) {
      EXPECT_EQ(Support::difference(*ends.source, *ends.replica), "")
          << "the connection stayed open, and its ends differ";
    } else {
      ends.connect();
      EXPECT_EQ(Support::difference(*ends.source, *ends.replica), "")
          << "a new connection did not catch the replica up";
    }
  }
  testing::Test::RecordProperty(
      std::string(shortfall.what) + (kind == Shortage::Kind::once ? ", once" : ", lasting"),
      std::to_string(tally.raised) + " raised, " + std::to_string(tally.closed) + " closed, " +
          std::to_string(tally.completed) + " completed");
}

TEST(Records, ARemovalThatRunsOutOfMemoryRaisesOrClosesTheConnectionAndNeverKillsTheProcess) {
  for (Shortfall const& shortfall : shortfalls) {
    for (Shortage::Kind const kind : {Shortage::Kind::once, Shortage::Kind::lasting}) {
      SCOPED_TRACE(std::string(shortfall.what) +
                   (kind == Shortage::Kind::once ? ", once" : ", lasting"));
      failEachAllocationInTurn(shortfall, kind);
    }
  }
}

}  // namespace
