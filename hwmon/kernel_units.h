// The kernel's lm78 and lm75 drivers publish register values in sysfs units;
// these turn them back into the registers, so that the monitor's own drivers
// and conversions see what they would read from the chips themselves:
//   lm78 inN_input     pin millivolts = register x 16
//   lm78 temp1_input   millidegrees of a signed whole-degree register
//   lm78 fanN_input    1350000 / (count x divisor) rpm; 0 for count 255, -1 for count 0
//   lm78 fanN_div      1, 2, 4 or 8, the register field being its log2
//   lm75 temp1_input   millidegrees of a 9-bit register in half degrees
// Values arrive through libsensors in volts and degrees (sysfs / 1000).
#pragma once

#include <cstdint>

namespace hwmon {

// Nearest register step, clamped to 0..255.
std::uint8_t Lm78InRegister(double volts);
// Whole degrees towards minus infinity, as a two's complement byte (-1 -> 0xFF).
std::uint8_t Lm78TempRegister(double celsius);
// The count that gives rpm with divisor; 255 for 0 rpm, 0 for a negative rpm.
std::uint8_t Lm78FanCount(double rpm, int divisor);
// The 2-bit field of a divisor 1, 2, 4 or 8 (other values: the nearest of them).
std::uint8_t Lm78DivisorField(double divisor);
// The divisor of a field, 1 << field.
int Lm78Divisor(std::uint8_t field);
// Half degrees towards minus infinity, as the 16-bit temperature register.
std::uint16_t Lm75Register(double celsius);
// The I/O base in an i2c adapter's name ("SMBus PIIX4 adapter port 0 at 0b00"
// -> 0x0B00); fallback when the name carries none.
int SmbusBaseFromAdapterName(const char* name, int fallback);

}  // namespace hwmon
