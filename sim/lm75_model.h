// Model of an LM75 temperature sensor as an SMBus slave: the pointer register
// and the temperature (read-only), configuration, T_HYST and T_OS registers.
// 16-bit registers travel most significant byte first.
#pragma once

#include <cstdint>

namespace sim {

struct Lm75Model {
  std::uint8_t present;
  std::uint8_t address;  // 7-bit SMBus address
  std::uint8_t pointer;
  std::uint8_t config;
  std::uint16_t temperature;  // the register: whole degrees << 8, half degree in bit 7
  std::uint16_t hysteresis;
  std::uint16_t overTemp;
};

void Lm75Reset(Lm75Model& chip, std::uint8_t address);

// Degrees C in half steps <-> the temperature register (two's complement).
std::uint16_t Lm75RegisterFromCelsius(double celsius);
double Lm75CelsiusFromRegister(std::uint16_t reg);

// Bus transfers addressed to the slave. A read of a register sets the
// pointer to it; ReceiveByte reads at the pointer.
std::uint16_t Lm75ReadWord(Lm75Model& chip, std::uint8_t reg);
std::uint8_t Lm75ReadByte(Lm75Model& chip, std::uint8_t reg);
std::uint8_t Lm75ReceiveByte(Lm75Model& chip);
void Lm75WriteWord(Lm75Model& chip, std::uint8_t reg, std::uint16_t value);
void Lm75WriteByte(Lm75Model& chip, std::uint8_t reg, std::uint8_t value);
void Lm75SendByte(Lm75Model& chip, std::uint8_t reg);

}  // namespace sim
