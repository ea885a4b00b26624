// The end of a connection that the peer fuzzer attacks. An input is a script:
//
//     input = setup:u8 (separator action:u8 argument:byte*)*
//
// Actions are separated rather than counted, and a frame's length can be left to the script, so
// that a mutation which adds or drops bytes spoils one message and not all that follow.

#pragma once

#include <memory>
#include <span>

#include "tests/fuzz/port.h"

namespace Fuzz {

inline constexpr std::string_view separator = "\xf5\xa9\xe3";

/// The bits of an input's first byte.
enum Setup : Kiv::U8 {
  peerWrites = 0x1,
  victimWrites = 0x2,
  victimPublishes = 0x4,  ///< before the access above takes effect
  victimRelays = 0x8,     ///< to a replica of its own, which must end up equal
  peerIsSlow = 0x10,      ///< it leaves the first transmission where it is
};

enum class Action : char {
  frame = 'f',            ///< the peer sends the argument behind its length
  bytes = 'b',            ///< the peer sends the argument as it is
  change = 'c',           ///< each byte picks one of `changes()` for the victim to make
  changeInReactor = 'r',  ///< the same, but put off until the configuration next changes
  closeInReactor = 'x',
  stall = 's',  ///< the buffer is full; the peer takes 8 bytes times the argument, and no more
  resume = 'u',
  reconnect = 'n',  ///< the peer hangs up; the argument is the setup of the next connection
};

using Change = void (*)(Snmp::Config& config);

/// Changes to a sample configuration.
std::span<Change const> changes();

/// A sample configuration with a reactor that a script can arm.
class Model;

class Victim {
 public:
  explicit Victim(Kiv::U8 setup);
  ~Victim();

  Port& port() const { return *port_; }

  /// Both stop the process if they find a fault.
  void perform(Action action, std::string_view argument);
  void finish();

 private:
  void connect(Kiv::U8 setup);
  void checkLastError() const;

  Kiv::Ptr<Model> model_;
  Kiv::Ptr<Model> twin_;  // gets only the local changes; null once a peer has been able to write
  Kiv::Ptr<Kiv::Dir> dir_;
  std::unique_ptr<Port> relay_;
  std::unique_ptr<Port> replica_;
  std::unique_ptr<Port> port_;
  int reconnectionsLeft_ = 2;  // they are slow
  bool peerHasSentASecret_ = false;
};

}  // namespace Fuzz
