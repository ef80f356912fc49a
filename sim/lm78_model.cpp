/*
 * Answers index and data port accesses from the register array in the caller's struct. A write at
 * offset 0 picks the register; each data access then goes through Target, which may move the index
 * on, so two data accesses in a row can reach different registers. Reads add to the board's
 * counters, writes do not.
 */
#include "sim/lm78_model.h"

#include <cstring>

#include "sensors/regs/lm78_regs.h"

namespace sim {
namespace {

constexpr std::uint8_t kFanDivisorReset = 0x50;  // both fields 01: divide by 2
constexpr std::uint8_t kFanDivisorWritable = 0xF0;  // bits 0-3 follow the VID pins

// The register a data access reaches, and the index after it.
std::uint8_t Target(Lm78Model& chip) {
  std::uint8_t index = chip.index & lm78::kIndexMask;
  if (index < lm78::kRegValueWindow) return index;
  // The mask wraps the index within 7 bits, so an access at 0x7F leaves it at 0, outside the
  // window.
  chip.index = static_cast<std::uint8_t>((index + 1) & lm78::kIndexMask);
  return static_cast<std::uint8_t>(index - lm78::kValueWindowDistance);
}

bool IsMeasured(std::uint8_t reg) {
  return reg >= lm78::kRegIn0 && reg < lm78::kRegIn0 + lm78::kValueCount;
}

}  // namespace

void Lm78Reset(Lm78Model& chip, std::uint16_t port) {
  std::memset(&chip, 0, sizeof chip);
  chip.port = port;
  chip.regs[lm78::kRegConfig] = lm78::kRegConfigReset;
  chip.regs[lm78::kRegFanDivisor] = kFanDivisorReset;
}

bool Lm78Decodes(const Lm78Model& chip, std::uint16_t port) {
  return port == chip.port || port == chip.port + lm78::kDataPortOffset;
}

std::uint8_t Lm78Read(Lm78Model& chip, int offset, BoardStats& stats) {
  if (offset == 0) return chip.index & lm78::kIndexMask;  // never busy: ISA access is instant
  std::uint8_t reg = Target(chip);
  if (IsMeasured(reg)) {
    ++stats.lm78ValueReads;
    // IN0 stands for a whole scan; a poll that skips it adds value reads but no scan.
    if (reg == lm78::kRegIn0) ++stats.lm78Scans;
  } else if (reg == lm78::kRegFanDivisor) {
    ++stats.lm78DivisorReads;
  }
  return chip.regs[reg];
}

void Lm78Write(Lm78Model& chip, int offset, std::uint8_t value) {
  if (offset == 0) {
    chip.index = value & lm78::kIndexMask;
    return;
  }
  std::uint8_t reg = Target(chip);
  if (IsMeasured(reg)) return;  // the chip's own measurements
  if (reg == lm78::kRegFanDivisor) {
    // Bits 0-3 keep what the register held: with 0x5E stored, writing 0xA3 gives 0xAE.
    chip.regs[reg] = static_cast<std::uint8_t>((chip.regs[reg] & ~kFanDivisorWritable) |
                                               (value & kFanDivisorWritable));
    return;
  }
  chip.regs[reg] = value;
}

}  // namespace sim
