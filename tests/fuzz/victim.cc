/*
 * Runs a script's actions against a connection that serves a sample configuration, and checks what
 * the peer could bring about. Local changes go to the model and also to a twin that no peer
 * reaches, so any difference between them at the end is the peer's doing. An optional relay and
 * replica show whether changes are passed on. Errors are searched for a secret after every action.
 */
#include "tests/fuzz/victim.h"

#include "tests/fuzz/finding.h"
#include "tests/support/raw_peer.h"
#include "tests/support/sample.h"
#include "tests/support/snapshot.h"

namespace Fuzz {
namespace {

using Kiv::Connection;
using Snmp::Config;

// The community, key and sink in `changeTable` contain this text, so one search finds any of them.
constexpr std::string_view secret = "s3cret";

Kiv::String8 const twoChunks = std::string(Connection::Out::maxMessageSize(), 'x');

/// Leaves a connection no room, with bytes that the peer never looks at. Filling it with real
/// changes would take most of the search's time.
void stall(Port& port, std::size_t allowance) {
  // Set before the output is taken below, or an unlimited peer would drain the padding at once.
  port.allowanceIs(allowance);
  static std::string const padding(Connection::Out::roomLimit, '\0');
  if (Connection::Out& out = *port.connection().out(); out.hasRoomForChunk()) {
    // Leaves room for just one message of the largest size.
    out.putString(std::string_view(padding).substr(0, out.room() - out.maxMessageSize()));
    out.commitUnframed();
  }
  port.takeOutput();  // which makes that much room for the next service
}

// Scripts pick entries by index, and the seed writer relies on 7, on 9 and on the last one, so the
// order matters. Several entries toggle, so that picking them again still changes something.
constexpr Change changeTable[] = {
    [](Config& c) { c.serviceEnabledIs(!c.serviceEnabled()); },
    [](Config& c) { c.contactIs(c.contact().empty() ? "noc" : ""); },
    [](Config& c) { c.locationIs(c.location().empty() ? twoChunks : ""); },
    [](Config& c) { c.notificationsGlobalEnabledIs(Snmp::notifEnabled); },
    [](Config& c) { c.sysConfigIs(c.sysConfig() ? nullptr : Snmp::sysConfigFactory("system")); },
    [](Config& c) { c.communityIs("s3cret-community")->aclIs("nobody"); },
    [](Config& c) { c.communityDel("s3cret-community"); },
    [](Config& c) { c.viewIs("system")->subtreeIs(Snmp::ViewSubtree("1.3", Snmp::excluded)); },
    [](Config& c) { c.viewIs("system")->subtreeDelAll(); },
    [](Config& c) { c.viewDelAll(); },
    [](Config& c) { c.userIs(Snmp::UserSpec("alice", Snmp::v3))->authLocalizedKeyIs("s3cret"); },
    [](Config& c) { c.vrfIs(L3::VrfName("blue"), true); },
    [](Config& c) { c.notificationSourceIntfIs(L3::VrfName("blue"), Trelm::IntfId("Vlan7")); },
    [](Config& c) { c.notificationSourceIntfDelAll(); },
    [](Config& c) {
      c.notificationSinkIs({"192.0.2.1", L3::VrfName("management"), 162, "s3cret-sink"})
          ->authLevelIs(Snmp::levelAuth);
    },
    [](Config& c) {
      // Deleted and made again under the same name within one change.
      c.notificationConfigDel("link");
      c.notificationConfigIs("link", "Links")->notificationIs("linkDown", "A link went down");
    },
    [](Config& c) {
      for (auto const version : {Snmp::v1, Snmp::v2c, Snmp::v3}) {
        c.groupIs({"guests", version})->contextIs("lobby");
      }
    },
    [](Config& c) { c.extensionIs(Snmp::Extension("1.3.6.1.4.1.32473.1")); },
    [](Config& c) { c.groupDelAll(); },
};

}  // namespace

std::span<Change const> changes() { return changeTable; }

class Model : public Kiv::GenericIf::Observer {
 public:
  Model() {
    // `config` has its initializer in the class, so it is already set when this body runs.
    notifierIs(Kiv::wrap(config));
    isRegisteredNotifieeIs(true);
  }

  void change(std::string_view picks) const {
    // At most eight picks are made per action, which bounds the work that one action can cause.
    for (char const pick : picks.substr(0, 8)) {
      // The cast keeps bytes above 0x7f from becoming negative. With 19 changes, byte 0xff picks
      // 255 % 19 = 8.
      changes()[static_cast<Kiv::U8>(pick) % changes().size()](*config);
    }
  }

  void perform(Action action, std::string_view argument) {
    if (action == Action::change) {
      change(argument);
    } else if (action == Action::changeInReactor) {
      // Arming again replaces what was armed before.
      armedChanges_ = argument;
    }
  }

  using Observer::onAttribute;
  void onAttribute(Kiv::AttributeId /*id*/) override {
    // Emptied before the changes are made, since they may notify this observer again and would
    // otherwise repeat themselves without end.
    change(std::exchange(armedChanges_, {}));
    // The local pointer holds the connection while it closes, and the member is already null if
    // closing leads back here.
    if (auto const connection = std::exchange(connectionToClose, nullptr)) {
      connection->close();
    }
  }

  Kiv::Ptr<Config> const config = Support::sampleConfig();
  Kiv::Ptr<Connection> connectionToClose;

 private:
  std::string armedChanges_;
};

Victim::Victim(Kiv::U8 setup)
    : model_(Kiv::make<Model>()),
      twin_(setup & peerWrites ? nullptr : Kiv::make<Model>()),
      dir_(Kiv::make<Kiv::Dir>()) {
  dir_->entityIs(model_->config);
  if (setup & victimRelays) {
    relay_ = std::make_unique<Port>(
        Connection::Options{Connection::End::accepting, Connection::Access::source()});
    replica_ = std::make_unique<Port>(
        Connection::Options{Connection::End::connecting, Connection::Access::replica()});
    relay_->connection().publish(model_->config);
    // Brings the replica up to date before the peer sends anything.
    exchange(*relay_, *replica_);
  }
  connect(setup);
}

Victim::~Victim() = default;

void Victim::connect(Kiv::U8 setup) {
  // Drops a pending request to close the previous connection.
  model_->connectionToClose = nullptr;
  port_ = std::make_unique<Port>(
      Connection::Options{Connection::End::accepting, Connection::Access::source(), dir_, "peer"});
  if (setup & victimPublishes) {
    port_->connection().publish(model_->config);
    // With no allowance, the first transmission stays in the buffer until a script resumes or
    // allows more.
    if (setup & peerIsSlow) {
      stall(*port_, 0);
    }
    port_->takeOutput();
  }
  // Applied after publishing, so the victim can publish even where the setup then denies it write
  // access.
  port_->connection().accessIs({(setup & victimWrites) != 0, (setup & peerWrites) != 0});
  if (setup & peerWrites) {
    // It is not made again by later connections, as the peer's changes stay in the model.
    twin_ = nullptr;
  }
}

void Victim::perform(Action action, std::string_view argument) {
  auto const number = static_cast<Kiv::U8>(argument.empty() ? 0 : argument[0]);
  // Once set, this stays set. It is updated only when the twin is gone, that is, once a peer has
  // been able to write.
  peerHasSentASecret_ |= !twin_ && argument.find(secret) != argument.npos;
  switch (action) {
    case Action::frame:
      // The length is computed here, so a mutated argument still makes a complete frame.
      port_->feed(Support::encoded(static_cast<Kiv::U32>(argument.size())) += argument);
      break;
    case Action::bytes: port_->feed(argument); break;
    case Action::change:
    case Action::changeInReactor:
      model_->perform(action, argument);
      if (twin_) {
        twin_->perform(action, argument);
      }
      break;
    case Action::closeInReactor: model_->connectionToClose = &port_->connection(); break;
    // Argument byte 5 allows 40 bytes, and an empty argument none.
    case Action::stall: stall(*port_, number * std::size_t{8}); break;
    case Action::resume: port_->allowanceIs(Port::unlimited); break;
    case Action::reconnect:
      // Two reconnections are carried out; further ones do nothing.
      if (reconnectionsLeft_-- > 0) {
        port_->hangUp();
        connect(number);
      }
      break;
  }
  // Services the connection after every action, so that local changes go out and errors come up
  // before the check.
  port_->takeOutput();
  checkLastError();
}

/// An error may quote what a writing peer has sent.
void Victim::checkLastError() const {
  std::string_view const error = port_->connection().lastError();
  if (!peerHasSentASecret_ && error.find(secret) != error.npos) {
    finding("an error shows a secret", error);
  }
}

void Victim::finish() {
  // Lifts any stall first, so that waiting output can leave before the stream ends.
  perform(Action::resume, {});
  port_->hangUp();
  if (port_->connection().isOpen()) {
    finding("a connection outlives its stream");
  }
  Config const& config = *model_->config;
  if (twin_) {
    std::string const difference = Support::difference(*twin_->config, config);
    // The directory must also still hold that one configuration and nothing else, which comparing
    // the contents would not show.
    if (!difference.empty() || dir_->size() != 1 || dir_->entity<Config>("snmp") != &config) {
      finding("a read-only peer has changed something", difference);
    }
  }
  if (relay_) {
    // Passes on what is still under way; only then must the replica equal the model, whoever made
    // the changes.
    exchange(*relay_, *replica_);
    std::string const difference =
        Support::difference(config, *replica_->connection().dir()->entity<Config>("snmp"));
    if (!difference.empty()) {
      finding("a change has not been relayed", difference);
    }
  }
}

}  // namespace Fuzz
