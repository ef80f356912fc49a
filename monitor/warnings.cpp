#include "monitor/warnings.h"

#include "monitor/message_texts.h"
#include "monitor/text_format.h"

namespace {

// A field that shows no measurement (kNoReading) holds no condition: it would
// read as 0 degrees or 0 rpm.
bool Measured(const std::string& text) { return text != kNoReading; }

bool AtLeast(const SharedText& field, double limit) {
  const std::string text = field.Get();
  return Measured(text) && TextToDouble(text) >= limit;
}

bool WholeAtLeast(const SharedText& field, long limit) {
  const std::string text = field.Get();
  return Measured(text) && TextToLong(text) >= limit;
}

bool Stopped(const SharedText& field) {
  const std::string text = field.Get();
  return Measured(text) && TextToLong(text) == 0;
}

}  // namespace

unsigned char FindWarnings(const DisplayTexts& texts, const WarningLimits& limits) {
  unsigned char conditions = 0;
  if (AtLeast(texts.CPU, limits.cpuTemp)) conditions |= kWarnCpuHot;
  if (AtLeast(texts.PWR, limits.pwrTemp)) conditions |= kWarnPwrHot;
  if (WholeAtLeast(texts.SYS, limits.sysTemp)) conditions |= kWarnSysHot;
  if (limits.fan1 && Stopped(texts.Fan1)) conditions |= kWarnFan1Stopped;
  if (limits.fan2 && Stopped(texts.Fan2)) conditions |= kWarnFan2Stopped;
  if (limits.fan3 && Stopped(texts.Fan3)) conditions |= kWarnFan3Stopped;
  return conditions;
}

std::string ComposeWarning(unsigned char conditions) {
  std::string text = msg::kWarningHeader;
  for (int bit = 0; bit < 6; ++bit) {
    if (conditions & (1u << bit)) text += msg::kWarningLines[bit];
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
