// Both ends may write one configuration, and one of them writes while the other's full transmission
// is on its way.
//
// The manager publishes a configuration of many views over a socket with small buffers, as over a
// slow link. While the views are still coming, the agent adds one of its own: the write is kept
// there and not sent, and the close of the transmission deletes it. Once the close has come, the
// agent writes it again, and it reaches the manager. It prints what each end sees, and fails if any
// step goes otherwise.

#include <orvane/orvane.h>
#include <sys/socket.h>

#include <iostream>
#include <stdexcept>
#include <string>

#include "unix_socket.h"

using Kiv::Connection;

namespace {

void say(char const* end, std::string const& text) {
  std::cout << end << ": " << text << std::endl;
}

void expect(bool holds, char const* what) {
  if (!holds) {
    throw std::runtime_error(std::string("expected ") + what);
  }
}

/// Tells of the view "lab" coming and going, whoever made the change.
struct LabReactor : Snmp::Config::Notifiee {
  void onView(Kiv::Name name) override {
    if (name == "lab") {
      say(end, notifier()->view(name) ? "its reactor hears: view lab added"
                                      : "its reactor hears: view lab removed");
    }
  }
  char const* end = "";
};

Kiv::Ptr<LabReactor> watch(Kiv::Ptr<Snmp::Config> const& config, char const* end) {
  auto reactor = Kiv::make<LabReactor>();
  reactor->end = end;
  reactor->notifierIs(config);
  reactor->isRegisteredNotifieeIs(true);
  return reactor;
}

/// A socket pair whose buffers hold a few kilobytes, so that a transmission takes many turns.
std::pair<int, int> slowLink() {
  int ends[2];
  checked(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), "socketpair");
  int const size = 4096;
  for (int const end : ends) {
    checked(setsockopt(end, SOL_SOCKET, SO_SNDBUF, &size, sizeof size), "setsockopt");
    checked(setsockopt(end, SOL_SOCKET, SO_RCVBUF, &size, sizeof size), "setsockopt");
  }
  return {ends[0], ends[1]};
}

}  // namespace

int main() try {
  auto const [managerSocket, agentSocket] = slowLink();

  auto const config = Snmp::configFactory("snmp");
  for (int i = 0; i < 2000; ++i) {
    config->viewIs("view-" + std::to_string(i));
  }
  auto const managerReactor = watch(config, "manager");
  auto const manager = Kiv::make<Connection>(
      managerSocket, Connection::Options{.end = Connection::End::accepting,
                                         .access = Connection::Access::shared()});

  auto const replica = Snmp::configFactory("snmp");
  auto const agentReactor = watch(replica, "agent");
  auto const dir = Kiv::make<Kiv::Dir>();
  dir->entityIs(replica);
  auto const agent =
      Kiv::make<Connection>(agentSocket, Connection::Options{.end = Connection::End::connecting,
                                                             .access = Connection::Access::shared(),
                                                             .dir = dir});

  // Each turn lets both ends do a bounded amount of work, as an event loop would.
  int turns = 0;
  auto const turn = [&] {
    expect(++turns < 100'000 && manager->isOpen() && agent->isOpen(), "both ends to stay open");
    manager->service();
    agent->service();
  };

  manager->publish(config);
  say("manager", "publishes 2000 views");
  turn();

  bool const isOpen = agent->demuxer().isReceivingInParts();
  say("agent", std::string("the transmission is open: ") + (isOpen ? "yes" : "no"));
  expect(isOpen, "the views to take more than one turn");
  replica->viewIs("lab");  // raises nothing
  say("agent", "refusedMessages() " + std::to_string(agent->refusedMessages()) + ", lastError() '" +
                   std::string(agent->lastError()) + "'");
  say("agent", std::string("holds view lab: ") + (replica->view("lab") ? "yes" : "no"));

  while (agent->demuxer().isReceivingInParts()) {
    turn();
  }
  say("agent", "the transmission has closed; " + std::to_string(replica->viewMap().size()) +
                   " views, view lab: " + (replica->view("lab") ? "yes" : "no"));
  expect(replica->viewMap().size() == 2000, "every view to have arrived");

  replica->viewIs("lab");  // again, now that nothing can overrule it
  while (!config->view("lab")) {
    turn();
  }
  say("agent", "refusedMessages() " + std::to_string(agent->refusedMessages()));
  expect(agent->refusedMessages() == 1, "the second write to be sent");
  return EXIT_SUCCESS;
} catch (std::exception const& error) {
  std::cerr << "resync: " << error.what() << "\n";
  return EXIT_FAILURE;
}
