/*
 * Models the registers of an LM75 temperature sensor and the two-bit pointer that selects among
 * them. Each access that names a register leaves the pointer there, and Lm75ReceiveByte reads
 * through whatever was selected last. Values are 16-bit words whose high byte is the one that byte
 * reads return.
 */
#include "sim/lm75_model.h"

#include <cmath>

#include "sensors/regs/lm75_regs.h"

namespace sim {
namespace {

constexpr std::uint8_t kPointerMask = 0x03;
constexpr std::uint16_t kNineBits = 0xFF80;  // T_HYST and T_OS keep 9 bits

std::uint16_t Register(const Lm75Model& chip, std::uint8_t reg) {
  switch (reg & kPointerMask) {
    case lm75::kRegTemperature:
      return chip.temperature;
    case lm75::kRegConfig:
      // The one-byte register fills both halves, so word reads and byte reads, which take the high
      // half, both deliver it.
      return static_cast<std::uint16_t>(chip.config << 8 | chip.config);
    case lm75::kRegHysteresis:
      return chip.hysteresis;
    default:
      return chip.overTemp;
  }
}

}  // namespace

void Lm75Reset(Lm75Model& chip, std::uint8_t address) {
  chip = Lm75Model{};
  chip.present = 1;
  chip.address = address;
  chip.hysteresis = lm75::kHysteresisReset;
  chip.overTemp = lm75::kOverTempReset;
}

std::uint16_t Lm75RegisterFromCelsius(double celsius) {
  // Rounds to half degrees and places them in the top nine bits: 25.5 gives 51 halves and the
  // register 0x1980; -0.5 gives 0xFF80.
  const long halves = std::lround(celsius * 2);
  return static_cast<std::uint16_t>(static_cast<std::uint16_t>(halves) << 7);
}

double Lm75CelsiusFromRegister(std::uint16_t reg) {
  // The cast to a signed type restores negative temperatures: 0xFF80 is -128, and divided by 256
  // that is -0.5.
  return static_cast<std::int16_t>(reg & kNineBits) / 256.0;
}

std::uint16_t Lm75ReadWord(Lm75Model& chip, std::uint8_t reg) {
  chip.pointer = reg & kPointerMask;
  return Register(chip, reg);
}

std::uint8_t Lm75ReadByte(Lm75Model& chip, std::uint8_t reg) {
  return static_cast<std::uint8_t>(Lm75ReadWord(chip, reg) >> 8);
}

std::uint8_t Lm75ReceiveByte(Lm75Model& chip) {
  return static_cast<std::uint8_t>(Register(chip, chip.pointer) >> 8);
}

void Lm75WriteWord(Lm75Model& chip, std::uint8_t reg, std::uint16_t value) {
  chip.pointer = reg & kPointerMask;
  switch (chip.pointer) {
    case lm75::kRegConfig:
      chip.config = static_cast<std::uint8_t>(value >> 8);
      break;
    case lm75::kRegHysteresis:
      chip.hysteresis = value & kNineBits;
      break;
    case lm75::kRegOverTemp:
      chip.overTemp = value & kNineBits;
      break;
    default:
      break;  // the temperature register is read-only
  }
}

void Lm75WriteByte(Lm75Model& chip, std::uint8_t reg, std::uint8_t value) {
  chip.pointer = reg & kPointerMask;
  // For the other registers a byte write moves the pointer and leaves the stored values as they
  // are.
  if (chip.pointer == lm75::kRegConfig) chip.config = value;
}

void Lm75SendByte(Lm75Model& chip, std::uint8_t reg) { chip.pointer = reg & kPointerMask; }

}  // namespace sim
