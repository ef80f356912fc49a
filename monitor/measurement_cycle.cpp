#include "monitor/measurement_cycle.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>

#include "monitor/logfile.h"
#include "monitor/message_texts.h"
#include "monitor/reading_source.h"
#include "monitor/settings.h"
#include "monitor/text_format.h"
#include "sensors/lm75_sensor.h"
#include "sensors/lm78_sensor.h"
#include "platform/ports/port_bus.h"
#include "platform/system/translate.h"

namespace {

std::string Temperature(float t) { return FormatFixed(t, 1); }  // "%2.1f"
std::string Volts(double v) { return FormatFixed(v, 2); }      // "%2.2f"

// Every attempt of a cycle failed (another program keeps the lock, or the
// gate that holds it is gone): said once per run, on standard error.
void SayLockNotObtained() {
  static std::atomic<bool> said{false};
  if (said.exchange(true)) return;
  std::fprintf(stderr, "quentor: %s\n",
               win::Tr("the SMBus lock could not be obtained in a cycle's attempts (another "
                       "program keeps it, or the gate is gone); the LM75 temperatures keep "
                       "their last readings until it can"));
}

// Steps 6 and 7: one LM75 module. A module whose lock is not obtained keeps
// its statistics, so its text repeats the previous current value. (On a bus
// that the kernel serialises, the hwmon backend, the lock is the bus's own
// and obtained at once.)
void MeasureLm75(Lm75Sensor& module, unsigned char address, int retries, int offset,
                 TemperatureStats& stats, SharedText& text, const std::atomic<bool>* exitRequested) {
  if (address == kLm75Off) {
    stats.Clear();
  } else {
    SmbusLock& lock = module.Lock();
    if (lock.Acquire(kSmbusTries, kSmbusWaitMs, kSmbusBackoffMs, exitRequested) == 1) {
      for (int i = 0; i <= retries; ++i) module.ReadTemperature();
      stats.Update(static_cast<float>(module.GetTemperature(offset)));
    } else if (lock.HasHandle() && !(exitRequested && exitRequested->load())) {
      SayLockNotObtained();
    }
    lock.Release();
  }
  text.Set(Temperature(stats.current));
}

// Steps 2 to 7 through the chip drivers.
void MeasureChips(MeasurementParts& p) {
  const Settings& s = p.settings;
  DisplayTexts& t = p.texts;
  Lm78Sensor& lm78 = p.lm78;

  // Only the last of the RetryLM78 + 1 reads counts.
  const int lm78Reads = s.RetryLM78.load() + 1;
  for (int i = 0; i < lm78Reads; ++i) lm78.ReadValues();

  t.VID.Set(Volts(lm78.GetVID()));
  t.VTT.Set(Volts(lm78.GetVTT()));
  t.P33V.Set(Volts(lm78.GetP33V()));
  t.P5V.Set(Volts(lm78.GetP5V(s.P5V.load())));
  t.P12V.Set(Volts(lm78.GetP12V(s.P12V.load())));
  t.M12V.Set(Volts(lm78.GetM12V(s.M12V.load())));
  t.M5V.Set(Volts(lm78.GetM5V(s.M5V.load())));

  const float sys = static_cast<float>(lm78.GetTemperature(s.SYSTemp.load()));
  p.stats.SYS.Update(sys);
  t.SYS.Set(Temperature(sys));

  t.Fan1.Set(FormatInt(lm78.GetFanRpm(0)));
  t.Fan2.Set(FormatInt(lm78.GetFanRpm(1)));
  t.Fan3.Set(FormatInt(lm78.GetFanRpm(2)));

  MeasureLm75(p.lm75[0], s.Port0LM75.load(), s.RetryLM75.load(), s.CPUTemp.load(), p.stats.CPU,
              t.CPU, p.exitRequested);
  MeasureLm75(p.lm75[1], s.Port1LM75.load(), s.RetryLM75.load(), s.PWRTemp.load(), p.stats.PWR,
              t.PWR, p.exitRequested);
}

// The same fields from an installed reading source, in the same formats; a
// field without a value keeps its text.
void MeasureSource(ReadingSource& source, MeasurementParts& p) {
  FieldReadings values;
  source.Read(values);
  TemperatureStats* stats[3] = {&p.stats.CPU, &p.stats.PWR, &p.stats.SYS};
  for (std::size_t i = 0; i < kDisplayFields.size(); ++i) {
    if (!values[i]) continue;
    SharedText& text = p.texts.*kDisplayFields[i].text;
    switch (UnitOfField(i)) {
      case FieldUnit::Degrees:
        stats[i]->Update(static_cast<float>(*values[i]));
        text.Set(Temperature(stats[i]->current));
        break;
      case FieldUnit::Rpm:
        text.Set(FormatInt(std::lround(*values[i])));
        break;
      case FieldUnit::Volts:
        text.Set(Volts(*values[i]));
        break;
    }
  }
}

}  // namespace

std::string BuildHistoryLine(const DisplayTexts& t) {
  const SharedText* order[] = {&t.CPU, &t.PWR, &t.SYS, &t.VID, &t.VTT,
                               &t.P33V, &t.P5V, &t.M5V, &t.P12V, &t.M12V};
  std::string line;
  for (const SharedText* text : order) {
    if (!line.empty()) line += ' ';
    line += text->Get();
  }
  return line;
}

void RunMeasurementCycle(MeasurementParts& p) {
  const Settings& s = p.settings;
  DisplayTexts& t = p.texts;

  p.displayMode = 0;

  const std::shared_ptr<ReadingSource> source = GetReadingSource();
  if (source) {
    MeasureSource(*source, p);
  } else {
    MeasureChips(p);
  }

  for (const DisplayField& field : kDisplayFields) {
    p.view.ShowValue(field.controlId, (t.*field.text).Get());
  }

  p.historyLine = BuildHistoryLine(t);
  if (p.log.Write(p.historyLine.c_str()) != 0) {
    p.view.ShowMessage(msg::kHistoryOpenFailed, MessageKind::Error);
  }

  if (s.Network.load() != 0) p.networkData.Refresh(t);

  // The raw register dump: a reading source has no chip registers.
  if (s.MonitorDebug.load() != 0 && !source) {
    p.debugOut << p.lm75[0] << p.lm75[1] << p.lm78 << '\n';
    p.debugOut.flush();
  }
}
