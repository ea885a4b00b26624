#pragma once

#include <algorithm>
#include <array>

#include "orvane/orvane.h"
#include "tests/simulation/random.h"

namespace Simulation {

/// One direction of a socket pair: how fast it may go, and what it has carried.
struct Lane {
  /// A pace of n moves up to 2^n bytes at a time; `stalled` moves none.
  static constexpr unsigned stalled = 0;
  static constexpr unsigned fastest = 19;

  unsigned writePace = fastest;
  unsigned readPace = fastest;
  Kiv::U64 written = 0;
  Kiv::U64 read = 0;

  /// The lane is full before the kernel's buffer can be, whose size would otherwise decide how a
  /// seed runs. Since the kernel charges for each write too, so does the lane.
  static constexpr unsigned capacity = 128 << 10;
  static constexpr unsigned chargePerWrite = 4 << 10;
  unsigned load = 0;
};

/// Gives both lanes of a socket pair new paces: now and then stalled, often as fast as can be.
inline void changePace(std::array<Lane, 2>& lanes, Random& random) {
  auto const anyPace = [&] {
    return random.oneIn(8) ? Lane::stalled : random.oneIn(2) ? Lane::fastest : 6 + random.below(12);
  };
  for (Lane& lane : lanes) {
    lane.writePace = anyPace();
    lane.readPace = anyPace();
  }
}

/// A real socket that moves its bytes in random amounts.
class ThrottledStream final : public Kiv::ByteStream {
 public:
  ThrottledStream(int socket, Lane& in, Lane& out, std::uint64_t seed)
      : socket_(socket), in_(in), out_(out), random_(seed) {}

  Transfer read(std::span<char> into) noexcept override {
    std::size_t const size = std::min(into.size(), allowance(in_.readPace));
    Transfer const result = size != 0 ? socket_.read(into.first(size)) : Transfer{};
    in_.read += result.bytes;
    in_.load = in_.read == in_.written ? 0 : in_.load;
    return result;
  }

  Transfer write(std::string_view bytes) noexcept override {
    std::size_t const room = Lane::capacity - std::min(out_.load, Lane::capacity);
    std::size_t const size = std::min(room, allowance(out_.writePace));
    Transfer const result = size != 0 ? socket_.write(bytes.substr(0, size)) : Transfer{};
    out_.written += result.bytes;
    out_.load += result.bytes != 0 ? static_cast<unsigned>(result.bytes) + Lane::chargePerWrite : 0;
    return result;
  }

  int descriptor() const noexcept override { return socket_.descriptor(); }

 private:
  std::size_t allowance(unsigned pace) { return pace == Lane::stalled ? 0 : random_.amount(pace); }

  Kiv::SocketStream socket_;
  Lane& in_;
  Lane& out_;
  Random random_;
};

}  // namespace Simulation
