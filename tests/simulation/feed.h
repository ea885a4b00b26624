#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "tests/support/raw_peer.h"

namespace Simulation {

/// The replica's side of a stream: it passes on what its inner stream reads, but never the end of
/// one frame and anything of the next in one read. A connection applies whatever a read completes
/// before it reads again, so the frame that `delivered` was last told of is the one being applied
/// until the next read, and anything that a reactor does meanwhile is done in answer to it.
class Feed final : public Kiv::ByteStream {
 public:
  /// Told of each frame as it goes on whole, with where it began in the stream.
  using Listener = std::function<void(Support::Frame const&, Kiv::U64 offset)>;

  /// Whether a deletion of a member is to vanish, as if the writer had made it while nobody
  /// listened; asked of no frame, whether any may. The answer may change at any time.
  using DropsDeletions = std::function<bool(Support::Frame const* deletion)>;

  Feed(std::unique_ptr<Kiv::ByteStream> inner, Listener delivered, DropsDeletions dropsDeletions)
      : inner_(std::move(inner)),
        delivered_(std::move(delivered)),
        dropsDeletions_(std::move(dropsDeletions)) {}

  /// Whether it holds bytes that it has not passed on yet.
  bool holdsBytes() const noexcept { return !buffered_.empty(); }
  /// How many bytes of the stream it has read from its inner stream, or dropped.
  Kiv::U64 streamOffset() const noexcept { return consumed_ + buffered_.size(); }

  Transfer read(std::span<char> into) noexcept override;
  Transfer write(std::string_view bytes) noexcept override { return inner_->write(bytes); }
  int descriptor() const noexcept override { return inner_->descriptor(); }

 private:
  /// The size of the preamble, or of the frame at the front if that is known yet.
  std::optional<std::size_t> unitSize() const;
  bool frontIsWhole() const;
  /// Whether the whole frame at the front is there and is a deletion that is to vanish.
  bool frontIsDroppedDeletion() const;
  void pull();

  std::unique_ptr<Kiv::ByteStream> inner_;
  Listener delivered_;
  DropsDeletions dropsDeletions_;

  std::string buffered_;    // read from the inner stream, not yet passed on
  std::size_t passed_ = 0;  // of the unit at the front of `buffered_`, already passed on
  Kiv::U64 consumed_ = 0;   // the stream's bytes before `buffered_`
  bool hasPassedPreamble_ = false;
  Transfer end_;  // how the inner stream ended, passed on once `buffered_` is empty
};

}  // namespace Simulation
