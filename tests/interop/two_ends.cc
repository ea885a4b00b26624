// usage: two_ends maker|remaker remaker-accepts|remaker-connects DESCRIPTOR
//
// One end of a connection, for a peer that may be another build of this library. scripts/interop
// runs two of them, joined by the socket pair of tests/interop/launch.cc. One end creates view v;
// the other deletes v and creates it again while its output is backed up, so that a build which
// merges the two changes sends them as one announcement. Before that, each end creates view w at
// once, so that both announce it. Then each end writes to both views, in turn, and prints what it
// holds and what its connection counted.

#include <orvane/orvane.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

using Kiv::Connection;
using Kiv::Ptr;

namespace {

/// Serves the connection once it may go on; an end that waits ten seconds for nothing is stuck.
void turn(Connection& connection) {
  short const events = connection.wantsToWrite() ? POLLIN | POLLOUT : POLLIN;
  pollfd request{connection.descriptor(), events, 0};
  if (!connection.isOpen() || poll(&request, 1, 10'000) == 0) {
    std::fprintf(stderr, "stuck: %s\n", std::string(connection.lastError()).c_str());
    std::exit(3);
  }
  connection.service();
}

template <class Done>
void until(Connection& connection, Done done) {
  while (!done()) {
    turn(connection);
  }
}

void flush(Connection& connection) {
  until(connection, [&] { return !connection.wantsToWrite(); });
}

/// Each view with the roots of its subtrees.
std::string views(Snmp::Config const& config) {
  std::ostringstream text;
  for (auto const& view : config.viewMap()) {
    text << view->name() << "{";
    for (auto const& subtree : view->subtreeMap()) {
      text << subtree->value().root() << ";";
    }
    text << "}";
  }
  return text.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: two_ends maker|remaker remaker-accepts|remaker-connects DESCRIPTOR\n",
               stderr);
    return 2;
  }
  bool const maker = std::string(argv[1]) == "maker";
  bool const accepts = maker != (std::string(argv[2]) == "remaker-accepts");
  auto const connection = Kiv::make<Connection>(
      std::atoi(argv[3]),
      Connection::Options{.end = accepts ? Connection::End::accepting : Connection::End::connecting,
                          .access = Connection::Access::shared()});
  Ptr<Snmp::Config> config;
  if (accepts) {
    config = Snmp::configFactory("snmp");
    connection->publish(config);
    flush(*connection);  // w comes after the root, not as part of it
  } else {
    until(*connection, [&] { return connection->dir()->entity<Snmp::Config>("snmp") != nullptr; });
    config = connection->dir()->entity<Snmp::Config>("snmp");
  }
  // Each end makes w before it has heard of the other's, so that both announce it.
  config->viewIs("w")->subtreeIs({maker ? "2.1" : "2.2", Snmp::included});
  if (maker) {
    config->viewIs("v")->subtreeIs({"1.3", Snmp::included});
  }

  auto const mark = [&](char const* stage) {
    flush(*connection);
    config->contactIs(stage);
    flush(*connection);
  };
  auto const await = [&](char const* stage) {
    until(*connection, [&] { return config->contact() == stage; });
  };
  if (maker) {
    mark("made");
    await("remade");
    config->viewIs("v")->subtreeIs({"1.5", Snmp::included});
    config->viewIs("w")->subtreeIs({"2.5", Snmp::included});
    mark("maker wrote");
    await("remaker wrote");
  } else {
    await("made");
    until(*connection, [&] { return config->view("v") != nullptr; });
    config->locationIs(std::string(4 << 20, 'x'));  // backs the output up
    config->viewDel("v");
    config->viewIs("v")->subtreeIs({"1.4", Snmp::included});
    mark("remade");
    await("maker wrote");
    config->viewIs("v")->subtreeIs({"1.6", Snmp::included});
    config->viewIs("w")->subtreeIs({"2.6", Snmp::included});
    mark("remaker wrote");
  }
  // What is still on its way arrives; neither end writes any more.
  for (int turns = 0; turns < 200; ++turns) {
    pollfd request{connection->descriptor(),
                   static_cast<short>(connection->wantsToWrite() ? POLLIN | POLLOUT : POLLIN), 0};
    if (poll(&request, 1, 20) > 0 || connection->wantsToWrite()) {
      connection->service();
    }
  }
  std::cout << (maker ? "maker  " : "remaker") << " views " << views(*config) << " unknown "
            << connection->unknownEntities() << " refused " << connection->refusedMessages()
            << " error '" << connection->lastError() << "'" << std::endl;
  return 0;
}
