/*
 * Judges the display texts against the limits and carries the result out. ReadTemperatures and
 * FindFanWarnings turn texts into numbers and fan bits, FindWarnings joins them into one byte
 * without any memory of earlier cycles, and ApplyWarnings sets the shared state and shows the text
 * of ComposeWarning.
 */
#include "monitor/warnings.h"

#include <limits>
#include <string>

#include "monitor/message_texts.h"
#include "monitor/text_format.h"
#include "platform/system/translate.h"

namespace {

// A field that shows no measurement (kNoReading) holds no condition: it would
// read as 0 degrees or 0 rpm.
bool Measured(const std::string& text) { return text != kNoReading; }

// An unmeasured temperature reads as minus infinity: below every threshold, so
// it neither begins nor holds a condition, with or without hysteresis.
double Temperature(const SharedText& field, bool whole) {
  // A single copy serves both the test and the conversion, so a Set from another thread cannot
  // come between them.
  const std::string text = field.Get();
  if (!Measured(text)) return -std::numeric_limits<double>::infinity();
  return whole ? static_cast<double>(TextToLong(text)) : TextToDouble(text);
}

bool Stopped(const SharedText& field) {
  const std::string text = field.Get();
  // A text that does not begin with a number also converts to 0 and counts as stopped, unless it
  // is kNoReading.
  return Measured(text) && TextToLong(text) == 0;
}

}  // namespace

TemperatureReadings ReadTemperatures(const DisplayTexts& texts) {
  // The order CPU, PWR, SYS is what the callers index by.
  return {{Temperature(texts.CPU, false), Temperature(texts.PWR, false), Temperature(texts.SYS, true)}};
}

unsigned char FindFanWarnings(const DisplayTexts& texts, const WarningLimits& limits) {
  unsigned char conditions = 0;
  if (limits.fan1 && Stopped(texts.Fan1)) conditions |= kWarnFan1Stopped;
  if (limits.fan2 && Stopped(texts.Fan2)) conditions |= kWarnFan2Stopped;
  if (limits.fan3 && Stopped(texts.Fan3)) conditions |= kWarnFan3Stopped;
  return conditions;
}

unsigned char FindWarnings(const DisplayTexts& texts, const WarningLimits& limits) {
  unsigned char conditions = 0;
  const TemperatureReadings t = ReadTemperatures(texts);
  if (t.value[0] >= limits.cpuTemp) conditions |= kWarnCpuHot;
  if (t.value[1] >= limits.pwrTemp) conditions |= kWarnPwrHot;
  if (t.value[2] >= limits.sysTemp) conditions |= kWarnSysHot;
  return conditions | FindFanWarnings(texts, limits);
}

std::string ComposeWarning(unsigned char conditions) {
  std::string text = win::Tr(msg::kWarningHeader);
  for (int bit = 0; bit < 6; ++bit) {
    if (conditions & (1u << bit)) text += win::Tr(msg::kWarningLines[bit]);
  }
  return text;
}

unsigned char ApplyWarnings(unsigned char conditions, int warnDialog, int animeDebug,
                            std::atomic<int>& warningState, MonitorView& view,
                            const std::function<void()>& stateSet) {
  // The state only says whether some condition holds, not which; animeDebug takes its place when
  // none does. It is stored before stateSet runs and before the message is shown, so both find the
  // new value.
  warningState = conditions != 0 ? 1 : animeDebug;
  if (stateSet) stateSet();
  if (conditions == 0) return 0;
  if (warnDialog != 0) view.ShowMessage(ComposeWarning(conditions), MessageKind::Warning);
  return conditions;
}
