#include "monitor/measurement_cycle.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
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
                       "program keeps it, or the gate is gone); the LM75 temperatures show "
                       "their last readings (* while the gate is gone) until it can"));
}

// Steps 6 and 7: one LM75 module. A module whose lock is not obtained keeps
// its statistics, so its text repeats the previous current value ("*" before
// its first reading); a lock or a read that did not reach the bus
// (win::PortFailures()) gives no value at all. (On a bus that the kernel
// serialises, the hwmon backend, the lock is the bus's own and obtained at
// once.)
void MeasureLm75(Lm75Sensor& module, bool present, unsigned char address, int retries, int offset,
                 TemperatureStats& stats, SharedText& text, const std::atomic<bool>* exitRequested) {
  if (address == kLm75Off) {
    stats.Clear();
  } else if (!present) {
    text.Set(kNoReading);
    return;
  } else {
    SmbusLock& lock = module.Lock();
    const std::uint64_t failures = win::PortFailures();
    bool reached = true;
    if (lock.Acquire(kSmbusTries, kSmbusWaitMs, kSmbusBackoffMs, exitRequested) == 1) {
      const std::uint64_t readFailures = win::PortFailures();
      for (int i = 0; i <= retries; ++i) module.ReadTemperature();
      reached = win::PortFailures() == readFailures;
      // A register that holds the chip's power-on value for want of a
      // measurement is no reading: no text, no statistics.
      if (reached && win::PortLm75Unmeasured(address)) {
        lock.Release();
        text.Set(kNoReading);
        return;
      }
      if (reached) stats.Update(static_cast<float>(module.GetTemperature(offset)));
    } else {
      reached = win::PortFailures() == failures;
      if (lock.HasHandle() && !(exitRequested && exitRequested->load())) SayLockNotObtained();
    }
    lock.Release();
    // Without the lock the text repeats the last reading, and there is none
    // to repeat before the first one.
    if (!reached || !stats.measured) {
      text.Set(kNoReading);
      return;
    }
  }
  text.Set(Temperature(stats.current));
}

// The LM78's fields: SYS, the three fans and the seven voltages.
void ClearLm78Fields(DisplayTexts& t) {
  for (SharedText* text : {&t.SYS, &t.Fan1, &t.Fan2, &t.Fan3, &t.VID, &t.VTT, &t.P33V, &t.P5V,
                           &t.M5V, &t.P12V, &t.M12V}) {
    text->Set(kNoReading);
  }
}

// Bits of PortUnmeasuredLm78Values(): the LM78's value registers 0x20 + i.
constexpr std::uint16_t Lm78Value(int index) { return static_cast<std::uint16_t>(1u << index); }
constexpr int kLm78TempValue = 7;
constexpr int kLm78Fan1Value = 8;

// Step 2: true when the last of the RetryLM78 + 1 reads, the one that
// counts, reached the chip.
bool ReadLm78(Lm78Sensor& lm78, int reads) {
  for (int i = 1; i < reads; ++i) lm78.ReadValues();
  const std::uint64_t failures = win::PortFailures();
  lm78.ReadValues();
  return win::PortFailures() == failures;
}

// Steps 2 to 7 through the chip drivers.
void MeasureChips(MeasurementParts& p) {
  const Settings& s = p.settings;
  DisplayTexts& t = p.texts;
  Lm78Sensor& lm78 = p.lm78;
  const ChipPresence presence = p.presence ? *p.presence : ChipPresence{};

  if (!presence.lm78 || !ReadLm78(lm78, s.RetryLM78.load() + 1)) {
    ClearLm78Fields(t);
  } else {
    t.VID.Set(Volts(lm78.GetVID()));
    t.VTT.Set(Volts(lm78.GetVTT()));
    t.P33V.Set(Volts(lm78.GetP33V()));
    t.P5V.Set(Volts(lm78.GetP5V(s.P5V.load())));
    t.P12V.Set(Volts(lm78.GetP12V(s.P12V.load())));
    t.M12V.Set(Volts(lm78.GetM12V(s.M12V.load())));
    t.M5V.Set(Volts(lm78.GetM5V(s.M5V.load())));

    // A register that holds the chip's power-on value for want of a
    // measurement is no reading, field by field; SYS then feeds no statistics.
    const std::uint16_t unmeasured = win::PortUnmeasuredLm78Values();
    if ((unmeasured & Lm78Value(kLm78TempValue)) != 0) {
      t.SYS.Set(kNoReading);
    } else {
      const float sys = static_cast<float>(lm78.GetTemperature(s.SYSTemp.load()));
      p.stats.SYS.Update(sys);
      t.SYS.Set(Temperature(sys));
    }

    t.Fan1.Set(FormatInt(lm78.GetFanRpm(0)));
    t.Fan2.Set(FormatInt(lm78.GetFanRpm(1)));
    t.Fan3.Set(FormatInt(lm78.GetFanRpm(2)));

    // IN0 to IN6 and the fans, in register order.
    SharedText* const values[] = {&t.VID, &t.VTT,  &t.P33V, &t.P5V, &t.P12V,
                                  &t.M12V, &t.M5V, nullptr, &t.Fan1, &t.Fan2, &t.Fan3};
    static_assert(std::size(values) == kLm78Fan1Value + 3);
    for (int i = 0; i < static_cast<int>(std::size(values)); ++i) {
      if (values[i] != nullptr && (unmeasured & Lm78Value(i)) != 0) values[i]->Set(kNoReading);
    }
  }

  MeasureLm75(p.lm75[0], presence.lm75[0], s.Port0LM75.load(), s.RetryLM75.load(),
              s.CPUTemp.load(), p.stats.CPU, t.CPU, p.exitRequested);
  MeasureLm75(p.lm75[1], presence.lm75[1], s.Port1LM75.load(), s.RetryLM75.load(),
              s.PWRTemp.load(), p.stats.PWR, t.PWR, p.exitRequested);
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
    p.view.ShowMessage(win::Tr(msg::kHistoryOpenFailed), MessageKind::Error);
  }

  if (s.Network.load() != 0) p.networkData.Refresh(t);

  // The raw register dump: a reading source has no chip registers.
  if (s.MonitorDebug.load() != 0 && !source) {
    p.debugOut << p.lm75[0] << p.lm75[1] << p.lm78 << '\n';
    p.debugOut.flush();
  }
}
