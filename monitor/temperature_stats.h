// Running current, maximum and minimum of one temperature. The statistics run
// from the start of the program; nothing resets them.
#pragma once

struct TemperatureStats {
  float current = 0.0f;
  float maximum = -127.0f;
  float minimum = 128.0f;
  bool measured = false;  // a reading has come in (current is one)

  // A reading equal to the maximum or minimum leaves it at that value; the two
  // tests are independent, so the first reading sets both.
  void Update(float t) {
    measured = true;
    current = t;
    if (t >= maximum) maximum = t;
    if (t <= minimum) minimum = t;
  }
  // A switched-off LM75: all three read 0.
  void Clear() { current = maximum = minimum = 0.0f; }
};

struct TemperatureStatistics {
  TemperatureStats CPU;  // LM75 #0
  TemperatureStats PWR;  // LM75 #1
  TemperatureStats SYS;  // LM78
};
