/*
 * Reads ahead from the inner stream into a buffer and hands it on by units: first the preamble,
 * then frame by frame. Once a unit's last byte is copied out, the unit leaves the buffer and the
 * listener hears of the frame, before `read` returns. Deletions chosen to vanish are erased before
 * a byte of them goes on.
 */
#include "tests/simulation/feed.h"

#include <algorithm>
#include <cstring>

namespace Simulation {

namespace Log = Kiv::NboAttrLog;

namespace {

/// Where the fields of a header lie in a frame, behind its length.
constexpr std::size_t attributeAt = Log::lengthSize + 8;
constexpr std::size_t codeAt = attributeAt + 4 + 1 + 4;

}  // namespace

std::optional<std::size_t> Feed::unitSize() const {
  if (!hasPassedPreamble_) {
    return Log::preambleSize;
  }
  if (buffered_.size() < Log::lengthSize) {
    return std::nullopt;
  }
  return Log::lengthSize + Log::loadNumber<Kiv::U32>(buffered_.data());
}

bool Feed::frontIsWhole() const {
  std::optional<std::size_t> const size = unitSize();
  return size && buffered_.size() >= *size;
}

bool Feed::frontIsDroppedDeletion() const {
  if (!hasPassedPreamble_ || !frontIsWhole() || buffered_.size() < codeAt + 4) {
    return false;
  }
  auto const attribute = static_cast<Kiv::S32>(Log::loadNumber<Kiv::U32>(&buffered_[attributeAt]));
  if (attribute >= 0 || Log::loadNumber<Kiv::U32>(&buffered_[codeAt]) != Log::MsgHeader::plain) {
    return false;
  }
  std::string unit = buffered_.substr(0, *unitSize());
  std::vector<Support::Frame> const frames = Support::takeFrames(unit);
  return frames.size() == 1 && dropsDeletions_(&frames.front());
}

void Feed::pull() {
  constexpr std::size_t most = 64 << 10;
  std::size_t const had = buffered_.size();
  // Grown to give the inner read room, then cut back to what really came.
  buffered_.resize(had + most);
  Transfer const read = inner_->read({buffered_.data() + had, most});
  buffered_.resize(had + read.bytes);
  if (read.ended || read.error != 0) {
    end_ = {0, read.ended, read.error};
  }
}

Kiv::ByteStream::Transfer Feed::read(std::span<char> into) noexcept {
  if (buffered_.size() == passed_ || !frontIsWhole()) {
    pull();
  }
  // Only between units: a frame that has partly gone on can't be withdrawn.
  if (passed_ == 0 && dropsDeletions_(nullptr)) {
    // A deletion is dropped whole, so nothing of a frame goes on before all of it has come.
    while (frontIsDroppedDeletion()) {
      // Counted before the erase, since `unitSize` reads the length from the buffer. Dropped bytes
      // still count towards later offsets.
      consumed_ += *unitSize();
      buffered_.erase(0, *unitSize());
    }
    if (hasPassedPreamble_ && !frontIsWhole()) {
      return buffered_.empty() ? end_ : Transfer{};
    }
  }
  std::optional<std::size_t> const size = unitSize();
  std::size_t const there = size ? std::min(*size, buffered_.size()) : buffered_.size();
  // Stops at the unit's end: with 60 bytes of a 100-byte frame passed on, room for 64 still gets
  // 40.
  std::size_t const count = std::min(into.size(), there - passed_);
  if (count == 0) {
    return end_;
  }
  std::memcpy(into.data(), buffered_.data() + passed_, count);
  passed_ += count;
  if (size && passed_ == *size) {
    std::string unit = buffered_.substr(0, passed_);
    buffered_.erase(0, passed_);
    // A 40-byte frame at 500 is reported at 500 and leaves `consumed_` at 540. All this is settled
    // before the listener runs, so `streamOffset` already agrees.
    Kiv::U64 const offset = std::exchange(consumed_, consumed_ + passed_);
    passed_ = 0;
    // False just once, for the preamble, which is not announced.
    if (std::exchange(hasPassedPreamble_, true)) {
      for (Support::Frame const& frame : Support::takeFrames(unit)) {
        delivered_(frame, offset);
      }
    }
  }
  return {count};
}

}  // namespace Simulation
