#include "sensors/lm78_sensor.h"

#include "platform/ports/port_bus.h"

namespace {

constexpr double kVoltsPerBit = 0.016;  // 16 mV per bit at the chip's input pins
constexpr int kDividerBase = 3000;
constexpr unsigned char kFan3Divisor = 2;

// The port setting is any int of the profile: the offset is added in 16 bits,
// where the bus wraps, never in int, where the largest setting would overflow.
unsigned short Port16(int port, int offset = 0) {
  return static_cast<unsigned short>((static_cast<unsigned>(port) + static_cast<unsigned>(offset)) & 0xFFFFu);
}

}  // namespace

Lm78Sensor::Lm78Sensor() : port_(lm78::kDefaultIndexPort), raw_{}, divisors_{} {
  SetModuleName("Ostrel LM78 library");
  SetModuleVersion("1.3");
}

void Lm78Sensor::SetPort(int port) { port_ = port; }

void Lm78Sensor::SetDivisors(int fan1, int fan2, int fan3) {
  win::WritePortByte(Port16(port_), lm78::kRegFanDivisor);
  unsigned char r = win::ReadPortByte(Port16(port_, lm78::kDataPortOffset));
  divisors_[0] = fan1 > 0 ? static_cast<unsigned char>(fan1)
                          : (r >> lm78::kFan1DivisorShift) & lm78::kDivisorFieldMask;
  divisors_[1] = fan2 > 0 ? static_cast<unsigned char>(fan2)
                          : (r >> lm78::kFan2DivisorShift) & lm78::kDivisorFieldMask;
  divisors_[2] = fan3 > 0 ? static_cast<unsigned char>(fan3) : kFan3Divisor;
}

void Lm78Sensor::ReadWindow(unsigned char (&values)[kRawCount]) const {
  win::WritePortByte(Port16(port_), lm78::kRegValueWindow);
  // The window advances by itself: every read is of the data port.
  unsigned short dataPorts[kRawCount];
  for (unsigned short& p : dataPorts) p = Port16(port_, lm78::kDataPortOffset);
  win::ReadPortBytes(dataPorts, values, kRawCount);
}

void Lm78Sensor::ReadValues() { ReadWindow(raw_); }

bool Lm78Sensor::Answers() {
  unsigned char values[kRawCount];
  ReadWindow(values);
  for (unsigned char value : values) {
    if (value != 0xFF) return true;
  }
  return false;
}

double Lm78Sensor::GetVID() const { return raw_[0] * kVoltsPerBit; }
double Lm78Sensor::GetVTT() const { return raw_[1] * kVoltsPerBit; }
double Lm78Sensor::GetP33V() const { return raw_[2] * kVoltsPerBit; }

double Lm78Sensor::Divided(int index, int factor, int adjust) const {
  const int product = raw_[index] * factor;
  // The adjustment is any int of the profile: the sum is formed in 64 bits.
  const long long divisor = kDividerBase + static_cast<long long>(adjust);
  // No value exists for a zero divisor; and a zero product gives +0, never
  // the -0 that a negative divisor would make (printed "-0.00").
  if (divisor == 0 || product == 0) return 0.0;
  return product / static_cast<double>(divisor);
}

double Lm78Sensor::GetP5V(int adjust) const { return Divided(3, 80, adjust); }
double Lm78Sensor::GetP12V(int adjust) const { return Divided(4, 192, adjust); }
double Lm78Sensor::GetM12V(int adjust) const { return Divided(5, -192, adjust); }
double Lm78Sensor::GetM5V(int adjust) const { return Divided(6, -80, adjust); }

double Lm78Sensor::GetTemperature(int offset) const {
  return static_cast<double>(raw_[lm78::kRegTemp - lm78::kRegIn0]) + offset;
}

int Lm78Sensor::GetFanRpm(unsigned fan) const {
  if (fan >= 3) return 0;
  const int count = raw_[lm78::kRegFan1 - lm78::kRegIn0 + fan];
  const int divisor = divisors_[fan];
  if (count == lm78::kFanCountNoPulse || divisor == 0 || count == 0) return 0;
  return (lm78::kFanClock / (count * divisor)) / 2;
}

std::ostream& operator<<(std::ostream& out, const Lm78Sensor& sensor) {
  for (unsigned char value : sensor.raw_) sensor.DumpByte(out, value);
  return out;
}
