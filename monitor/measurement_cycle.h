// One measurement cycle: read the LM78 and the two LM75 sensors, convert,
// keep the temperature statistics, format the thirteen display texts and show
// them, append the history line, refresh NetworkData and dump the raw chip
// registers on request. Runs on the status window's thread and works on the
// window's own members, which the caller lends for the call. With a reading
// source installed (monitor/reading_source.h) the values come from it instead
// of the chip drivers.
//
// A read that does not reach a chip (the port bus counts it in
// win::PortFailures(): the gate's connection lost) is no measurement: the
// fields of that chip show kNoReading for the cycle and its statistics stay
// as they are. A chip found absent at start-up is not read at all.
#pragma once

#include <atomic>
#include <ostream>
#include <string>

#include "monitor/display_texts.h"
#include "monitor/monitor_view.h"
#include "monitor/network_snapshot.h"
#include "monitor/temperature_stats.h"

struct Settings;
class LOGFILE;
class Lm75Sensor;
class Lm78Sensor;

// Which chips start-up found answering (ui/status_window_chips.cpp). A chip
// found absent is not read: its fields show kNoReading for the run, its
// statistics stay as they are, and no warning is raised for them.
struct ChipPresence {
  bool lm78 = true;
  bool lm75[2] = {true, true};  // #0 CPU, #1 PWR
};

struct MeasurementParts {
  Lm75Sensor (&lm75)[2];  // #0 CPU, #1 PWR
  Lm78Sensor& lm78;
  const Settings& settings;
  DisplayTexts& texts;
  TemperatureStatistics& stats;
  unsigned char& displayMode;
  std::string& historyLine;
  LOGFILE& log;
  NetworkSnapshot& networkData;
  std::ostream& debugOut;  // the MonitorDebug dump (standard output)
  MonitorView& view;       // value fields and the history log's error
  // True once the program's exit was requested: a wait for the SMBus lock
  // then ends at once and the module counts as not obtained.
  const std::atomic<bool>* exitRequested = nullptr;
  // Every chip answers when none is given.
  const ChipPresence* presence = nullptr;
};

// Slave address that switches an LM75 module off.
constexpr unsigned char kLm75Off = 0xFF;

// SmbusLock::Acquire arguments of the cycle: 50 waits of 3 s, each timed-out
// wait followed by a random pause of 1 to 10 ms.
constexpr int kSmbusTries = 50;
constexpr int kSmbusWaitMs = 3000;
constexpr int kSmbusBackoffMs = 10;

void RunMeasurementCycle(MeasurementParts& parts);

// "CPU PWR SYS VID VTT 3.3V +5V -5V +12V -12V" of the texts, joined by single
// blanks; the fans are not part of it.
std::string BuildHistoryLine(const DisplayTexts& texts);
