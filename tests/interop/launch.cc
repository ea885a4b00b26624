// usage: launch MODE MAKER REMAKER
//
// Starts two programs with a socket pair between them and waits for both: MAKER as the end that
// makes the members, REMAKER as the one that makes one of them anew. MODE is given to both, and
// says which of them accepts. The buffers are small, so that writes back up.

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

pid_t start(char const* program, char const* role, char const* mode, int socket) {
  pid_t const child = fork();
  if (child == 0) {
    std::string const descriptor = std::to_string(socket);
    execl(program, program, role, mode, descriptor.c_str(), static_cast<char*>(nullptr));
    std::perror(program);
    _exit(127);
  }
  return child;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: launch MODE MAKER REMAKER\n", stderr);
    return 2;
  }
  int sockets[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, sockets) != 0) {
    std::perror("socketpair");
    return 1;
  }
  for (int const socket : sockets) {
    int const size = 4096;
    setsockopt(socket, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    setsockopt(socket, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  }
  pid_t const maker = start(argv[2], "maker", argv[1], sockets[0]);
  pid_t const remaker = start(argv[3], "remaker", argv[1], sockets[1]);
  close(sockets[0]);
  close(sockets[1]);
  int failed = 0;
  for (pid_t const child : {maker, remaker}) {
    int status = 0;
    waitpid(child, &status, 0);
    failed += WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
  }
  return failed == 0 ? 0 : 1;
}
