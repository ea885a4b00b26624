#pragma once

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

/// Gives the result of a system call, or raises its error.
inline int checked(int result, char const* call) {
  if (result < 0) {
    throw std::system_error(errno, std::generic_category(), call);
  }
  return result;
}

/// A listening Unix socket in a new folder that only this user can enter. The attribute log carries
/// secrets in the clear, so whoever can connect must be trusted.
class UnixSocket {
 public:
  UnixSocket() {
    checked(mkdtemp(folder_.data()) ? 0 : -1, "mkdtemp");
    address_.sun_family = AF_UNIX;
    (folder_ + "/socket").copy(address_.sun_path, sizeof address_.sun_path - 1);
    checked(bind(listener_, address(), sizeof address_), "bind");
    checked(listen(listener_, 1), "listen");
    timeval const patience{.tv_sec = 10, .tv_usec = 0};  // of `accept`
    checked(setsockopt(listener_, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience),
            "setsockopt");
  }
  UnixSocket(UnixSocket const&) = delete;
  UnixSocket& operator=(UnixSocket const&) = delete;
  ~UnixSocket() {
    close(listener_);
    unlink(address_.sun_path);
    rmdir(folder_.c_str());
  }

  // Each gives a connected socket, which the caller owns.

  int accept() const { return checked(::accept(listener_, nullptr, nullptr), "accept"); }

  int connect() const {
    int const connected = newSocket();
    checked(::connect(connected, address(), sizeof address_), "connect");
    return connected;
  }

 private:
  static int newSocket() { return checked(socket(AF_UNIX, SOCK_STREAM, 0), "socket"); }
  sockaddr const* address() const { return reinterpret_cast<sockaddr const*>(&address_); }

  std::string folder_ = "/tmp/orvane-XXXXXX";
  sockaddr_un address_{};
  int listener_ = newSocket();
};
