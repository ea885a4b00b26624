// Local writes wherever they can reach while the peer sends its whole state. While the peer's full
// transmission is open, a change that it can still overrule is held back, kept here and counted;
// once its close has been applied, what this end writes is its own, kept and sent once. A member
// whose owner is in doubt is in doubt, a transmission ends with its connection, and a failure on
// the way is counted or closes the connection, and leaves nothing in doubt.
//
// Each row plays one such write between two real connections joined by a relay, and compares the
// whole models of both ends and the counts of both.

#include "tests/attrlog/receiving.h"
#include "tests/attrlog/relay.h"
#include "tests/support/heap.h"
#include "tests/support/link.h"
#include "tests/support/transcript.h"

namespace Receiving {
namespace {

using Kiv::Connection;
using Support::Shortage;
using testing::Contains;
using testing::HasSubstr;
using SyncMode = Kiv::StreamAdapter::SyncMode;

constexpr char const* collision = "a local change collided with a transmission from the peer";
constexpr char const* readOnlyChange = "local change to a read-only replica";

enum class Framing { markers, mode };

/// The collections that the rows write to, in the order of their identifiers.
constexpr AttributeId all[] = {view, community, notificationConfig, vrf};
constexpr Framing framings[] = {Framing::markers, Framing::mode};

/// The members that the replica holds and the writer has deleted unheard, two in each collection.
/// The writer's transmission names the others: view b, community b, notification config "kept"
/// and vrf blue.
std::array<String8, 2> staleIn(AttributeId collection) {
  switch (collection) {
    case view: return {"a", "a2"};
    case community: return {"a", "c"};
    case notificationConfig: return {"gone", "gone2"};
    default: return {"blue2", "blue3"};
  }
}

bool hasVrf(Snmp::Config const& config, String8 const& name) {
  return config.vrfMap()[L3::VrfName(name)] != nullptr;
}

Ptr<Snmp::SpecificNotificationConfig> s1Of(Snmp::Config const& config, String8 const& name) {
  auto const owner = config.notificationConfig(name);
  return owner ? owner->notification("s1") : nullptr;
}

/// Answers the deletion of the first stale member of one collection, as the sweep makes it, with a
/// write of this end's. `spared` is then the other stale member of that collection.
struct Sweeper : Snmp::Config::Notifiee {
  using Answer = std::function<void(Snmp::Config& config, String8 const& spared)>;

  void onView(Kiv::Name name) override { check(view, name, !notifier()->view(name)); }
  void onCommunity(Kiv::Name name) override {
    check(community, name, !notifier()->community(name));
  }
  void onNotificationConfig(Kiv::Name name) override {
    check(notificationConfig, name, !notifier()->notificationConfig(name));
  }
  void onVrf(L3::VrfName name) override {
    check(vrf, name.value(), !hasVrf(*notifier(), name.value()));
  }
  void onNotificationException(AttributeId /*id*/) override {
    if (passesOn) {
      throw;
    }
  }

  void check(AttributeId collection, String8 const& name, bool isGone) {
    auto const stale = staleIn(collection);
    if (collection != on || !isGone || !answer || (name != stale[0] && name != stale[1])) {
      return;
    }
    spared = name == stale[0] ? stale[1] : stale[0];
    std::exchange(answer, nullptr)(*const_cast<Snmp::Config*>(notifier().ptr()), spared);
  }

  AttributeId on = 0;
  Answer answer;
  String8 spared;
  bool passesOn = false;  ///< what the answer raises reaches the sweep
};

/// Where the replica writes: inside the window, once a frame has arrived, or as the sweep deletes.
enum class Window {
  none,     ///< the sweep
  opening,  ///< the opening marker of the collection, or the mode
  contact,  ///< the first frame of the writer's `contact`
};

/// What the replica shows once everything is quiet. The writer refuses nothing, and the whole
/// models of both ends are equal.
struct Outcome {
  U64 refusals = 0;
  char const* error = "";  ///< how `lastError()` begins; empty for empty
};

Outcome const collided{1, collision};
Outcome const keptAndSent{};

/// One row: a write in the window or in answer to the sweep, and what must come of it.
struct Row {
  std::string what = {};
  Framing framing = Framing::markers;
  AttributeId collection = 0;  ///< that the markers frame, and whose sweep the replica answers
  Window window = Window::none;
  Sweeper::Answer write = nullptr;  ///< given the stale member that it is to reach
  /// What the write leaves on both ends, if it is to stand; null if it is not.
  bool (*stands)(Snmp::Config const& config, String8 const& name) = nullptr;
  Outcome expected = {};
  bool onNewConnection = false;
  void (*beforeClose)(Snmp::Config& source) = nullptr;  ///< the writer's, inside its transmission
  Connection::Access writerAccess = Connection::Access::shared();
};

std::string nameOf(Row const& row) {
  return std::string(row.framing == Framing::markers ? "markers, " : "mode, ") +
         (row.onNewConnection ? "new connection, " : "") +
         (row.window == Window::none ? "as it sweeps: " : "in the window: ") + row.what;
}

/// A writer that has filled its replica over a first connection, and what the replica keeps.
struct Ends {
  explicit Ends(Connection::Access writerAccess = Connection::Access::shared())
      : access(writerAccess) {
    for (char const* name : {"a", "a2", "b"}) {
      source->viewIs(name)->subtreeIs({"1.3", Snmp::included});
    }
    for (char const* name : {"a", "b", "c"}) {
      source->communityIs(name)->viewIs("v");
    }
    for (char const* name : {"gone", "gone2", "kept"}) {
      source->notificationConfigIs(name, "")->notificationIs("s1", "");
    }
    source->vrfIs("blue", true);
    for (char const* name : {"blue2", "blue3"}) {
      source->vrfIs(name, false);
    }
    relay->writer->publish(source);
    relay->settle();
    replica = dir->entity<Snmp::Config>("snmp");
    sweeper->notifierIs(replica);
    sweeper->isRegisteredNotifieeIs(true);
  }

  /// The writer deletes the stale members, and the replica does not hear of it: the deletions are
  /// lost, or made while no connection is open, in which case a new one is opened to catch up.
  void forget(bool onNewConnection) {
    relay->losesDeletions = true;
    if (onNewConnection) {
      hangUpAtRest();
    }
    for (AttributeId const collection : all) {
      for (String8 const& name : staleIn(collection)) {
        collection == view                 ? void(source->viewDel(name))
        : collection == community          ? void(source->communityDel(name))
        : collection == notificationConfig ? void(source->notificationConfigDel(name))
                                           : void(source->vrfDel(L3::VrfName(name)));
      }
    }
    relay->settle();
    if (onNewConnection) {
      relay = std::make_unique<Support::Relay>(access, dir);
    }
    relay->losesDeletions = false;
    isNew = onNewConnection;
  }

  void hangUpAtRest() {
    relay->hangUp();
    relay->settle();
    EXPECT_FALSE(relay->replica->isOpen());
    EXPECT_EQ(relay->replica->lastError(), "") << "at rest";
  }

  Kiv::StreamAdapter& writersAdapter() const {
    return *source->kivNboAttrLogSa(relay->writer->out());
  }

  /// The writer writes a frame of a synchronisation mode.
  void modeIs(SyncMode mode) const {
    Kiv::NboAttrLog::writeMessage(relay->writer->out(),
                                  {writersAdapter().entityId(), Kiv::FwkAttr::syncMode}, mode);
  }

  /// The writer names every member of the collections, each whole, as a full transmission does.
  void name(std::span<AttributeId const> collections) const {
    auto const each = [](auto const& map, auto notify) {
      for (auto const& member : map) {
        notify(member->fwkKey());
      }
    };
    writersAdapter().syncModeIs(SyncMode::synchronizing);
    for (AttributeId const collection : collections) {
      if (collection == view) {
        each(source->viewMap(), [&](Kiv::Name const& key) { source->viewNotify(key); });
      } else if (collection == community) {
        each(source->communityMap(), [&](Kiv::Name const& key) { source->communityNotify(key); });
      } else if (collection == notificationConfig) {
        each(source->notificationConfigMap(),
             [&](Kiv::Name const& key) { source->notificationConfigNotify(key); });
      } else {
        each(source->vrfMap(), [&](L3::VrfName const& key) { source->vrfNotify(key); });
      }
    }
    writersAdapter().syncModeIs(SyncMode::unsynchronized);
  }

  /// The writer sends its whole state: the collections between markers, one after another, each
  /// composed once the last has arrived; or all at once, in a mode of the root. On a new connection
  /// that is its first transmission, which frames each collection itself. The writer composes the
  /// part that holds the row's collection whole before the replica gets any of it. Then the replica
  /// writes: in the window, or as the sweep deletes the first stale member of that collection.
  void transmit(Row const& row) {
    if (row.window == Window::none) {
      sweeper->on = row.collection;
      sweeper->answer = row.write;
    }
    if (isNew || row.framing == Framing::mode) {
      bool const byMode = row.framing == Framing::mode;
      part(
          row,
          [&] {
            if (isNew) {
              relay->writer->publish(source);
            }
            if (byMode) {
              modeIs(SyncMode::synchronizing);
            }
            if (!isNew) {
              name(all);
            }
          },
          [&] {
            if (byMode) {
              modeIs(SyncMode::synchronized);
            }
          });
      return;
    }
    for (AttributeId const framed : all) {
      Row const other{.collection = framed};
      part(
          framed == row.collection ? row : other,
          [&] {
            sendMarker(framed, Marker::open);
            name({&framed, 1});
          },
          [&] { sendMarker(framed, Marker::close); });
    }
  }

  /// One part of a transmission, which holds the row's collection if `row` is not another's.
  void part(Row const& row, std::function<void()> const& open, std::function<void()> const& close) {
    relay->holds = true;
    open();
    relay->settle();
    if (row.beforeClose) {
      row.beforeClose(*source);
    }
    close();
    relay->settle();
    if (row.window != Window::none) {
      relay->release([&](Support::Frame const& frame) { return arrives(frame, row); });
      relay->settle();
      row.write(*replica, staleIn(row.collection)[1]);
      relay->settle();
    }
    relay->holds = false;
    relay->release();
    relay->settle();
  }

  void sendMarker(AttributeId id, Marker type) const {
    writersAdapter().sendTransactionMarker(id, type, 0);
  }

  /// Whether the row's window opens behind this frame.
  static bool arrives(Support::Frame const& frame, Row const& row) {
    Header const& header = frame.header;
    if (row.window == Window::contact) {
      return header.attributeId == contact;
    }
    return row.framing == Framing::mode
               ? header.attributeId == Kiv::FwkAttr::syncMode
               : header.attributeId == row.collection && header.code == Header::transactionMarker;
  }

  /// Everything is quiet: the counts of both ends, and their whole models.
  void expect(Outcome const& outcome) const {
    relay->settle();
    Connection const& writer = *relay->writer;
    Connection const& replicaEnd = *relay->replica;
    EXPECT_TRUE(writer.isOpen()) << writer.lastError();
    EXPECT_EQ(writer.lastError(), "");
    EXPECT_EQ(writer.refusedMessages(), 0U);
    EXPECT_EQ(writer.unknownEntities(), 0U);
    EXPECT_TRUE(replicaEnd.isOpen()) << replicaEnd.lastError();
    EXPECT_EQ(replicaEnd.refusedMessages(), outcome.refusals) << replicaEnd.lastError();
    if (*outcome.error != '\0') {
      EXPECT_THAT(std::string(replicaEnd.lastError()), testing::StartsWith(outcome.error));
    } else {
      EXPECT_EQ(replicaEnd.lastError(), "");
    }
    EXPECT_EQ(replicaEnd.unknownEntities(), 0U);
    EXPECT_FALSE(replicaEnd.demuxer().hasIncompleteInput()) << "a transmission is left open";
    EXPECT_EQ(Support::difference(*source, *replica), "");
  }

  Connection::Access access;
  Ptr<Kiv::Dir> dir = Kiv::make<Kiv::Dir>();
  std::unique_ptr<Support::Relay> relay = std::make_unique<Support::Relay>(access, dir);
  Ptr<Snmp::Config> source = Snmp::configFactory("snmp");
  Ptr<Snmp::Config> replica;
  Ptr<Sweeper> sweeper = Kiv::make<Sweeper>();
  bool isNew = false;
};

/// A write of this end's to the member `name` of a collection, and what it leaves there.
struct Write {
  char const* what;
  AttributeId collection;
  void (*make)(Snmp::Config& config, String8 const& name);
  bool (*stands)(Snmp::Config const& config, String8 const& name);
  char const* sent;  ///< in the frames that carry it; null for a deletion, which may travel as a
                     ///< member without it
};

Write const writes[] = {
    {"a community's acl", community,
     [](Snmp::Config& c, String8 const& name) {
       if (auto const member = c.community(name)) {
         member->aclIs("x");
       }
     },
     [](Snmp::Config const& c, String8 const& name) {
       auto const member = c.community(name);
       return member && member->acl() == "x";
     },
     "acl = 'x'"},
    {"a view's subtree", view,
     [](Snmp::Config& c, String8 const& name) {
       if (auto const member = c.view(name)) {
         member->subtreeIs({"1.3.6", Snmp::excluded});
       }
     },
     [](Snmp::Config const& c, String8 const& name) {
       auto const member = c.view(name);
       return member && member->subtreeMap()["1.3.6"] != nullptr;
     },
     "subtree = ('1.3.6'"},
    {"a notification config's member", notificationConfig,
     [](Snmp::Config& c, String8 const& name) {
       if (auto const member = s1Of(c, name)) {
         member->enabledIs(Snmp::notifEnabled);
       }
     },
     [](Snmp::Config const& c, String8 const& name) {
       auto const member = s1Of(c, name);
       return member && member->enabled() == Snmp::notifEnabled;
     },
     "enabled = 'notifEnabled'"},
    {"create a notification config's member", notificationConfig,
     [](Snmp::Config& c, String8 const& name) {
       if (auto const member = c.notificationConfig(name)) {
         member->notificationIs("s2", "");
       }
     },
     [](Snmp::Config const& c, String8 const& name) {
       auto const member = c.notificationConfig(name);
       return member && member->notification("s2") && member->notification("s1");
     },
     "notification('s2', '') is #"},
    {"delete a notification config's member", notificationConfig,
     [](Snmp::Config& c, String8 const& name) {
       if (auto const member = c.notificationConfig(name)) {
         member->notificationDel("s1");
       }
     },
     [](Snmp::Config const& c, String8 const& name) {
       auto const member = c.notificationConfig(name);
       return member && !member->notification("s1");
     },
     nullptr},
    {"delete a view's subtree", view,
     [](Snmp::Config& c, String8 const& name) {
       if (auto const member = c.view(name)) {
         member->subtreeDel("1.3");
       }
     },
     [](Snmp::Config const& c, String8 const& name) {
       auto const member = c.view(name);
       return member && member->subtreeMap().empty();
     },
     nullptr},
    {"a notification config's own strip", notificationConfig,
     [](Snmp::Config& c, String8 const& name) {
       if (auto const member = c.notificationConfig(name)) {
         member->stripIs("x");
       }
     },
     [](Snmp::Config const& c, String8 const& name) {
       auto const member = c.notificationConfig(name);
       return member && member->strip() == "x";
     },
     "strip = 'x'"},
};

/// The writes above reach a stale member: in the window they collide, and as the sweep deletes
/// they make it this end's. On a new connection as on the first.
std::vector<Row> writeRows() {
  std::vector<Row> rows;
  for (Write const& write : writes) {
    for (bool const onNewConnection : {false, true}) {
      for (Framing const framing : framings) {
        Row row{write.what, framing, write.collection, Window::opening,
                write.make, nullptr, collided};
        row.onNewConnection = onNewConnection;
        rows.push_back(row);
        row.window = Window::none;
        row.stands = write.stands;
        row.expected = keptAndSent;
        rows.push_back(row);
      }
    }
  }
  return rows;
}

/// The writer's contact, right before the close of its transmission: in one frame, or in many,
/// of which only the first is written before the close.
struct Contact {
  char const* what;
  void (*write)(Snmp::Config& source);
};

Contact const contacts[] = {
    {"a whole contact", [](Snmp::Config& s) { s.contactIs(std::string(10, 'x')); }},
    {"a contact in chunks", [](Snmp::Config& s) { s.contactIs(std::string(400'000, 'x')); }},
};

void makeBlue2(Snmp::Config& config, String8 const& /*stale*/) { config.vrfIs("blue2", true); }

void writeView(Snmp::Config& config, String8 const& stale) { config.community(stale)->viewIs("x"); }

bool hasViewWritten(Snmp::Config const& config, String8 const& stale) {
  auto const member = config.community(stale);
  return member && member->view() == "x";
}

/// Rows that the writes above do not cover, under each framing.
std::vector<Row> otherRows() {
  std::vector<Row> rows;
  for (Framing const framing : framings) {
    // A member that the writer names, or a member of it, written before it is named.
    for (bool const onNewConnection : {false, true}) {
      rows.push_back(
          {"s1 of the notification config that is named later", framing, notificationConfig,
           Window::opening,
           [](Snmp::Config& c, String8 const&) { s1Of(c, "kept")->enabledIs(Snmp::notifEnabled); },
           nullptr, collided, onNewConnection});
      rows.push_back({"the acl of the community that is named later", framing, community,
                      Window::opening,
                      [](Snmp::Config& c, String8 const&) { c.community("b")->aclIs("x"); },
                      nullptr, collided, onNewConnection});
    }
    // A string of the root inside the window, whole or in chunks, leaves it as it is.
    for (Contact const& contact : contacts) {
      std::string const after = std::string("after ") + contact.what + ", ";
      rows.push_back({after + "re-set a vrf in doubt", framing, vrf, Window::contact, makeBlue2,
                      nullptr, collided, false, contact.write});
      rows.push_back({after + "write a stale community's view", framing, community, Window::none,
                      writeView, hasViewWritten, keptAndSent, false, contact.write});
      rows.push_back({after + "create vrf blue3", framing, vrf, Window::none,
                      [](Snmp::Config& c, String8 const&) { c.vrfIs("blue3", true); },
                      [](Snmp::Config const& c, String8 const&) { return c.vrf("blue3"); },
                      keptAndSent, false, contact.write});
    }
    // An end that may not write cannot make the member its own, and says so.
    rows.push_back({.what = "a read-only end writes a stale community's view",
                    .framing = framing,
                    .collection = community,
                    .write = writeView,
                    .expected = {1, readOnlyChange},
                    .writerAccess = Connection::Access::source()});
  }
  return rows;
}

void play(Row const& row) {
  SCOPED_TRACE(nameOf(row));
  Ends ends(row.writerAccess);
  ends.forget(row.onNewConnection);
  ASSERT_TRUE(ends.replica && ends.replica->community("c") && hasVrf(*ends.replica, "blue3"));
  ends.transmit(row);
  ends.expect(row.expected);
  if (row.window == Window::none) {
    EXPECT_FALSE(ends.sweeper->answer) << "the sweep reached no stale member";
  }
  if (row.stands) {
    String8 const reached =
        row.window == Window::none ? ends.sweeper->spared : staleIn(row.collection)[1];
    EXPECT_TRUE(row.stands(*ends.replica, reached)) << "undone here";
    EXPECT_TRUE(row.stands(*ends.source, reached)) << "not sent";
  }
}

TEST(InDoubt, AWriteThatTheTransmissionCanOverruleIsCountedAndOneAfterItsCloseIsKeptAndSent) {
  for (Row const& row : writeRows()) {
    play(row);
  }
  for (Row const& row : otherRows()) {
    play(row);
  }
}

TEST(InDoubt, AReactorThatRaisesAsTheSweepBeginsIsCountedAndTheSweepCompletes) {
  for (Framing const framing : framings) {
    SCOPED_TRACE(framing == Framing::markers ? "markers" : "mode");
    Ends ends;
    ends.forget(false);
    ends.sweeper->passesOn = true;
    ends.transmit(
        {.framing = framing,
         .collection = community,
         .window = Window::none,
         .write = [](Snmp::Config&, String8 const&) { Kiv::throwRangeException("objection"); }});
    ends.expect({1, "objection"});

    // Nothing is left in doubt, so nothing that this end writes later collides.
    for (auto const& member : ends.replica->communityMap()) {
      member->viewIs("later");
    }
    for (auto const& member : ends.replica->vrfMap()) {
      ends.replica->vrfIs(member->fwkKey(), true);
    }
    ends.expect({1, "objection"});

    ends.relay->hangUp();
    ends.relay->settle();
    EXPECT_FALSE(ends.relay->replica->isOpen());
    EXPECT_EQ(ends.relay->replica->lastError(), "objection") << "a clean hang-up is no error";
  }
}

TEST(InDoubt, AnAdoptionThatRunsOutOfMemoryClosesTheConnectionOrIsCountedOrCompletes) {
  for (Framing const framing : framings) {
    SCOPED_TRACE(framing == Framing::markers ? "markers" : "mode");
    for (std::size_t allocations = 0;; ++allocations) {
      SCOPED_TRACE(allocations);
      Ends ends;
      ends.forget(false);
      Shortage shortage(Shortage::Kind::once, allocations);
      ends.transmit({.framing = framing,
                     .collection = community,
                     .window = Window::none,
                     .write = [&](Snmp::Config& c, String8 const& stale) {
                       Ptr<Snmp::Community> const member = c.community(stale);
                       String8 const value = "x";
                       Shortage::Scope const scope(shortage);
                       member->viewIs(value);
                     }});
      if (!shortage.hasStruck()) {
        EXPECT_GT(allocations, 0U);
        break;
      }
      ends.relay->settle();
      Connection const& replica = *ends.relay->replica;
      if (!replica.isOpen()) {
        EXPECT_EQ(replica.lastError(), "out of memory");
      } else if (replica.refusedMessages() == 0) {
        // It did not fail after all: the member is this end's, on both ends.
        ends.expect(keptAndSent);
        String8 const& stale = ends.sweeper->spared;
        EXPECT_TRUE(hasViewWritten(*ends.replica, stale) && hasViewWritten(*ends.source, stale))
            << "lost without a word";
      } else {
        // The member is left as it was, in doubt, and so is swept.
        ends.expect({1, "out of memory"});
      }
    }
  }
}

/// The replica of a first connection, kept in a `Dir` once that has closed at rest, holding
/// community a and vrf blue.
struct Kept {
  Kept() {
    auto const source = Snmp::configFactory("snmp");
    source->communityIs("a")->viewIs("v");
    source->vrfIs("blue", true);
    Support::Link const first(Connection::Access::shared(), dir);
    replica = first.replicate(source);
    first.near->close();
    first.drain();
    EXPECT_FALSE(first.far->isOpen());
    EXPECT_EQ(first.far->lastError(), "");
  }

  /// A connection whose peer, played by hand, announces the kept root anew.
  std::unique_ptr<Support::RawPeer> connect() const {
    auto peer = std::make_unique<Support::RawPeer>(Connection::Access::shared(), dir);
    peer->send(announcement(text("Snmp::Config"), text("snmp"), root));
    return peer;
  }

  Ptr<Kiv::Dir> dir = Kiv::make<Kiv::Dir>();
  Ptr<Snmp::Config> replica;
};

TEST(InDoubt, ATransmissionEndsWithItsConnectionAndACloseThatAnotherOpenedDeletesNothing) {
  for (Framing const framing : framings) {
    SCOPED_TRACE(framing == Framing::markers ? "markers" : "mode");
    auto const framed = [&](SyncMode mode, Marker type) {
      return framing == Framing::mode
                 ? std::vector<Frame>{message(root, Kiv::FwkAttr::syncMode, encoded(mode))}
                 : std::vector<Frame>{marker(root, community, type), marker(root, vrf, type)};
    };
    for (bool const isOpenedBefore : {true, false}) {
      SCOPED_TRACE(isOpenedBefore ? "opened by a connection that was cut" : "never opened");
      Kept const earlier;
      Support::Snapshot const before = Support::snapshot(*earlier.replica);
      if (isOpenedBefore) {
        auto const cut = earlier.connect();
        for (Frame const& frame : framed(SyncMode::synchronizing, Marker::open)) {
          cut->send(frame);
        }
        EXPECT_TRUE(cut->receive().empty());  // and the hang-up is clean, with nothing unread
        cut->hangUp();
        for (int round = 0; round < 10 && cut->connection().isOpen(); ++round) {
          cut->connection().service();
        }
        EXPECT_FALSE(cut->connection().isOpen());
        EXPECT_EQ(cut->connection().lastError(),
                  "the stream ended inside a frame or a transmission");
      }
      auto const closing = earlier.connect();
      for (Frame const& frame : framed(SyncMode::synchronized, Marker::close)) {
        closing->send(frame);
      }
      EXPECT_TRUE(closing->connection().isOpen()) << closing->connection().lastError();
      EXPECT_EQ(closing->connection().unknownEntities(), 0U);
      EXPECT_EQ(Support::difference(before, Support::snapshot(*earlier.replica)), "");
    }
  }
}

TEST(InDoubt, AWriteToAKeptMemberTravelsToAPeerThatSendsNoTransmissionOfItsCollection) {
  for (Write const& write : writes) {
    if (!write.sent) {
      continue;
    }
    SCOPED_TRACE(write.what);
    Ends ends;
    ends.hangUpAtRest();
    Support::RawPeer peer(Connection::Access::shared(), ends.dir);
    peer.send(announcement(text("Snmp::Config"), text("snmp"), root));
    ASSERT_TRUE(peer.receive().empty());

    write.make(*ends.replica, staleIn(write.collection)[1]);
    Support::Transcript transcript;
    transcript.classIs(root, Snmp::Config::_fwkType());
    EXPECT_THAT(transcript.lines(peer.receive()), Contains(HasSubstr(write.sent)));
    EXPECT_TRUE(peer.connection().isOpen());
    EXPECT_EQ(peer.connection().refusedMessages(), 0U) << peer.connection().lastError();
  }
}

}  // namespace
}  // namespace Receiving
