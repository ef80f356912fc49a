#include "monitor/warnings.h"

#include "monitor/message_texts.h"
#include "monitor/text_format.h"
#include "platform/system/translate.h"

TemperatureReadings ReadTemperatures(const DisplayTexts& texts) {
  return {{TextToDouble(texts.CPU.Get()), TextToDouble(texts.PWR.Get()),
           static_cast<double>(TextToLong(texts.SYS.Get()))}};
}

unsigned char FindFanWarnings(const DisplayTexts& texts, const WarningLimits& limits) {
  unsigned char conditions = 0;
  if (limits.fan1 && TextToLong(texts.Fan1.Get()) == 0) conditions |= kWarnFan1Stopped;
  if (limits.fan2 && TextToLong(texts.Fan2.Get()) == 0) conditions |= kWarnFan2Stopped;
  if (limits.fan3 && TextToLong(texts.Fan3.Get()) == 0) conditions |= kWarnFan3Stopped;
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

unsigned char CheckWarnings(const DisplayTexts& texts, const WarningLimits& limits,
                            int warnDialog, int animeDebug, std::atomic<int>& warningState,
                            MonitorView& view) {
  return ApplyWarnings(FindWarnings(texts, limits), warnDialog, animeDebug, warningState, view);
}

unsigned char ApplyWarnings(unsigned char conditions, int warnDialog, int animeDebug,
                            std::atomic<int>& warningState, MonitorView& view,
                            const std::function<void()>& stateSet) {
  warningState = conditions != 0 ? 1 : animeDebug;
  if (stateSet) stateSet();
  if (conditions == 0) return 0;
  if (warnDialog != 0) view.ShowMessage(ComposeWarning(conditions), MessageKind::Warning);
  return conditions;
}
