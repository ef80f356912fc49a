// Driver of the LM78 system-monitor chip on its index/data port pair: seven
// voltages, the SYS temperature and three fan speeds. The conversions use only
// the raw values stored by the last ReadValues() and never touch the ports.
#pragma once

#include <ostream>

#include "sensors/regs/lm78_regs.h"
#include "sensors/sensor_module.h"

class Lm78Sensor : public SensorModule {
 public:
  static constexpr int kRawCount = lm78::kValueCount;

  // Port 0x295, zero raw values and divisors; no hardware access.
  Lm78Sensor();

  // Index port; the data port is port + 1. Only the low 16 bits reach the bus.
  void SetPort(int port);
  int GetPort() const { return port_; }

  // Reads register 0x47 once, whatever the arguments, and keeps for each fan
  // the given divisor when it is > 0 (its low 8 bits), otherwise the chip's
  // own 2-bit field as it stands (fan 1 bits 4-5, fan 2 bits 6-7; fan 3: 2).
  void SetDivisors(int fan1, int fan2, int fan3);

  // One burst of 11 data-port reads through the auto-incrementing window:
  // IN0..IN6, temperature, fan 1..3 counts.
  void ReadValues();

  // One burst like ReadValues' whose values are not kept: false when every
  // register reads 0xFF, which is an empty ISA port and no chip.
  bool Answers();

  double GetVID() const;   // IN0 x 0.016 V
  double GetVTT() const;   // IN1 x 0.016 V
  double GetP33V() const;  // IN2 x 0.016 V
  // The divided lines: (raw x constant) / (3000 + adjust). An adjustment of
  // -3000 leaves the formula without a value and gives 0 V, as does a raw 0.
  double GetP5V(int adjust) const;   // IN3 x 80
  double GetP12V(int adjust) const;  // IN4 x 192
  double GetM12V(int adjust) const;  // IN5 x -192
  double GetM5V(int adjust) const;   // IN6 x -80
  double GetTemperature(int offset) const;  // temperature byte (0..255) + offset
  // (1350000 / (count x divisor)) / 2 in integers; 0 (a stopped fan) for
  // fan >= 3, count 255, divisor 0, and for count 0, which no turning fan
  // produces.
  int GetFanRpm(unsigned fan) const;

  // Raw value i in the order above (0..10), and the divisor kept for fan 0..2.
  unsigned char GetRawValue(int i) const { return raw_[i]; }
  unsigned char GetDivisor(int fan) const { return divisors_[fan]; }

  // Debug dump: the 11 raw values, each "0x" + two hex digits + " ".
  friend std::ostream& operator<<(std::ostream& out, const Lm78Sensor& sensor);

 private:
  double Divided(int index, int factor, int adjust) const;
  void ReadWindow(unsigned char (&values)[kRawCount]) const;

  int port_;
  unsigned char raw_[kRawCount];
  unsigned char divisors_[3];
};
