/*
 * Turns readings in volts, degrees and rpm back into LM78 and LM75 register values, using
 * functions that share no state. Voltages and temperatures first go through Milli, whose rounding
 * to whole thousandths keeps floating-point noise from moving a value across a register step.
 */
#include "hwmon/kernel_units.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "sensors/regs/lm78_regs.h"
#include "sim/lm75_model.h"

namespace hwmon {
namespace {

constexpr long kLm78MillivoltsPerStep = 16;

// Millidegrees or millivolts as the kernel printed them.
long Milli(double value) { return std::lround(value * 1000.0); }

// C++ division truncates towards zero, so an inexact negative quotient is lowered by one: -500 /
// 1000 gives 0 and becomes -1.
long FloorDiv(long a, long b) {
  long q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

}  // namespace

std::uint8_t Lm78InRegister(double volts) {
  // Adding half a step rounds to the nearest: 3.3 V gives 3308 / 16 = 206.
  const long steps = (Milli(volts) + kLm78MillivoltsPerStep / 2) / kLm78MillivoltsPerStep;
  return static_cast<std::uint8_t>(steps < 0 ? 0 : steps > 255 ? 255 : steps);
}

std::uint8_t Lm78TempRegister(double celsius) {
  long degrees = FloorDiv(Milli(celsius), 1000);
  if (degrees < -128) degrees = -128;
  if (degrees > 127) degrees = 127;
  return static_cast<std::uint8_t>(degrees & 0xFF);
}

std::uint8_t Lm78FanCount(double rpm, int divisor) {
  if (rpm < 0) return 0;
  const long r = std::lround(rpm);
  if (r == 0 || divisor <= 0) return lm78::kFanCountNoPulse;
  // The kernel dropped the remainder of 1350000 / (count x divisor); for every
  // count up to 254 the quotient taken back lies within half a count above it.
  const long count = lm78::kFanClock / (r * divisor);
  // Counts 0 and 255 have meanings of their own, so a running fan stays within 1..254.
  return static_cast<std::uint8_t>(count < 1 ? 1 : count > 254 ? 254 : count);
}

std::uint8_t Lm78DivisorField(double divisor) {
  std::uint8_t field = 0;
  for (std::uint8_t f = 1; f < 4; ++f) {
    // The strict comparison gives a tie to the smaller divisor: 3 yields field 1.
    if (std::fabs(divisor - Lm78Divisor(f)) < std::fabs(divisor - Lm78Divisor(field))) field = f;
  }
  return field;
}

int Lm78Divisor(std::uint8_t field) { return 1 << (field & 3); }

std::uint16_t Lm75Register(double celsius) {
  const long halves = FloorDiv(Milli(celsius), 500);
  return sim::Lm75RegisterFromCelsius(static_cast<double>(halves) / 2.0);
}

int SmbusBaseFromAdapterName(const char* name, int fallback) {
  if (name == nullptr) return fallback;
  const char* at = nullptr;
  // The last " at " wins, since an adapter's name may contain the word earlier.
  for (const char* p = std::strstr(name, " at "); p != nullptr; p = std::strstr(p + 1, " at ")) {
    at = p;
  }
  if (at == nullptr) return fallback;
  char* end = nullptr;
  const long base = std::strtol(at + 4, &end, 16);
  if (end == at + 4 || base <= 0 || base > 0xFFFF) return fallback;
  return static_cast<int>(base);
}

}  // namespace hwmon
