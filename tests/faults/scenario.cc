/*
 * Defines the steps that an out-of-memory run plays and the world they act on. The constructor
 * builds a watched source tree, a far directory that already has content, and a scratch tree;
 * `connect` joins the two ends over a socket pair and publishes the source. The steps then change
 * the source, directly or through the generic interface, and the drains between them carry the
 * changes across.
 */
#include "tests/faults/scenario.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/support/link.h"
#include "tests/support/sample.h"

namespace Faults {
namespace {

using Kiv::Connection;
using Kiv::GenericIf;
using Kiv::Ptr;
using Op = GenericIf::AttributeOp;

// A quarter longer than the largest message, so it cannot go out in one piece and later steps can
// interrupt it.
std::string const severalChunks(Connection::Out::maxMessageSize() * 5 / 4, 'x');

// Counts the notifications it gets in a counter that belongs to someone else. Without a counter it
// still takes part as a reactor, which is all that the stale and scratch trees need.
struct Tally : Snmp::Config::Notifiee {
  void onContact() override { count(); }
  void onLocation() override { count(); }
  void onSysConfig() override { count(); }
  void onCommunity(Kiv::Name) override { count(); }
  void onView(Kiv::Name) override { count(); }
  void onExtension(Kiv::String8) override { count(); }
  void count() const {
    if (callbacks) {
      ++*callbacks;
    }
  }
  int* callbacks = nullptr;
};

/// Gives `config` so many reactors that telling them takes memory. They hold it weakly.
void watch(World& world, Ptr<Snmp::Config> const& config, int* callbacks = nullptr) {
  // The `<=` makes one reactor more than the iterator can hold inline. `world.reactors` keeps them
  // alive, and their weak hold on `config` lets the last step really free the scratch tree.
  for (Kiv::U32 i = 0; i <= Kiv::SnapshotIterator<Kiv::ReactorList>::inlineCapacity; ++i) {
    auto const tally = Kiv::make<Tally>();
    tally->callbacks = callbacks;
    tally->isWeakReferenceIs(true);
    tally->notifierIs(config);
    tally->isRegisteredNotifieeIs(true);
    world.reactors.push_back(tally);
  }
}

Ptr<GenericIf> operate(World const& w, char const* attribute, Kiv::U32 opId,
                       Ptr<GenericIf> const& index, Ptr<GenericIf> const& value = nullptr) {
  return w.generic->attributeOp({w.generic->attributeId(attribute), opId}, index, value);
}

template <class Refusal>
void expectRefusal(auto request) {
  // Only the expected refusal is caught. A `std::bad_alloc` passes through to the caller of the
  // step, which has to see it to know that the shortage struck.
  try {
    request();
    ADD_FAILURE() << "it was not refused";
  } catch (Refusal const&) {
  }
}

void observeGenerically(World& w) {
  w.generic = Kiv::dynamicCast<Kiv::GenericIfEntity>(Kiv::wrap(w.source));
  auto const observer = Kiv::make<GenericIf::Observer>();
  observer->notifierIs(w.generic);
  observer->isRegisteredNotifieeIs(true);
  w.reactors.push_back(observer);
}

void listViewsInContact(World& w) {
  Kiv::String8 names;
  // The names are gathered in a local string first, so running out of memory during the walk
  // leaves the contact as it was.
  for (auto it = w.generic->attributeIteratorConst(w.generic->attributeId("view")); it; ++it) {
    names += GenericIf::AttributeIteratorConst(it).key()->strRep();
  }
  operate(w, "contact", Op::set, nullptr, Kiv::wrap(names));
}

constexpr Step drain{"drain", [](World& w) { w.drain(); }, Step::drains};

// Order matters: the generic steps need the `generic` that `observeGenerically` sets, and the
// changes behind the long string must come before the next drain to meet it in mid-flight. A step
// that raises is run a second time, so it must reach the same result when its change has already
// been made.
constexpr Step steps[] = {
    {"connect", [](World& w) { w.connect(); }},
    {"set before the first transmission", [](World& w) { w.source->contactIs("early"); }},
    drain,

    {"set a string", [](World& w) { w.source->contactIs("noc"); }},
    {"set a reference", [](World& w) { w.source->sysConfigIs(Snmp::sysConfigFactory("other")); }},
    {"add a member", [](World& w) { w.source->communityIs("public"); }},
    {"set in a member", [](World& w) { w.source->communityIs("public")->aclIs("anybody"); }},
    {"add a value that grows its map",
     [](World& w) {
       w.source->viewIs("system")->subtreeIs(Snmp::ViewSubtree("5", Snmp::included));
     }},
    {"delete a member", [](World& w) { w.source->communityDel("s3cret-community"); }},
    {"reuse a name",
     [](World& w) {
       // The name is taken by a member with another description, so this must be refused and not
       // return that member.
       expectRefusal<Kiv::NameInUseException>([&] { w.source->notificationConfigIs("link", "?"); });
     }},
    drain,

    {"set a long string", [](World& w) { w.source->locationIs(severalChunks); }},
    {"add a member behind it", [](World& w) { w.source->viewIs("all"); }},
    {"delete a value behind it", [](World& w) { w.source->extensionDel("1.3.6.1.4.1.32473"); }},
    {"replace it in mid-flight", [](World& w) { w.source->locationIs(severalChunks + "y"); }},
    drain,
    {"shorten it", [](World& w) { w.source->locationIs("attic"); }},

    {"parse a value",
     [](World& w) {
       // The apostrophe makes the text form cope with a quote inside a string on the way out and
       // back.
       Snmp::NotificationSinkSpec const sink("192.0.2.200", L3::VrfName("red"), 162, "it's me");
       w.source->notificationSinkIs(
           Kiv::strepToValue<Snmp::NotificationSinkSpec>(valueToStrep(sink)));
     }},
    {"parse junk",
     [](World&) {
       expectRefusal<Kiv::RangeException>([] {
         Kiv::strepToValue<Snmp::RemoteUserSpec>("Value('Snmp::RemoteUserSpec', ** {'port': -1})");
       });
     }},
    {"parse a reference",
     [](World& w) {
       auto const text = Kiv::wrap(w.source->viewIs("all"))->strRep();
       Kiv::strepToValue<Ptr<Snmp::View>>(text)->subtreeIs({"1", Snmp::included});
     }},

    {"observe generically", observeGenerically},
    {"make a member generically",
     [](World& w) {
       operate(w, "notificationConfig", Op::set, nullptr,
               Kiv::argumentList(Kiv::Name("bgp"), "Routing"));
     }},
    {"defer", [](World& w) { w.generic->isDeferringIs(true); }},
    {"walk and set generically", listViewsInContact},
    {"delete generically",
     [](World& w) { operate(w, "view", Op::del, Kiv::wrap(Kiv::Name("all"))); }},
    {"replay", [](World& w) { w.generic->drainNotifications(); }},
    {"set the wrong type",
     [](World& w) {
       expectRefusal<Kiv::TypeException>(
           [&] { operate(w, "contact", Op::set, nullptr, Kiv::wrap(true)); });
     }},
    drain,

    {"free a watched tree", [](World& w) { w.scratch = nullptr; }, Step::releases},
};

/// A socket stays the caller's if the connection cannot be made.
Ptr<Connection> connectionOn(int& socket, Connection::Options options) {
  auto connection = Kiv::make<Connection>(socket, std::move(options));
  socket = -1;
  return connection;
}

}  // namespace

World::World()
    : source(Support::sampleConfig()),
      farDir(Kiv::make<Kiv::Dir>()),
      scratch(Snmp::configFactory("scratch")) {
  source->viewIs("system")->subtreeIs({"3", Snmp::included});
  source->viewIs("system")->subtreeIs({"4", Snmp::included});
  watch(*this, source, &callbacks);

  // The far directory does not start empty, so replication has to deal with leftovers: a community
  // to remove and a `link` with another description.
  auto const stale = Snmp::configFactory("snmp");
  stale->communityIs("gone");
  stale->notificationConfigIs("link", "Another description");
  farDir->entityIs(stale);
  watch(*this, stale);

  scratch->viewIs("first");
  scratch->viewIs("second");
  watch(*this, scratch);
}

void World::connect() {
  // Lets go of both old ends first. This also clears a `near` left behind when an earlier attempt
  // failed at `far`.
  near = far = nullptr;
  auto sockets = Support::socketPair();
  try {
    near = connectionOn(sockets[0], {Connection::End::accepting, Connection::Access::source()});
    far = connectionOn(sockets[1],
                       {Connection::End::connecting, Connection::Access::replica(), farDir});
  } catch (std::bad_alloc const&) {
    // A connection that was made has taken its socket and left -1 here, so just the sockets still
    // unclaimed are closed before the exception goes on.
    for (int const socket : sockets) {
      EXPECT_TRUE(socket < 0 || close(socket) == 0);
    }
    throw;
  }
  near->publish(source);
}

void World::drain() const { Support::drain({near, far}); }

std::span<Step const> scenario() { return steps; }

}  // namespace Faults
