// Two processes keep one configuration in step over a Unix socket.
//
// The manager owns the configuration and changes it with plain setters. The agent holds a replica
// and prints what its reactors see. Halfway through it is killed; restarted, it catches up.

#include <orvane/orvane.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>

#include <iostream>
#include <map>
#include <sstream>

#include "unix_socket.h"

using Kiv::Connection;
using Kiv::Ptr;

// ---- Both processes ----

/// One turn of an event loop. A connection starts no thread: it works only inside `service()`.
void waitAndService(Connection& connection) {
  constexpr int patienceMs = 10'000;
  short const events = connection.wantsToWrite() ? POLLIN | POLLOUT : POLLIN;
  pollfd request{connection.descriptor(), events, 0};
  if (!connection.isOpen() || checked(poll(&request, 1, patienceMs), "poll") == 0) {
    throw std::runtime_error("out of step. " + std::string(connection.lastError()));
  }
  connection.service();
}

/// Everything that this example configures, for comparing. It holds secrets and is never printed.
std::string fingerprint(Snmp::Config const& config) {
  std::ostringstream text;
  text << config.serviceEnabled() << config.contact() << config.location();
  for (auto const& view : config.viewMap()) {
    text << view->name();
    for (auto const& subtree : view->subtreeMap()) {
      text << subtree->value();
    }
  }
  for (auto const& community : config.communityMap()) {
    text << community->name() << community->view() << community->access();
  }
  return text.str();
}

// ---- The agent ----

template <class... Words>
void show(Words const&... words) {
  ((std::cout << "    agent: ") << ... << words) << std::endl;
}

/// A reactor is called for as long as it lives. The weak hold lets the entity die before it.
template <class Reactor>
Ptr<Reactor> watch(Ptr<Kiv::Entity> const& entity) {
  auto reactor = Kiv::make<Reactor>();
  reactor->isWeakReferenceIs(true);
  reactor->notifierIs(entity);
  reactor->isRegisteredNotifieeIs(true);
  return reactor;
}

struct ViewReactor : Snmp::View::Notifiee {
  void onSubtree(Kiv::String8 root) override {
    if (notifier()->subtreeMap().contains(root)) {
      show("view ", name(), ": ", root, " is ", notifier()->subtree(root).viewType());
    }
  }
};

/// A community's name is its secret, so it is left out.
struct CommunityReactor : Snmp::Community::Notifiee {
  void onView() override { show("a community has the view ", notifier()->view()); }
  void onAccess() override { show("a community has the access ", notifier()->access()); }
};

struct ConfigReactor : Snmp::Config::Notifiee {
  void onServiceEnabled() override {
    show("service ", notifier()->serviceEnabled() ? "on" : "off");
  }
  void onContact() override { show("contact is ", notifier()->contact()); }
  void onLocation() override { show("location is ", notifier()->location()); }

  // A collection announces only a key. Looking it up tells whether the member came or went.
  void onView(Kiv::Name name) override {
    auto const view = notifier()->view(name);
    show("view ", name, view ? " added" : " removed");
    views[name] = view ? watch<ViewReactor>(view) : nullptr;
  }
  void onCommunity(Kiv::Name secret) override {
    auto const community = notifier()->community(secret);
    show("a community was ", community ? "added" : "removed");
    communities[secret] = community ? watch<CommunityReactor>(community) : nullptr;
  }

  std::map<Kiv::Name, Ptr<ViewReactor>> views;
  std::map<Kiv::Name, Ptr<CommunityReactor>> communities;
};

void runAgent(int socket) {
  // The manager's root binds to the entity of the same class and name in the directory.
  auto const config = Snmp::configFactory("snmp");
  auto const reactor = watch<ConfigReactor>(config);
  auto const dir = Kiv::make<Kiv::Dir>();
  dir->entityIs(config);
  auto const connection =
      Kiv::make<Connection>(socket, Connection::Options{.end = Connection::End::connecting,
                                                        .access = Connection::Access::shared(),
                                                        .dir = dir});

  // Each root has one writer. This one goes the other way, and tells the manager what has arrived.
  auto const report = Snmp::testMibFactory("report");
  connection->publish(report);
  while (connection->isOpen()) {
    waitAndService(*connection);
    report->notificationCommentIs(fingerprint(*config));
  }
}

// ---- The manager ----

void say(char const* text) { std::cout << "manager: " << text << std::endl; }

/// An agent process, as the manager sees it.
class Agent {
 public:
  Agent(UnixSocket const& socket, Ptr<Snmp::Config> const& config)
      : config_(config), process_(checked(fork(), "fork")) {
    if (process_ == 0) {
      runAgent(socket.connect());
      std::exit(EXIT_SUCCESS);
    }
    connection_ = Kiv::make<Connection>(
        socket.accept(), Connection::Options{.end = Connection::End::accepting,
                                             .access = Connection::Access::shared()});
    connection_->publish(config);  // all of it now, and every change from here on
  }

  /// Raises if the agent's replica does not come to equal the configuration.
  void waitUntilInStep() const {
    while (!isInStep()) {
      waitAndService(*connection_);
    }
  }

  void kill() const {
    checked(::kill(process_, SIGKILL), "kill");
    stop();
  }

  /// The agent ends when its connection does. True if it ended well.
  bool stop() const {
    connection_->close();
    int status = 0;
    checked(waitpid(process_, &status, 0), "waitpid");
    return status == 0;
  }

 private:
  bool isInStep() const {
    auto const report = connection_->dir()->entity<Snmp::TestMib>("report");
    return report && report->notificationComment() == fingerprint(*config_);
  }

  Ptr<Snmp::Config> config_;
  pid_t process_;
  Ptr<Connection> connection_;
};

int main() try {
  UnixSocket const socket;

  say("configuring, then starting the agent");
  auto const config = Snmp::configFactory("snmp");
  config->contactIs("noc@example.net");
  config->viewIs("system")->subtreeIs({"1.3.6.1.2.1.1", Snmp::included});
  config->communityIs("s3cret-1")->viewIs("system");
  Agent const agent(socket, config);
  agent.waitUntilInStep();

  say("changing the running agent");
  config->serviceEnabledIs(true);
  config->locationIs("rack 12");
  config->communityDel("s3cret-1");
  config->communityIs("s3cret-2")->viewIs("system");
  agent.waitUntilInStep();

  say("killing the agent, and changing more while it is away");
  agent.kill();
  config->locationIs("rack 14");
  config->view("system")->subtreeIs({"1.3.6.1.2.1.1.9", Snmp::excluded});
  config->community("s3cret-2")->accessIs(Snmp::rw);

  say("restarting the agent");
  Agent const restarted(socket, config);
  restarted.waitUntilInStep();

  say("the replica equals the configuration");
  return restarted.stop() ? EXIT_SUCCESS : EXIT_FAILURE;
} catch (std::exception const& error) {
  std::cerr << "replicate: " << error.what() << "\n";
  return EXIT_FAILURE;
}
