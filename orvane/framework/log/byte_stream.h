#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace Kiv {

/// What a connection moves its bytes through. Neither operation may block or raise. Destroying the
/// stream ends it for the peer.
class ByteStream {
 public:
  struct Transfer {
    std::size_t bytes = 0;  ///< 0, with nothing else set, means "not now"
    bool ended = false;     ///< the peer will send no more
    int error = 0;          ///< an `errno` value
  };

  virtual ~ByteStream() = default;

  virtual Transfer read(std::span<char> into) noexcept = 0;
  virtual Transfer write(std::string_view bytes) noexcept = 0;
  /// What to wait on, or -1.
  virtual int descriptor() const noexcept { return -1; }
};

/// A connected stream socket, which it owns. It never blocks, whatever the socket's own mode, and
/// never raises `SIGPIPE`.
class SocketStream final : public ByteStream {
 public:
  explicit SocketStream(int socket) noexcept : socket_(socket) {}
  SocketStream(SocketStream const&) = delete;
  SocketStream& operator=(SocketStream const&) = delete;
  ~SocketStream() override;

  Transfer read(std::span<char> into) noexcept override;
  Transfer write(std::string_view bytes) noexcept override;
  int descriptor() const noexcept override { return socket_; }

 private:
  int socket_;
};

}  // namespace Kiv
