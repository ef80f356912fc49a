// The warnings check after every measurement pass: three temperatures at or
// above their thresholds and three watched fans at 0 rpm, judged on the
// display texts that the cycle has just formatted (not on the raw readings).
#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "monitor/display_texts.h"
#include "monitor/monitor_view.h"

// Condition bits, in the order of the message lines.
constexpr unsigned char kWarnCpuHot = 0x01;
constexpr unsigned char kWarnPwrHot = 0x02;
constexpr unsigned char kWarnSysHot = 0x04;
constexpr unsigned char kWarnFan1Stopped = 0x08;
constexpr unsigned char kWarnFan2Stopped = 0x10;
constexpr unsigned char kWarnFan3Stopped = 0x20;

struct WarningLimits {
  unsigned char cpuTemp = 60;  // WarnCPUTemp
  unsigned char pwrTemp = 60;  // WarnPWRTemp
  unsigned char sysTemp = 60;  // WarnSYSTemp
  bool fan1 = false;           // WarnFan1 nonzero
  bool fan2 = false;
  bool fan3 = false;
  // WarnDelay and WarnHysteresis: used by WarningFilter only (0 and 0 give
  // exactly FindWarnings).
  int delay = 0;
  int hysteresis = 0;
};

// The three temperature readings as the check judges them: CPU and PWR as
// real numbers, SYS by its leading whole number (a text that is no number
// counts as 0, a field that shows no reading, "*", as minus infinity: no
// condition).
struct TemperatureReadings {
  double value[3];
};
TemperatureReadings ReadTemperatures(const DisplayTexts& texts);

// The conditions that hold for the texts. CPU and PWR are read as real
// numbers, SYS and the fans by their leading whole number; a field that
// shows kNoReading holds none.
unsigned char FindWarnings(const DisplayTexts& texts, const WarningLimits& limits);
// The three fan conditions alone.
unsigned char FindFanWarnings(const DisplayTexts& texts, const WarningLimits& limits);

// "次の問題を検出しました。\n\n" and the line of every set bit, in bit order.
std::string ComposeWarning(unsigned char conditions);

// For conditions found (FindWarnings, through WarningFilter): sets the
// warning state (1 when a condition holds, else animeDebug), then calls
// stateSet (when given), and then, with a condition and warnDialog nonzero,
// shows the composed text as a warning through view. The state is set before
// the box opens: the animation shows the warning while the box is on screen.
// Returns conditions.
unsigned char ApplyWarnings(unsigned char conditions, int warnDialog, int animeDebug,
                            std::atomic<int>& warningState, MonitorView& view,
                            const std::function<void()>& stateSet = {});
