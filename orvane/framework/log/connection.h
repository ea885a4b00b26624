#pragma once

#include <memory>

#include "orvane/framework/log/byte_stream.h"
#include "orvane/framework/log/demuxer.h"

namespace Kiv {

/// Keeps entities in step with another process over a stream socket.
///
/// It starts no thread and owns no loop. Wait until `descriptor()` is readable, or writable if
/// `wantsToWrite()`, then call `service()`:
///
///     auto connection = Kiv::make<Kiv::Connection>(socket, Kiv::Connection::Options{
///         .end = Kiv::Connection::End::accepting, .access = Kiv::Connection::Access::source()});
///     connection->publish(config);
///     while (connection->isOpen()) {
///       short const events = connection->wantsToWrite() ? POLLIN | POLLOUT : POLLIN;
///       pollfd ready{connection->descriptor(), events, 0};
///       poll(&ready, 1, -1);
///       connection->service();
///     }
///
/// The bytes are neither encrypted nor authenticated.
class Connection : public PtrInterface {
 public:
  using In = NboAttrLog::In;
  using Out = NboAttrLog::Out;
  using End = NboAttrLog::End;
  using Access = NboAttrLog::Access;
  using Options = NboAttrLog::Options;

  /// Takes over `socket`, unless it raises. Raises `RangeException`, and leaves the descriptor as
  /// it is, if `socket` is not an open stream socket, or is one that listens.
  Connection(int socket, Options options);
  Connection(std::unique_ptr<ByteStream> stream, Options options);
  ~Connection() override;

  /// Announces `root` and sends it, everything under it and every later change. The connection
  /// keeps it alive. It takes the place of any earlier root of the same class and name.
  ///
  /// Raises `ReadOnlyException` if this end may not write, `EntityIdUnavailableException` if the
  /// connection is closed.
  void publish(ValidPtr<Entity> const& root);

  /// Where the peer's roots are found.
  Ptr<Dir> const& dir() const noexcept { return demuxer_->dir(); }

  Access access() const noexcept { return demuxer_->access(); }
  void accessIs(Access access) noexcept { demuxer_->accessIs(access); }

  /// -1 once the socket has been closed.
  int descriptor() const noexcept { return stream_ ? stream_->descriptor() : -1; }
  bool wantsToWrite() const noexcept;

  /// Reads, applies, runs flow-out steps and writes, each as far as it can without blocking.
  ///
  /// It stops after a bounded amount of work, and answers true if that is why it stopped: a loop
  /// that waits for edges rather than levels must then call it again, and once more after a
  /// hang-up. A failure closes the connection and shows in `lastError()`.
  ///
  /// Called from a reactor that it is running, it raises `InternalException`. If such a reactor
  /// drops the last reference to the connection, this call runs to its end first.
  bool service();

  bool isOpen() const noexcept { return demuxer_->isOpen(); }
  /// Leaves the entities as they are, and may be called from any reactor. If it cuts short what is
  /// being sent or applied, `lastError()` says so.
  void close() noexcept;

  /// Why it closed, or else what it last refused. Empty if all went well; never shows a secret.
  std::string_view lastError() const noexcept { return demuxer_->lastError(); }
  /// Messages from the peer, and local changes, that were refused.
  U64 refusedMessages() const noexcept { return demuxer_->refusedMessages(); }
  /// Messages that named an entity that is not on the log, usually because it was just deleted.
  U64 unknownEntities() const noexcept { return demuxer_->unknownEntities(); }
  /// Numbers that were stored although their enumeration does not define them.
  U64 unknownEnums() const noexcept { return demuxer_->unknownEnums(); }

  NboAttrLog::Demuxer& demuxer() const noexcept { return *demuxer_; }
  Ptr<Out> const& out() const noexcept { return demuxer_->out(); }

 private:
  bool owesPeer() const noexcept;
  bool send() noexcept;
  bool receive() noexcept;
  void handleEnd(int error) noexcept;

  Ptr<NboAttrLog::Demuxer> demuxer_;
  std::unique_ptr<ByteStream> stream_;
  int writeError_ = 0;
  bool inService_ = false;
};

}  // namespace Kiv
