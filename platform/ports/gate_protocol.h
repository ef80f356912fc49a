// Interface of the platform layer: code above the layer may include this header.
// The wire protocol between quengate (gate/) and its clients (the port-bus
// backend of platform/ports/gate_port_bus.h), over a Unix stream socket on
// one machine, so fields are in host byte order.
//
// Every request is one fixed 8-byte record. The first must be a hello with
// the magic and the version; after it come port reads, port writes and the
// SMBus lock, in any number. Writes and unlocks get no answer, so a client
// may send them without waiting. A record of an unknown type, a field that
// its type does not use set to anything but zero, a second hello, a hello
// with another magic or version, or anything before the hello ends the
// connection (and, with it, the lock if it was held).
//
// A guarded read reads its port and runs the reads and writes that follow it
// (arg of them, at most kMaxGuarded) only when the value has a bit of its
// mask set: how a driver reads an SMBus host's status and, when it shows a
// completed transaction, the data and the clearing write, in one exchange.
// Its answers are the value, then one per guarded read (0xFF for a read that
// did not run). A guarded group holds reads and writes only.
//
// A pause spaces the records around it on the bus: those after it run no
// earlier than its arg milliseconds after the gate has done those before it,
// however late they reach the gate and however soon after the others. A
// driver that must wait between two steps (an SMBus transaction it started,
// 5 ms for the LM75) sends one, so that the wait is kept where the bus is,
// not only at the client, whose records may be done late and then back to
// back.
//
// Answers are 8-byte records too. The one exception is the welcome: it
// carries the length of a text that follows at once (at most
// kMaxWelcomeText bytes), lines of the form
//   config PATH                     where the allow-list is written
//   serve FIRST LAST                a range the gate serves
//   refuse FIRST LAST DRIVER        a range it does not serve: DRIVER holds it
// with ports as 0x%x.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace gate {

constexpr std::uint32_t kMagic = 0x54414751;  // "QGAT" in memory order
constexpr std::uint16_t kVersion = 3;
constexpr std::size_t kRecordSize = 8;
constexpr std::size_t kMaxWelcomeText = 4096;
constexpr std::uint32_t kMaxGuarded = 4;
constexpr std::uint32_t kMaxPauseMs = 1000;

constexpr const char* kDefaultSocket = "/run/quentor/gate.sock";
// The environment variable that names another socket, for the monitor, the
// installer and the tests.
constexpr const char* kSocketVariable = "QUENTOR_GATE";

// A gate that runs as a daemon of its own (no service manager) keeps its
// process id in quengate.pid beside its socket.
inline std::string PidFileFor(const std::string& socketPath) {
  const std::size_t slash = socketPath.rfind('/');
  return (slash == std::string::npos ? std::string() : socketPath.substr(0, slash + 1)) +
         "quengate.pid";
}

// The socket's address; false for a path that is empty or does not fit.
inline bool SocketAddress(const std::string& path, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

enum RecordType : std::uint8_t {
  // client -> gate
  kHello = 0x01,   // port = kVersion, arg = kMagic
  kRead = 0x02,    // port
  kWrite = 0x03,   // port, value
  kLock = 0x04,    // arg = the wait in milliseconds (0xFFFFFFFF: for ever)
  kUnlock = 0x05,  // releases one level of the lock; nothing when not held
  kReadIf = 0x06,  // port, value = the mask (not 0), arg = how many records it guards
  kPause = 0x07,   // arg = milliseconds, at most kMaxPauseMs; not answered
  // gate -> client
  kWelcome = 0x81,     // port = kVersion, arg = length of the text that follows
  kValue = 0x82,       // port, value: the answer to a read
  kLockResult = 0x84,  // value: a LockResult
  kNotice = 0x85,      // port, value: a NoticeKind; sent before the answer it concerns
  kRefused = 0x86,     // the only record a refused client gets before the gate closes
};

enum LockResult : std::uint8_t {
  kLockObtained = 0,
  kLockAbandoned = 1,  // obtained from a connection that closed while holding it
  kLockTimeout = 2,
  kLockFailed = 3,     // the gate is stopping
};

// The first refusal of a port on a connection is announced once.
enum NoticeKind : std::uint8_t {
  kReadOutsideAllowList = 0,
  kWriteOutsideAllowList = 1,
  kReadHeldByDriver = 2,
  kWriteHeldByDriver = 3,
};

struct Record {
  std::uint8_t type;
  std::uint8_t value;
  std::uint16_t port;
  std::uint32_t arg;
};
static_assert(sizeof(Record) == kRecordSize);
static_assert(offsetof(Record, port) == 2 && offsetof(Record, arg) == 4);

}  // namespace gate
