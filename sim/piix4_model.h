// Model of the PIIX4 SMBus host controller at its I/O base: host status
// (write 1 to clear), control with the self-clearing start bit, command,
// address and the two data registers. A started transaction runs for the
// configured delay; the next access after that completes it against the
// slaves: the completion bit, or the device-error bit when no slave answers.
//
// The model also watches who drives it. A transaction belongs to the thread
// that set it up and lasts until that thread clears its completion or error
// bit; an access by another thread in between is an interleaving, counted
// once per transaction. A transaction whose owner process is gone, or that
// nobody finished within a second of its completion, is given up uncounted.
#pragma once

#include <cstdint>

#include "sim/board.h"
#include "sim/lm75_model.h"

namespace sim {

constexpr int kMaxLm75Slaves = 8;

struct Piix4Model {
  std::uint16_t base;
  std::uint32_t delayMs;
  std::uint8_t status;
  std::uint8_t control;
  std::uint8_t command;
  std::uint8_t address;
  std::uint8_t data0;
  std::uint8_t data1;
  std::uint8_t busy;
  std::int64_t completeAtNs;
  // the transaction in progress, for the interleaving count
  std::uint8_t open;
  std::uint8_t interleaved;
  std::int32_t ownerPid;
  std::int32_t ownerTid;
};

// Who makes an access, and when (monotonic clock).
struct BusAgent {
  std::int32_t pid;
  std::int32_t tid;
  std::int64_t nowNs;
};

// The calling thread, now.
BusAgent CurrentBusAgent();

void Piix4Reset(Piix4Model& host, std::uint16_t base, std::uint32_t delayMs);

bool Piix4Decodes(const Piix4Model& host, std::uint16_t port);
std::uint8_t Piix4Read(Piix4Model& host, int offset, Lm75Model (&slaves)[kMaxLm75Slaves],
                       const BusAgent& agent, BoardStats& stats);
void Piix4Write(Piix4Model& host, int offset, std::uint8_t value,
                Lm75Model (&slaves)[kMaxLm75Slaves], const BusAgent& agent, BoardStats& stats);

}  // namespace sim
