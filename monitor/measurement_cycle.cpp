#include "monitor/measurement_cycle.h"

#include "monitor/logfile.h"
#include "monitor/message_texts.h"
#include "monitor/settings.h"
#include "monitor/text_format.h"
#include "sensors/lm75_sensor.h"
#include "sensors/lm78_sensor.h"

namespace {

std::string Temperature(float t) { return FormatFixed(t, 1); }  // "%2.1f"
std::string Volts(double v) { return FormatFixed(v, 2); }      // "%2.2f"

// Steps 6 and 7: one LM75 module. A module whose lock is not obtained keeps
// its statistics, so its text repeats the previous current value.
void MeasureLm75(Lm75Sensor& module, unsigned char address, int retries, int offset,
                 TemperatureStats& stats, SharedText& text, const std::atomic<bool>* exitRequested) {
  if (address == kLm75Off) {
    stats.Clear();
  } else {
    SmbusLock& lock = module.Lock();
    if (lock.Acquire(kSmbusTries, kSmbusWaitMs, kSmbusBackoffMs, exitRequested) == 1) {
      for (int i = 0; i <= retries; ++i) module.ReadTemperature();
      stats.Update(static_cast<float>(module.GetTemperature(offset)));
    }
    lock.Release();
  }
  text.Set(Temperature(stats.current));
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
  Lm78Sensor& lm78 = p.lm78;

  p.displayMode = 0;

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

  for (const DisplayField& field : kDisplayFields) {
    p.view.ShowValue(field.controlId, (t.*field.text).Get());
  }

  p.historyLine = BuildHistoryLine(t);
  if (p.log.Write(p.historyLine.c_str()) != 0) {
    p.view.ShowMessage(msg::kHistoryOpenFailed, MessageKind::Error);
  }

  if (s.Network.load() != 0) p.networkData.Refresh(t);

  if (s.MonitorDebug.load() != 0) {
    p.debugOut << p.lm75[0] << p.lm75[1] << lm78 << '\n';
    p.debugOut.flush();
  }
}
