/*
 * Answers gate records over a Unix stream socket from a forked child without touching a port. The
 * parent gets the child's pid, while the child serves one connection at a time, so a second client
 * waits in the listen queue until the first closes.
 */
#include "bench/null_gate.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "platform/ports/gate_protocol.h"
#include "sensors/regs/piix4_smbus_regs.h"

namespace bench {
namespace {

bool SendAll(int fd, const unsigned char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
    // MSG_NOSIGNAL turns a closed peer into an error here; a SIGPIPE would end the child.
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// The records of one connection, as the gate runs them, less the ports.
void Serve(int fd) {
  unsigned char input[4096];
  unsigned char output[sizeof input];
  std::size_t have = 0;
  for (;;) {
    const ssize_t n = recv(fd, input + have, sizeof input - have, 0);
    if (n <= 0) return;
    have += static_cast<std::size_t>(n);
    std::size_t used = 0, out = 0;
    for (; used + gate::kRecordSize <= have; used += gate::kRecordSize) {
      gate::Record r;
      std::memcpy(&r, input + used, sizeof r);
      gate::Record answer{};
      switch (r.type) {
        case gate::kHello: answer = {gate::kWelcome, 0, gate::kVersion, 0}; break;
        case gate::kRead:
        case gate::kReadIf:  // the guard matches: the guarded reads answer as reads
          answer = {gate::kValue, piix4::kStatusComplete, r.port, 0};
          break;
        case gate::kLock: answer = {gate::kLockResult, gate::kLockObtained, 0, 0}; break;
        // This continues the for loop, so the record is still consumed but adds nothing to output.
        default: continue;  // writes, unlocks and pauses have no answer (nor are pauses kept)
      }
      std::memcpy(output + out, &answer, sizeof answer);
      out += sizeof answer;
    }
    // Moves a record cut off by the stream to the front, where the next recv completes it.
    std::memmove(input, input + used, have - used);
    have -= used;
    // Answers leave in one send per recv: three reads and a write arriving together send three
    // answers.
    if (out > 0 && !SendAll(fd, output, out)) return;
  }
}

}  // namespace

pid_t StartNullGate(const std::string& socketPath) {
  sockaddr_un address;
  if (!gate::SocketAddress(socketPath, address)) return -1;
  const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, 4) != 0) {
    if (listener >= 0) close(listener);
    return -1;
  }
  // Listening starts before the fork, so the caller can connect at once. The child never returns
  // and must be ended by a signal.
  const pid_t pid = fork();
  if (pid != 0) {
    close(listener);
    return pid;
  }
  for (;;) {
    const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    Serve(fd);
    close(fd);
  }
}

}  // namespace bench
