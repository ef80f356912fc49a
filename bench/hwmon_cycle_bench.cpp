// Google Benchmark of one measurement cycle (RunMeasurementCycle, the code the
// status window runs) on the hwmon backend next to direct access to the
// simulated board of the same values:
//   cycle/sim           the example board through the port bus (sim/, SMBus
//                       completion delay 0)
//   cycle/hwmon         the same chips as the kernel publishes them, read through
//                       libsensors by the default wiring (hwmon/kernel_board.h)
//   cycle/hwmon_wiring  a wiring file of eleven nct6775 and k10temp features
//                       (hwmon/wired_readings.h)
// The sysfs is umockdev's (bench/run.sh starts this program under umockdev-run
// with the fixtures of tests/hwmon/fixtures): its files live in a tmpfs, as the
// kernel's do, but each read is a file read, not a call into a driver that may
// itself wait for the chip. The drivers' 5 ms waits are counted, not slept.
//
// Counters per cycle: read_syscalls (read system calls: one per sysfs
// attribute libsensors reads), port_ops (port operations of the monitor's
// drivers), lm75_waits (the LM75 driver's 5 ms waits).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>

#include "bench/bench_folder.h"
#include "hwmon/kernel_board.h"
#include "hwmon/report.h"
#include "hwmon/sensors_library.h"
#include "hwmon/wired_readings.h"
#include "hwmon/wiring_file.h"
#include "monitor/display_texts.h"
#include "monitor/logfile.h"
#include "monitor/measurement_cycle.h"
#include "monitor/monitor_view.h"
#include "monitor/network_snapshot.h"
#include "monitor/reading_source.h"
#include "monitor/settings.h"
#include "monitor/settings_reload.h"
#include "platform/ports/port_bus.h"
#include "platform/profile/profile.h"
#include "sensors/lm75_sensor.h"
#include "sensors/lm78_sensor.h"
#include "sensors/sensor_sleep.h"
#include "sim/board.h"

namespace {

constexpr unsigned kLm75WaitMs = 5;
std::atomic<unsigned long long> gLm75Waits{0};

class NoView : public MonitorView {
 public:
  void ShowValue(int, const std::string&) override {}
  int ShowMessage(const std::string&, MessageKind) override { return 1; }
};

// Counts the port operations of the drivers on the bus below.
class CountingBus : public win::PortBus {
 public:
  explicit CountingBus(std::shared_ptr<win::PortBus> bus) : bus_(std::move(bus)) {}
  unsigned char ReadByte(unsigned short port) override {
    ++ops;
    return bus_->ReadByte(port);
  }
  void WriteByte(unsigned short port, unsigned char value) override {
    ++ops;
    bus_->WriteByte(port, value);
  }
  std::unique_ptr<win::BusLock> OpenBusLock() override { return bus_->OpenBusLock(); }
  unsigned long long ops = 0;

 private:
  std::shared_ptr<win::PortBus> bus_;
};

// The monitor's parts of one cycle, the locks open and the chips configured
// from the profile as start-up does it.
struct Monitor {
  Settings settings;
  Lm75Sensor lm75[2];
  Lm78Sensor lm78;
  DisplayTexts texts;
  TemperatureStatistics stats;
  unsigned char displayMode = 0;
  std::string historyLine;
  LOGFILE log;
  NetworkSnapshot snapshot;
  NoView view;

  void Configure(win::PrivateProfile& profile) {
    for (Lm75Sensor& module : lm75) module.Lock().Open();
    ReloadSettings(settings, profile, log, lm75, lm78);
  }
  void Cycle() {
    MeasurementParts parts{lm75, lm78, settings, texts, stats, displayMode, historyLine, log,
                           snapshot, std::cout, view};
    RunMeasurementCycle(parts);
  }
};
std::string gProfilePath;  // a profile of defaults

// The read system calls of the process so far (/proc/self/io): libsensors
// opens each attribute and reads it with one read.
unsigned long long ReadCalls() {
  FILE* io = std::fopen("/proc/self/io", "r");
  if (io == nullptr) return 0;
  char key[32];
  unsigned long long value = 0, syscr = 0;
  while (std::fscanf(io, "%31s %llu", key, &value) == 2) {
    if (std::strcmp(key, "syscr:") == 0) syscr = value;
  }
  std::fclose(io);
  return syscr;
}

void BM_Cycle(benchmark::State& state, std::shared_ptr<win::PortBus> bus,
              std::shared_ptr<ReadingSource> source) {
  auto counting = std::make_shared<CountingBus>(bus);
  win::SetPortBus(bus ? std::shared_ptr<win::PortBus>(counting) : nullptr);
  SetReadingSource(source);
  auto monitor = std::make_unique<Monitor>();
  win::PrivateProfile profile(gProfilePath);
  monitor->Configure(profile);
  monitor->Cycle();  // settles the statistics
  gLm75Waits = 0;
  counting->ops = 0;
  const unsigned long long readsBefore = ReadCalls();
  for (auto _ : state) monitor->Cycle();
  // ReadCalls reads /proc/self/io with a few reads of its own: negligible per cycle.
  const double reads = static_cast<double>(ReadCalls() - readsBefore);
  SetReadingSource(nullptr);
  win::SetPortBus(nullptr);
  const auto perCycle = [](double total) {
    return benchmark::Counter(total, benchmark::Counter::kAvgIterations);
  };
  state.counters["read_syscalls"] = perCycle(reads);
  state.counters["port_ops"] = perCycle(static_cast<double>(counting->ops));
  state.counters["lm75_waits"] = perCycle(static_cast<double>(gLm75Waits.load()));
  state.SetLabel(FormatValuesLine(monitor->texts));
}

constexpr const char kWiring[] =
    "CPU = k10temp-pci-* temp1\nPWR = nct6775-isa-* temp3\nSYS = nct6775-isa-* temp1\n"
    "Fan1 = nct6775-isa-* fan2\nFan2 = nct6775-isa-* fan1\nFan3 = nct6775-isa-* fan3\n"
    "VID = nct6775-isa-* in0\nVTT = nct6775-isa-* in6\n3.3V = nct6775-isa-* in3\n"
    "+5V = nct6775-isa-* in4\n+12V = nct6775-isa-* in1\n";

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  const char* preload = std::getenv("LD_PRELOAD");
  if (preload == nullptr || std::strstr(preload, "libumockdev-preload") == nullptr) {
    std::fprintf(stderr,
                 "hwmon_cycle_bench: run it under umockdev-run with the fixtures, e.g.\n"
                 "  umockdev-run -d tests/hwmon/fixtures/lm78_isa.umockdev -d "
                 "tests/hwmon/fixtures/lm75_piix4.umockdev \\\n"
                 "    -d tests/hwmon/fixtures/nct6775_isa.umockdev -d "
                 "tests/hwmon/fixtures/k10temp_pci.umockdev -- hwmon_cycle_bench\n");
    return 2;
  }
  BenchFolder folder;
  if (!folder.Ok()) return 1;
  const std::string ns = "bench-hwmon-" + std::to_string(getpid());
  setenv("QUENTOR_NAMESPACE", ns.c_str(), 1);
  SetSensorSleep([](unsigned ms) {
    if (ms == kLm75WaitMs) gLm75Waits.fetch_add(1, std::memory_order_relaxed);
  });
  hwmon::SetReportSink([](const std::string& s) { std::fprintf(stderr, "hwmon: %s\n", s.c_str()); });

  std::string error;
  const std::string scenario = folder.File("board.ini");
  const std::string example = ReadTextFile(QUENTOR_SOURCE_DIR "/sim/scenarios/example.ini");
  if (example.empty() || !WriteTextFile(scenario, example)) return 1;
  std::shared_ptr<sim::Board> board = sim::Board::Open(scenario, error);
  if (!board || !board->Set({"SMBUS.DELAY_MS=0"}, error)) {
    std::fprintf(stderr, "hwmon_cycle_bench: %s\n", error.c_str());
    return 1;
  }
  std::shared_ptr<hwmon::SensorsLibrary> library = hwmon::SensorsLibrary::Start({}, error);
  if (!library) {
    std::fprintf(stderr, "hwmon_cycle_bench: %s\n", error.c_str());
    return 1;
  }
  auto kernel = std::make_shared<hwmon::KernelBoard>(library);
  hwmon::Wiring wiring;
  hwmon::ParseWiring(kWiring, wiring, error);
  auto wired = std::make_shared<hwmon::WiredReadings>(library, wiring);

  gProfilePath = folder.File("QUENTOR.INI");
  if (!WriteTextFile(gProfilePath, "[QUENTOR]\nVersion=1.50\n")) return 1;

  benchmark::RegisterBenchmark("cycle/sim", BM_Cycle, board, nullptr)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("cycle/hwmon", BM_Cycle, kernel, nullptr)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("cycle/hwmon_wiring", BM_Cycle, nullptr, wired)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  SetSensorSleep(nullptr);
  board.reset();
  sim::Board::Remove(scenario);
  return 0;
}
