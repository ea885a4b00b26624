#include "orvane/framework/log/connection.h"

#include <sys/socket.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace Kiv {
namespace {

/// Each round reads at most 64 KiB and writes about one buffer.
constexpr int roundsPerService = 8;

/// Raises `RangeException` unless `socket` is an open stream socket that is not listening.
void checkIsStreamSocket(int socket) {
  auto const refuse = [socket](char const* why) {
    throwRangeException("descriptor " + std::to_string(socket) +
                        " is not an open stream socket: " + why);
  };
  int type = 0;
  int listens = 0;
  socklen_t size = sizeof type;
  if (getsockopt(socket, SOL_SOCKET, SO_TYPE, &type, &size) != 0) {
    refuse(std::strerror(errno));
  }
  if (type != SOCK_STREAM) {
    refuse("it is a socket of another type");
  }
  size = sizeof listens;
  if (getsockopt(socket, SOL_SOCKET, SO_ACCEPTCONN, &listens, &size) == 0 && listens != 0) {
    refuse("it is listening");
  }
}

}  // namespace

Connection::Connection(int socket, Options options) : Connection(nullptr, std::move(options)) {
  checkIsStreamSocket(socket);  // before it is taken over
  stream_ = std::make_unique<SocketStream>(socket);
}

Connection::Connection(std::unique_ptr<ByteStream> stream, Options options)
    : demuxer_(make<NboAttrLog::Demuxer>(std::move(options))), stream_(std::move(stream)) {}

Connection::~Connection() { close(); }

void Connection::publish(ValidPtr<Entity> const& root) {
  Ptr<Connection> const keepAlive = this;
  demuxer_->publish(*root);
}

bool Connection::wantsToWrite() const noexcept {
  if (!isOpen()) {
    // A setter that failed has closed the log but, making no system call, not the socket.
    return stream_ != nullptr;
  }
  return !out()->unsent().empty() || demuxer_->hasRunnableFlowOut();
}

/// Whether a change is still on this side of the stream.
bool Connection::owesPeer() const noexcept {
  return access().thisEndWrites && (!out()->unsent().empty() || demuxer_->hasFlowOut());
}

void Connection::close() noexcept {
  Ptr<Connection> const keepAlive = this;
  stream_.reset();
  if (inService_) {
    demuxer_->fail("closed from a reactor while the peer's messages were being applied");
  } else if (owesPeer()) {
    demuxer_->fail("closed before the peer had everything");
  }
  demuxer_->close();
}

bool Connection::service() {
  if (inService_) {
    throwInternalException("a connection cannot be serviced from a reactor that it is running");
  }
  Ptr<Connection> const keepAlive = this;
  ScopedValue const servicing(inService_, true);

  // Writing comes first, so that a change is on its way while we look for input.
  bool mayWrite = send();
  bool mayRead = true;
  auto const hasWork = [&] { return mayRead || (mayWrite && wantsToWrite()); };
  for (int round = 0; round < roundsPerService && isOpen() && hasWork(); ++round) {
    mayRead = mayRead && receive();
    mayWrite = mayWrite && send();
    mayRead = mayRead || writeError_ != 0;  // the peer's last words may have come meanwhile
  }
  if (!isOpen()) {
    stream_.reset();
  }
  return isOpen() && hasWork();
}

/// True if the stream took everything.
bool Connection::send() noexcept {
  demuxer_->runFlowOuts();
  if (!isOpen() || writeError_ != 0) {
    return false;
  }
  std::string_view const unsent = out()->unsent();
  if (unsent.empty()) {
    return true;
  }
  // An error is acted on only after what the peer sent before it left has been applied.
  ByteStream::Transfer const sent = stream_->write(unsent);
  writeError_ = sent.error;
  out()->markSent(sent.bytes);
  return sent.bytes == unsent.size();
}

/// True if there may be more to read.
bool Connection::receive() noexcept {
  std::span<char> space;
  try {
    space = isOpen() ? demuxer_->inputSpace() : space;
  } catch (...) {
    demuxer_->failWithCurrentException();
  }
  if (!isOpen()) {
    return false;
  }
  ByteStream::Transfer const received = stream_->read(space);
  if (received.bytes != 0) {
    demuxer_->inputArrived(received.bytes);
    demuxer_->applyInput();
  }
  if (received.ended || received.error != 0 || (writeError_ != 0 && received.bytes == 0)) {
    handleEnd(received.error != 0 ? received.error : writeError_);
  }
  return received.bytes == space.size();  // a short read has emptied the socket: no need to ask
}

void Connection::handleEnd(int error) noexcept {
  if (demuxer_->hasIncompleteInput()) {
    demuxer_->fail("the stream ended inside a frame or a transmission");
  } else if (error != 0 && error != EPIPE && error != ECONNRESET) {
    std::array<char, 128> reason{};
    std::snprintf(reason.data(), reason.size(), "the socket failed: %s", std::strerror(error));
    demuxer_->fail(reason.data());
  } else if (owesPeer() || (error != 0 && access().thisEndWrites)) {
    demuxer_->fail("the peer left before it had everything");
  }
  demuxer_->close();
}

}  // namespace Kiv
