#include "hwmon/install_hwmon.h"

#include <atomic>
#include <memory>
#include <utility>

#include "hwmon/kernel_board.h"
#include "hwmon/report.h"
#include "hwmon/sensors_library.h"
#include "hwmon/wired_readings.h"
#include "hwmon/wiring_file.h"
#include "monitor/reading_source.h"
#include "platform/ports/device_namespace.h"
#include "platform/ports/port_bus.h"
#include "platform/system/translate.h"

namespace hwmon {
namespace {

constexpr std::string_view kHwmon = "hwmon";

// The probe of \\.\$QUENGATE: opens while found is true; the first refusal
// says why in plain words.
void RegisterProbe(bool found, std::string why) {
  auto said = std::make_shared<std::atomic<bool>>(false);
  win::RegisterDevice(win::kQuengateDevice, [found, why = std::move(why), said](win::DWORD) {
    if (found) return win::ERROR_SUCCESS;
    if (!said->exchange(true)) Report(why);
    return win::ERROR_FILE_NOT_FOUND;
  });
}

}  // namespace

bool IsHwmonBoard(std::string_view choice) {
  return choice == kHwmon || choice.substr(0, kHwmon.size() + 1) == "hwmon:";
}

bool InstallHwmonBoard(std::string_view choice, std::string& error) {
  if (!IsHwmonBoard(choice)) {
    error = win::Format(win::Tr("unknown board \"%s\" (hwmon or hwmon:WIRING)"), std::string(choice).c_str());
    return false;
  }
  const bool wired = choice != kHwmon;
  Wiring wiring;
  SensorsConfig config;
  if (wired) {
    const std::string path(choice.substr(kHwmon.size() + 1));
    if (path.empty()) {
      error = win::Tr("hwmon: needs the name of a wiring file (hwmon:FILE)");
      return false;
    }
    if (!LoadWiringFile(path, wiring, error)) return false;
    config.kind = wiring.sensorsConf.empty() ? SensorsConfig::kSystem : SensorsConfig::kFile;
    config.path = wiring.sensorsConf;
  }

  // No port is driven on this board: without the default wiring's chips
  // nothing answers, as on a bus where no chip sits.
  win::SetPortBus(nullptr);
  SetReadingSource(nullptr);

  std::string why;
  std::shared_ptr<SensorsLibrary> library = SensorsLibrary::Start(config, why);
  if (!library) {
    RegisterProbe(false, why);
    return true;
  }
  if (wired) {
    auto readings = std::make_shared<WiredReadings>(library, wiring);
    SetReadingSource(readings);
    RegisterProbe(readings->HasInputs(),
                  win::Tr("none of the wiring file's chip features was found: nothing to show"));
  } else {
    auto board = std::make_shared<KernelBoard>(library);
    win::SetPortBus(board);
    RegisterProbe(board->HasChips(),
                  win::Tr("neither the LM78 nor an LM75 is published by the kernel: nothing to show"));
  }
  return true;
}

}  // namespace hwmon
