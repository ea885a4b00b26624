/*
 * Wraps non-blocking socket calls so that each outcome reaches the caller as a Transfer, never
 * through errno.
 */
#include "orvane/framework/log/byte_stream.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace Kiv {
namespace {

ByteStream::Transfer transferOf(ssize_t result) {
  if (result >= 0) {
    return {.bytes = static_cast<std::size_t>(result)};
  }
  // A call that would block or was interrupted leaves every field zero.
  return {.error = errno == EAGAIN || errno == EINTR ? 0 : errno};
}

}  // namespace

SocketStream::~SocketStream() { ::close(socket_); }

ByteStream::Transfer SocketStream::read(std::span<char> into) noexcept {
  ssize_t const result = ::recv(socket_, into.data(), into.size(), MSG_DONTWAIT);
  // recv also returns 0 for an empty span, so `into` must have room.
  return result == 0 ? Transfer{.ended = true} : transferOf(result);
}

ByteStream::Transfer SocketStream::write(std::string_view bytes) noexcept {
  return transferOf(::send(socket_, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL));
}

}  // namespace Kiv
