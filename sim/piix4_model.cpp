/*
 * Plays the host controller's registers without a timer: writing the start bit only marks the
 * model busy and notes a due time, and the first access at or after that time does the transfer.
 * Reads and writes both run Complete and then Watch before they look at the register, so status
 * and ownership are current for that access. Setup writes pass through Own, which ties the
 * transaction to a thread until Piix4Write or Watch releases it. Nothing here takes a lock, so
 * callers must let in one access at a time.
 */
#include "sim/piix4_model.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <unistd.h>

#include "sensors/regs/piix4_smbus_regs.h"

namespace sim {
namespace {

constexpr std::int64_t kNsPerMs = 1000000;
constexpr std::int64_t kAbandonAfterNs = 1000 * kNsPerMs;

// Signal 0 is not delivered and only tests for the process. EPERM would mean it exists under
// another user, so ESRCH alone counts as gone.
bool ProcessGone(std::int32_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

Lm75Model* FindSlave(Lm75Model (&slaves)[kMaxLm75Slaves], std::uint8_t address) {
  for (Lm75Model& s : slaves) {
    if (s.present && s.address == address) return &s;
  }
  return nullptr;
}

// Runs the started protocol against the addressed slave; false when no
// slave acknowledges (or the protocol is one an LM75 does not speak).
bool Transfer(Piix4Model& host, Lm75Model (&slaves)[kMaxLm75Slaves]) {
  // The address byte holds the 7-bit address above the direction bit: 0x93 >> 1 is slave 0x49, and
  // bit 0 set makes it a read.
  Lm75Model* slave = FindSlave(slaves, static_cast<std::uint8_t>(host.address >> 1));
  if (slave == nullptr) return false;
  const bool read = host.address & piix4::kAddressRead;
  switch (host.control & piix4::kControlProtocolMask) {
    case piix4::kProtocolQuick:
      return true;
    case piix4::kProtocolByte:
      if (read) {
        host.data0 = Lm75ReceiveByte(*slave);
      } else {
        Lm75SendByte(*slave, host.command);
      }
      return true;
    case piix4::kProtocolByteData:
      if (read) {
        host.data0 = Lm75ReadByte(*slave, host.command);
      } else {
        Lm75WriteByte(*slave, host.command, host.data0);
      }
      return true;
    case piix4::kProtocolWordData:
      if (read) {
        std::uint16_t word = Lm75ReadWord(*slave, host.command);
        // A register of 0x1980 (25.5 C) leaves 0x19 in data0 and 0x80 in data1; the write branch
        // joins them in the same order.
        host.data0 = static_cast<std::uint8_t>(word >> 8);  // first byte on the wire
        host.data1 = static_cast<std::uint8_t>(word);
      } else {
        Lm75WriteWord(*slave, host.command,
                      static_cast<std::uint16_t>(host.data0 << 8 | host.data1));
      }
      return true;
    default:
      return false;
  }
}

void Complete(Piix4Model& host, Lm75Model (&slaves)[kMaxLm75Slaves], const BusAgent& agent,
              BoardStats& stats) {
  // Clearing busy makes the transfer run once, whichever thread comes first after the due time.
  // Transfer uses the registers as they stand now, not as they stood at the start.
  if (!host.busy || agent.nowNs < host.completeAtNs) return;
  host.busy = 0;
  if (Transfer(host, slaves)) {
    host.status |= piix4::kStatusComplete;
  } else {
    host.status |= piix4::kStatusDeviceError;
    ++stats.smbusDeviceErrors;
  }
}

// Bookkeeping of the transaction in progress, before each access.
void Watch(Piix4Model& host, const BusAgent& agent, BoardStats& stats) {
  if (!host.open || host.ownerTid == agent.tid) return;
  // A transaction due at 5.0 s is stale after 6.0 s. Watch runs ahead of Own, so a write that
  // finds it abandoned can take ownership in the same access.
  const bool stale = !host.busy && agent.nowNs > host.completeAtNs + kAbandonAfterNs;
  if (stale || ProcessGone(host.ownerPid)) {
    host.open = 0;
    return;
  }
  if (!host.interleaved) {
    host.interleaved = 1;
    ++stats.smbusInterleaved;
  }
}

// Own only keeps the record: a write by a thread that is not the owner still reaches the register.
void Own(Piix4Model& host, const BusAgent& agent) {
  if (host.open && host.ownerTid == agent.tid) return;
  if (host.open) return;  // someone else's: this access was counted by Watch
  host.open = 1;
  host.interleaved = 0;
  host.ownerPid = agent.pid;
  host.ownerTid = agent.tid;
}

}  // namespace

BusAgent CurrentBusAgent() {
  struct timespec now {};
  // The monotonic clock is common to the machine's processes, so a due time noted by one can be
  // compared by another.
  clock_gettime(CLOCK_MONOTONIC, &now);
  return BusAgent{getpid(), gettid(), now.tv_sec * 1000000000LL + now.tv_nsec};
}

void Piix4Reset(Piix4Model& host, std::uint16_t base, std::uint32_t delayMs) {
  std::memset(&host, 0, sizeof host);
  host.base = base;
  host.delayMs = delayMs;
}

bool Piix4Decodes(const Piix4Model& host, std::uint16_t port) {
  return port >= host.base && port < host.base + piix4::kRegisterCount;
}

std::uint8_t Piix4Read(Piix4Model& host, int offset, Lm75Model (&slaves)[kMaxLm75Slaves],
                       const BusAgent& agent, BoardStats& stats) {
  Complete(host, slaves, agent, stats);
  Watch(host, agent, stats);
  switch (offset) {
    case piix4::kHostStatus:
      // Each early poll by the owner counts, not just the first. The busy bit is added on the way
      // out and is not kept in status.
      if (host.busy && host.open && host.ownerTid == agent.tid) ++stats.smbusEarlyStatusReads;
      return static_cast<std::uint8_t>(host.status | (host.busy ? piix4::kStatusBusy : 0));
    case piix4::kHostControl:
      return host.control & static_cast<std::uint8_t>(~piix4::kControlStart);
    case piix4::kHostCommand:
      return host.command;
    case piix4::kHostAddress:
      return host.address;
    case piix4::kHostData0:
      return host.data0;
    case piix4::kHostData1:
      return host.data1;
    default:
      return 0;  // slave status and block data: nothing to report
  }
}

void Piix4Write(Piix4Model& host, int offset, std::uint8_t value,
                Lm75Model (&slaves)[kMaxLm75Slaves], const BusAgent& agent, BoardStats& stats) {
  Complete(host, slaves, agent, stats);
  Watch(host, agent, stats);
  switch (offset) {
    case piix4::kHostStatus:
      host.status &= static_cast<std::uint8_t>(~(value & piix4::kStatusClearable));
      // Status writes do not go through Own, so clearing old bits before a setup opens no
      // transaction.
      if (host.open && host.ownerTid == agent.tid && !host.busy &&
          (value & (piix4::kStatusComplete | piix4::kStatusDeviceError)) != 0) {
        host.open = 0;  // the owner has taken its result
      }
      break;
    case piix4::kHostControl:
      Own(host, agent);
      host.control = value & static_cast<std::uint8_t>(~piix4::kControlStart);
      // Kill wins when both bits are written, and a transaction killed while running never reaches
      // the slave.
      if (value & piix4::kControlKill) {
        if (host.busy) host.status |= piix4::kStatusFailed;
        host.busy = 0;
      } else if (value & piix4::kControlStart) {
        host.busy = 1;
        host.completeAtNs = agent.nowNs + static_cast<std::int64_t>(host.delayMs) * kNsPerMs;
        ++stats.smbusTransactions;
        Complete(host, slaves, agent, stats);  // a zero delay completes at once
      }
      break;
    case piix4::kHostCommand:
      Own(host, agent);
      host.command = value;
      break;
    case piix4::kHostAddress:
      Own(host, agent);
      host.address = value;
      break;
    case piix4::kHostData0:
      Own(host, agent);
      host.data0 = value;
      break;
    case piix4::kHostData1:
      Own(host, agent);
      host.data1 = value;
      break;
    default:
      break;
  }
}

}  // namespace sim
