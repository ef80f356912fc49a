// Register map of the National Semiconductor LM75 digital temperature sensor
// (SMBus slave). Shared by the driver, the chip model in sim/ and the tests;
// header-only.
#pragma once

namespace lm75 {

// The board wires LM75 #0 (CPU) at 0x49 and LM75 #1 (PWR) at 0x48; the chip
// answers at 0x48 + its A2..A0 pins.
constexpr unsigned char kDefaultAddress = 0x49;
constexpr unsigned char kSecondAddress = 0x48;
constexpr unsigned char kAddressFirst = 0x48;
constexpr unsigned char kAddressLast = 0x4F;

// Pointer register values.
constexpr unsigned char kRegTemperature = 0x00;  // read-only, 16 bits
constexpr unsigned char kRegConfig = 0x01;       // 8 bits
constexpr unsigned char kRegHysteresis = 0x02;   // T_HYST, 16 bits
constexpr unsigned char kRegOverTemp = 0x03;     // T_OS, 16 bits

// The 16-bit temperature registers are sent most significant byte first:
// whole degrees C (two's complement) in the first byte, half a degree in bit
// 7 of the second; the low 7 bits are undefined.
constexpr unsigned char kHalfDegreeBit = 0x80;

// Power-on values of T_HYST (75 C) and T_OS (80 C).
constexpr unsigned short kHysteresisReset = 75 << 8;
constexpr unsigned short kOverTempReset = 80 << 8;

}  // namespace lm75
