// Register map of the National Semiconductor LM78 system-monitor chip, as
// seen through its ISA index/data port pair. Shared by the driver
// (sensors/lm78_sensor.*), the chip model (sim/) and the tests; header-only,
// so that sim/ may include it without linking anything above platform/.
#pragma once

namespace lm78 {

// The data port lies one above the index (address) port.
constexpr int kDataPortOffset = 1;
constexpr int kDefaultIndexPort = 0x295;

// Index register: bits 0-6 select the register, bit 7 reads as "busy".
constexpr unsigned char kIndexMask = 0x7F;
constexpr unsigned char kIndexBusy = 0x80;

// Value RAM: the measured inputs. 16 mV per bit for IN0..IN6 (before the
// board's resistor dividers), 1 degree C per bit for the temperature, and
// fan counts where 255 means no pulse within the count window.
constexpr unsigned char kRegIn0 = 0x20;
constexpr unsigned char kRegTemp = 0x27;
constexpr unsigned char kRegFan1 = 0x28;
constexpr unsigned char kRegFan3 = 0x2A;
constexpr int kValueCount = 11;  // 0x20..0x2A: IN0..IN6, TEMP, FAN1..FAN3
constexpr unsigned char kRegValueRamEnd = 0x3F;  // limits follow the values

// The value RAM again at 0x60..0x7F; every data-port access there moves the
// index on by one, so one index write reads a burst.
constexpr unsigned char kRegValueWindow = 0x60;
constexpr unsigned char kValueWindowDistance = kRegValueWindow - kRegIn0;

constexpr unsigned char kRegConfig = 0x40;
constexpr unsigned char kRegConfigReset = 0x08;  // power-on value

// VID/fan divisor register: VID0-3 in bits 0-3 (pins), fan 1 divisor select
// in bits 4-5, fan 2 in bits 6-7 (fan 3's divisor is fixed in the chip).
constexpr unsigned char kRegFanDivisor = 0x47;
constexpr int kFan1DivisorShift = 4;
constexpr int kFan2DivisorShift = 6;
constexpr unsigned char kDivisorFieldMask = 0x03;
constexpr unsigned char kVidMask = 0x0F;

constexpr unsigned char kFanCountNoPulse = 255;
// A fan count times its divisor times the rpm (22.5 kHz count clock x 60 s).
constexpr int kFanClock = 1350000;

}  // namespace lm78
