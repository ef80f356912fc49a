/*
 * Decides whether a live gate serves a socket by opening a connection of its own, sending one
 * hello and judging the first record that comes back.
 */
#include "platform/ports/gate_probe.h"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/ports/gate_protocol.h"

namespace win {

bool GateAnswers(const std::string& socketPath, pid_t* pid) {
  sockaddr_un address;
  if (!gate::SocketAddress(socketPath, address)) return false;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool answers = false;
  struct ucred server {};
  socklen_t length = sizeof server;
  const gate::Record hello{gate::kHello, 0, gate::kVersion, gate::kMagic};
  // These tests stop at the first failure, so server.pid is filled in before kill looks at it.
  // Signal 0 delivers nothing, and EPERM still proves that the process exists, under another user.
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &server, &length) == 0 &&
      (kill(server.pid, 0) == 0 || errno == EPERM) &&
      send(fd, &hello, sizeof hello, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof hello)) {
    pollfd p{fd, POLLIN, 0};
    gate::Record answer{};
    // The record's type alone decides, so the text after a welcome stays unread.
    answers = poll(&p, 1, 2000) == 1 && recv(fd, &answer, sizeof answer, MSG_WAITALL) ==
                                            static_cast<ssize_t>(sizeof answer) &&
              (answer.type == gate::kWelcome || answer.type == gate::kRefused);
  }
  close(fd);
  if (answers && pid != nullptr) *pid = server.pid;
  return answers;
}

}  // namespace win
