// Google Benchmark of what the warnings' alerts cost the window thread per
// measurement: the delay and hysteresis filter, the alerts' update when the
// conditions stay as they are (every cycle but a change), and the update at a
// change, which only hands a notification and a command run to their threads
// (the notification goes to a bus that does not exist and the command is
// /bin/true: the sending and the run happen on those threads, not here).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <string>

#include "monitor/display_texts.h"
#include "monitor/warning_alerts.h"
#include "monitor/warning_filter.h"
#include "monitor/warnings.h"

namespace {

void SetHot(DisplayTexts& t) {
  t.CPU.Set("61.5");
  t.PWR.Set("38.0");
  t.SYS.Set("30.0");
  t.Fan1.Set("4500");
  t.Fan2.Set("3013");
  t.Fan3.Set("0");
}

void BM_FilterApply(benchmark::State& state) {
  DisplayTexts texts;
  SetHot(texts);
  WarningLimits limits;
  limits.delay = 3;
  limits.hysteresis = 2;
  WarningFilter filter;
  for (auto _ : state) benchmark::DoNotOptimize(filter.Apply(texts, limits));
}
BENCHMARK(BM_FilterApply);

void BM_UpdateWithoutChange(benchmark::State& state) {
  DisplayTexts texts;
  SetHot(texts);
  WarningAlerts alerts([](const std::string&) {}, std::chrono::seconds(30));
  alerts.Update(kWarnCpuHot, texts, true, "/bin/true");
  alerts.WaitIdle();
  for (auto _ : state) alerts.Update(kWarnCpuHot, texts, true, "/bin/true");
}
BENCHMARK(BM_UpdateWithoutChange);

// Two changes per iteration (a warning, then its end): each posts a
// notification and submits a run; the threads drop what they cannot keep up
// with (the newest waiting job wins), so the caller never waits for them.
void BM_UpdateAtAChange(benchmark::State& state) {
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quentor-bench-bus", 1);
  DisplayTexts texts;
  SetHot(texts);
  WarningAlerts alerts([](const std::string&) {}, std::chrono::seconds(30));
  alerts.Update(0, texts, true, "/bin/true");
  for (auto _ : state) {
    alerts.Update(kWarnCpuHot, texts, true, "/bin/true");
    alerts.Update(0, texts, true, "/bin/true");
  }
  state.SetItemsProcessed(state.iterations() * 2);
  alerts.WaitIdle();
}
BENCHMARK(BM_UpdateAtAChange);

}  // namespace

BENCHMARK_MAIN();
