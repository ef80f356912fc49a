/*
 * Sets the listening socket's options and explains a failed listen by repeating it: the host is
 * resolved, then each address is tried on a short-lived socket until one is refused.
 */
#include "exporter/listen_error.h"

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace exporter {

void SetListenOptions(int fd) {
  const int yes = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

std::string WhyCannotListen(const std::string& host, int port, int told) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (const int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found); rc != 0) {
    // With EAI_SYSTEM the cause is in errno; the other codes have texts of their own.
    return rc == EAI_SYSTEM ? std::strerror(errno) : ::gai_strerror(rc);
  }
  std::string why;
  for (const addrinfo* a = found; a != nullptr && why.empty(); a = a->ai_next) {
    const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
      why = std::strerror(errno);
      continue;
    }
    SetListenOptions(fd);
    // listen is tried too, since on Linux two SO_REUSEADDR sockets can both bind while neither
    // listens. errno is read before close can change it.
    if (::bind(fd, a->ai_addr, a->ai_addrlen) != 0 || ::listen(fd, 1) != 0) why = std::strerror(errno);
    ::close(fd);
  }
  ::freeaddrinfo(found);
  // The address can be bound now: name what the first attempt was told.
  return why.empty() ? std::strerror(told != 0 ? told : EADDRNOTAVAIL) : why;
}

}  // namespace exporter
