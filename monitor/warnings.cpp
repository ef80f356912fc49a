#include "monitor/warnings.h"

#include "monitor/message_texts.h"
#include "monitor/text_format.h"
#include "platform/system/translate.h"

unsigned char FindWarnings(const DisplayTexts& texts, const WarningLimits& limits) {
  unsigned char conditions = 0;
  if (TextToDouble(texts.CPU.Get()) >= limits.cpuTemp) conditions |= kWarnCpuHot;
  if (TextToDouble(texts.PWR.Get()) >= limits.pwrTemp) conditions |= kWarnPwrHot;
  if (TextToLong(texts.SYS.Get()) >= limits.sysTemp) conditions |= kWarnSysHot;
  if (limits.fan1 && TextToLong(texts.Fan1.Get()) == 0) conditions |= kWarnFan1Stopped;
  if (limits.fan2 && TextToLong(texts.Fan2.Get()) == 0) conditions |= kWarnFan2Stopped;
  if (limits.fan3 && TextToLong(texts.Fan3.Get()) == 0) conditions |= kWarnFan3Stopped;
  return conditions;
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
  const unsigned char conditions = FindWarnings(texts, limits);
  if (conditions == 0) {
    warningState = animeDebug;
    return 0;
  }
  warningState = 1;
  if (warnDialog != 0) view.ShowMessage(ComposeWarning(conditions), MessageKind::Warning);
  return conditions;
}
