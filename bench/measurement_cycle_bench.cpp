// Google Benchmark of StatusWindow::RunMeasurementCycle on the simulated
// board, and of one port operation on the simulated bus.
//
// A real status window is started as the monitor starts it (headless window
// system, its own profile, board and named-object namespace in a private
// temporary folder); the benchmarks run inside its modal loop, on the window
// thread, where the monitor runs its cycles. The board's SMBus transactions
// complete at once (completion delay 0) and the sensor drivers' sleeps are
// replaced by a counting no-op: the CPU time per cycle is then the cycle's
// own work, and the fixed 5 ms waits of the LM75 reads (which only add wall
// time in the monitor) are reported as counts beside it.
//
// Counters per cycle: port_ops (reads + writes on the bus), of those lm78_ops
// and smbus_ops (by the chip they address, from one recorded cycle),
// lm75_waits (the 5 ms waits), wait_ms (all sleeps the drivers asked for),
// smbus (SMBus transactions started), locks (SMBus lock acquisitions). The
// port and lock benchmarks give the cost of one LM78 port operation, one
// SMBus host port operation and one SmbusLock Acquire + Release; a summary
// after the table sets each cycle's CPU time beside what those account for.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_folder.h"
#include "monitor/settings.h"
#include "platform/window/headless/headless_backend.h"
#include "platform/ports/port_bus.h"
#include "platform/profile/profile.h"
#include "platform/window/window_system.h"
#include "sensors/sensor_sleep.h"
#include "sim/board.h"
#include "sim/install_board.h"
#include "sim/port_recorder.h"
#include "ui/monitor_app.h"
#include "ui/resources.h"
#include "ui/status_window.h"

namespace {

constexpr unsigned kLm75WaitMs = 5;

// What the running window and board lend to the benchmarks.
struct Rig {
  StatusWindow* window = nullptr;
  win::PrivateProfile* profile = nullptr;
  std::shared_ptr<sim::Board> board;
  std::string historyLog;
};
Rig gRig;

// The sensor drivers' sleeps, counted instead of slept.
std::atomic<unsigned long long> gLm75Waits{0};
std::atomic<unsigned long long> gOtherSleeps{0};
std::atomic<unsigned long long> gSleptMs{0};

void CountSleep(unsigned ms) {
  (ms == kLm75WaitMs ? gLm75Waits : gOtherSleeps).fetch_add(1, std::memory_order_relaxed);
  gSleptMs.fetch_add(ms, std::memory_order_relaxed);
}

enum class Variant { kDefaults, kLm75Off, kNetwork, kHistoryLog };

// What a variant changes, kept to be put back afterwards.
struct SavedSettings {
  unsigned char port0 = 0;
  unsigned char port1 = 0;
  int network = 0;
};

// Changes the window's settings for one variant the way the running monitor
// would see them, and returns what it changed.
SavedSettings ApplyVariant(Variant v) {
  Settings& s = gRig.window->MutableSettings();
  const SavedSettings saved{s.Port0LM75.load(), s.Port1LM75.load(), s.Network.load()};
  switch (v) {
    case Variant::kDefaults:
      break;
    case Variant::kLm75Off:
      s.Port0LM75 = 0xFF;
      s.Port1LM75 = 0xFF;
      break;
    case Variant::kNetwork:
      // The snapshot refresh of every cycle; the server itself is not started.
      s.Network = 1;
      break;
    case Variant::kHistoryLog:
      // The log is configured by the settings: "apply the new settings".
      gRig.profile->WriteString(kSettingsSection, "LogFile", gRig.historyLog);
      gRig.window->ReloadSettings();
      break;
  }
  return saved;
}

void RestoreVariant(Variant v, const SavedSettings& saved) {
  if (v == Variant::kHistoryLog) {
    gRig.profile->WriteString(kSettingsSection, "LogFile", "*");
    gRig.window->ReloadSettings();
  }
  Settings& s = gRig.window->MutableSettings();
  s.Port0LM75 = saved.port0;
  s.Port1LM75 = saved.port1;
  s.Network = saved.network;
}

struct CyclePortOps {
  double lm78 = 0;
  double smbus = 0;
};

// The port operations of one cycle by the chip they address, recorded
// outside the timed loop (the recorder would add its own cost).
CyclePortOps RecordOneCycle() {
  const Settings& s = gRig.window->CurrentSettings();
  const int lm78 = s.PortLM78.load();
  const int smbus = s.AddrLM75.load();
  auto recorder = std::make_shared<sim::PortRecorder>(gRig.board);
  auto previous = win::SetPortBus(recorder);
  gRig.window->RunMeasurementCycle();
  win::SetPortBus(previous);
  CyclePortOps ops;
  for (const sim::PortAccess& a : recorder->Accesses()) {
    if (a.port == lm78 || a.port == lm78 + 1) ops.lm78 += 1;
    if (a.port >= smbus && a.port < smbus + 16) ops.smbus += 1;
  }
  return ops;
}

void BM_Cycle(benchmark::State& state, Variant variant) {
  const SavedSettings saved = ApplyVariant(variant);
  // Also settles the variant (first log open, statistics).
  const CyclePortOps byChip = RecordOneCycle();
  const Settings& s = gRig.window->CurrentSettings();
  const int modulesOn = (s.Port0LM75.load() != 0xFF) + (s.Port1LM75.load() != 0xFF);
  const sim::BoardStats before = gRig.board->Stats();
  gLm75Waits = 0;
  gOtherSleeps = 0;
  gSleptMs = 0;
  for (auto _ : state) gRig.window->RunMeasurementCycle();
  const sim::BoardStats after = gRig.board->Stats();
  RestoreVariant(variant, saved);

  const auto perCycle = [](double total) {
    return benchmark::Counter(total, benchmark::Counter::kAvgIterations);
  };
  state.counters["port_ops"] = perCycle(static_cast<double>(
      (after.portReads - before.portReads) + (after.portWrites - before.portWrites)));
  state.counters["lm78_ops"] = byChip.lm78;
  state.counters["smbus_ops"] = byChip.smbus;
  // One Acquire and one Release per module that is switched on.
  state.counters["locks"] = modulesOn;
  state.counters["smbus"] =
      perCycle(static_cast<double>(after.smbusTransactions - before.smbusTransactions));
  state.counters["lm75_waits"] = perCycle(static_cast<double>(gLm75Waits.load()));
  state.counters["other_sleeps"] = perCycle(static_cast<double>(gOtherSleeps.load()));
  state.counters["wait_ms"] = perCycle(static_cast<double>(gSleptMs.load()));
}

// One port operation on the simulated bus, through ReadPortByte and
// WritePortByte as the drivers make them: the LM78 data port and index port.
void BM_PortRead(benchmark::State& state) {
  const unsigned short dataPort = static_cast<unsigned short>(
      gRig.window->CurrentSettings().PortLM78.load() + 1);
  for (auto _ : state) benchmark::DoNotOptimize(win::ReadPortByte(dataPort));
}

void BM_PortWrite(benchmark::State& state) {
  const unsigned short indexPort =
      static_cast<unsigned short>(gRig.window->CurrentSettings().PortLM78.load());
  for (auto _ : state) win::WritePortByte(indexPort, 0x20);
}

// The SMBus host's status register: the model notes who accesses the host
// (the interleaving count), which the LM78's ports do not need.
void BM_SmbusPortRead(benchmark::State& state) {
  const unsigned short statusPort =
      static_cast<unsigned short>(gRig.window->CurrentSettings().AddrLM75.load());
  for (auto _ : state) benchmark::DoNotOptimize(win::ReadPortByte(statusPort));
}

// One uncontended SmbusLock::Acquire + Release with the cycle's arguments,
// on LM75 #0's own handle.
void BM_SmbusLock(benchmark::State& state) {
  SmbusLock& lock = gRig.window->Lm75(0).Lock();
  for (auto _ : state) {
    benchmark::DoNotOptimize(lock.Acquire(50, 3000, 10));
    lock.Release();
  }
}

// Passes everything to the console and keeps the per-iteration figures for
// the summary: the median of repetitions when there are any.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  // Counters as name=value after each row, without colours: readable in a log.
  SummaryReporter() : ConsoleReporter(OO_None) {}

  struct Figure {
    double cpuNs = 0;
    std::map<std::string, double> counters;
  };

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred || run.iterations == 0) continue;
      const bool aggregate = run.run_type == Run::RT_Aggregate;
      if (aggregate && run.aggregate_name != "median") continue;
      const std::string name = run.run_name.function_name;
      if (!aggregate && medianSeen_.count(name) != 0) continue;
      if (aggregate) medianSeen_[name] = true;
      Figure f;
      f.cpuNs = run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
      for (const auto& [key, counter] : run.counters) f.counters[key] = counter.value;
      figures_[name] = f;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // One line per benchmark, key=value: each cycle's CPU time set beside what
  // its port operations and lock acquisitions cost at the measured rates; the
  // rest is the cycle's own work (conversions, texts, fields, log, snapshot).
  void PrintSummary() const {
    const Figure* read = Find("port/read");
    const Figure* write = Find("port/write");
    const Figure* smbusRead = Find("port/smbus_read");
    const Figure* lock = Find("lock/acquire_release");
    if (read == nullptr || write == nullptr || smbusRead == nullptr || lock == nullptr) return;
    const double lm78Op = (read->cpuNs + write->cpuNs) / 2;
    std::printf("\nsummary port lm78_read_ns=%.1f lm78_write_ns=%.1f smbus_read_ns=%.1f lock_ns=%.1f\n",
                read->cpuNs, write->cpuNs, smbusRead->cpuNs, lock->cpuNs);
    for (const auto& [name, f] : figures_) {
      if (name.rfind("cycle/", 0) != 0) continue;
      auto counter = [&f](const char* key) {
        const auto it = f.counters.find(key);
        return it == f.counters.end() ? 0.0 : it->second;
      };
      const double busNs = counter("lm78_ops") * lm78Op + counter("smbus_ops") * smbusRead->cpuNs;
      const double lockNs = counter("locks") * lock->cpuNs;
      const double rest = f.cpuNs - busNs - lockNs;
      std::printf(
          "summary %s cpu_us=%.2f port_ops=%.0f lm78_ops=%.0f smbus_ops=%.0f bus_us=%.2f "
          "locks=%.0f lock_us=%.2f rest_us=%.2f lm75_waits=%.0f wait_ms=%.0f other_sleeps=%.0f\n",
          name.c_str(), f.cpuNs / 1000, counter("port_ops"), counter("lm78_ops"),
          counter("smbus_ops"), busNs / 1000, counter("locks"), lockNs / 1000, rest / 1000,
          counter("lm75_waits"), counter("wait_ms"), counter("other_sleeps"));
    }
    std::fflush(stdout);
  }

 private:
  const Figure* Find(const std::string& name) const {
    const auto it = figures_.find(name);
    return it == figures_.end() ? nullptr : &it->second;
  }

  std::map<std::string, Figure> figures_;
  std::map<std::string, bool> medianSeen_;
};

const char kProfile[] =
    "[QUENTOR]\n"
    "Version=1.50\n"
    // No timed measurement interferes: the benchmarks make every cycle.
    "MonitorWait=3600000\n"
    "MonitorTimer=3600\n"
    // The animation thread stays asleep while the window thread is measured.
    "AnimeTimer=3600000\n"
    "AnimeWait=3600000\n"
    "WarnDialog=0\n";

bool PrepareBoard(const BenchFolder& folder, std::string& scenario, std::string& error) {
  const std::string example = ReadTextFile(QUENTOR_SOURCE_DIR "/sim/scenarios/example.ini");
  scenario = folder.File("board.ini");
  if (example.empty() || !WriteTextFile(scenario, example)) {
    error = "cannot copy the example scenario";
    return false;
  }
  if (!sim::InstallBoard("sim:" + scenario, error)) return false;
  gRig.board = sim::Board::Open(scenario, error);
  return gRig.board != nullptr && gRig.board->Set({"SMBUS.DELAY_MS=0"}, error);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;

  BenchFolder folder;
  if (!folder.Ok()) {
    std::fprintf(stderr, "measurement_cycle_bench: no temporary folder\n");
    return 1;
  }
  // Named objects of our own: a monitor running on this machine is not disturbed.
  const std::string ns = "bench-cycle-" + std::to_string(getpid());
  setenv("QUENTOR_NAMESPACE", ns.c_str(), 1);
  setenv("XDG_CONFIG_HOME", folder.Path().c_str(), 1);

  std::string scenario, error;
  if (!PrepareBoard(folder, scenario, error)) {
    std::fprintf(stderr, "measurement_cycle_bench: %s\n", error.c_str());
    return 1;
  }
  const std::string profilePath = folder.File("QUENTOR.INI");
  if (!WriteTextFile(profilePath, kProfile)) {
    std::fprintf(stderr, "measurement_cycle_bench: cannot write %s\n", profilePath.c_str());
    return 1;
  }
  gRig.historyLog = folder.File("history.log");
  SetSensorSleep(CountSleep);

  auto backend = std::make_unique<win::HeadlessBackend>(true, stderr);
  win::HeadlessBackend& headless = *backend;
  win::SetBackend(std::move(backend));
  win::PrivateProfile profile(profilePath);
  gRig.profile = &profile;

  benchmark::RegisterBenchmark("cycle/defaults", BM_Cycle, Variant::kDefaults)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("cycle/lm75_off", BM_Cycle, Variant::kLm75Off)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("cycle/network", BM_Cycle, Variant::kNetwork)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("cycle/history_log", BM_Cycle, Variant::kHistoryLog)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("port/read", BM_PortRead);
  benchmark::RegisterBenchmark("port/write", BM_PortWrite);
  benchmark::RegisterBenchmark("port/smbus_read", BM_SmbusPortRead);
  benchmark::RegisterBenchmark("lock/acquire_release", BM_SmbusLock);

  SummaryReporter reporter;
  bool ran = false;
  MonitorApp app(QuentorResources());
  app.SetProfile(&profile);
  app.SetWindowHook([](StatusWindow& window) { gRig.window = &window; });
  // The first time the window's modal loop finds nothing to do, the start-up
  // is complete: measure there, on the window thread, then close the window.
  headless.SetIdleHook([&] {
    if (ran || gRig.window == nullptr || gRig.window->GetSafeHwnd() == nullptr) return false;
    ran = true;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintSummary();
    gRig.window->PostMessage(win::WM_CLOSE);
    return true;
  });
  app.InitInstance();
  gRig.window = nullptr;

  SetSensorSleep(nullptr);
  win::SetBackend(nullptr);
  gRig.board.reset();
  sim::Board::Remove(scenario);
  benchmark::Shutdown();
  if (!ran || app.StartupFailed()) {
    std::fprintf(stderr, "measurement_cycle_bench: the status window did not start\n");
    return 1;
  }
  return 0;
}
