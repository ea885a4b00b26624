#pragma once

#include <limits>
#include <string>
#include <vector>

#include "orvane/orvane.h"

namespace Fuzz {

/// A connection whose bytes are moved by hand.
///
/// A peer may make an entity nondestructing and then delete it, which is no fault but would look
/// like a leak. The port notes such entities as their frames go by, under whichever identifier the
/// peer names them, and releases them at its end.
class Port {
 public:
  static constexpr std::size_t unlimited = std::numeric_limits<std::size_t>::max();

  explicit Port(Kiv::Connection::Options options);
  Port(Port const&) = delete;
  Port& operator=(Port const&) = delete;
  ~Port();

  Kiv::Connection& connection() const { return *connection_; }

  /// Hands the connection bytes from its peer, servicing it after each frame and after the rest.
  void feed(std::string_view bytes);
  void hangUp();

  /// How many more bytes the peer will take before it stalls.
  void allowanceIs(std::size_t bytes) { wire_.allowance = bytes; }
  /// Services the connection until it can do no more, and gives what it has written so far.
  std::string takeOutput();

 private:
  struct Wire {
    std::string_view input;
    bool hasEnded = false;
    std::string output;
    std::size_t allowance = unlimited;
  };
  class Stream;

  void service();
  std::size_t missingFromFrame() const;
  void noteIfPinned();

  Wire wire_;
  Kiv::Ptr<Kiv::Connection> connection_;
  std::size_t missingFromPreamble_ = Kiv::NboAttrLog::preambleSize;
  std::string frame_;             // as much of the current one as has been fed
  std::vector<Kiv::U64> pinned_;  // serial numbers, so that nothing is kept alive
};

/// Moves bytes both ways until neither end has more to say.
void exchange(Port& a, Port& b);

}  // namespace Fuzz
