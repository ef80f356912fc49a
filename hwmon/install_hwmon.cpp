#include "hwmon/install_hwmon.h"

#include <memory>
#include <utility>
#include <vector>

#include "hwmon/chip_families.h"
#include "hwmon/kernel_board.h"
#include "hwmon/next_steps.h"
#include "hwmon/sensors_library.h"
#include "hwmon/wired_readings.h"
#include "hwmon/wiring_file.h"
#include "monitor/reading_source.h"
#include "platform/ports/device_namespace.h"
#include "platform/ports/port_access_problem.h"
#include "platform/ports/port_bus.h"
#include "platform/system/translate.h"

namespace hwmon {
namespace {

constexpr std::string_view kHwmon = "hwmon";

// The probe of \\.\$QUENGATE: opens while found is true; a refusal leaves
// why for start-up, which says it.
void RegisterProbe(bool found, std::string why) {
  win::RegisterDevice(win::kQuengateDevice, [found, why = std::move(why)](win::DWORD) {
    if (found) return win::ERROR_SUCCESS;
    win::SetPortAccessProblem("hwmon: " + why);
    return win::ERROR_FILE_NOT_FOUND;
  });
}

// What to do when this road finds nothing to show: the chips there are and
// the family files that know them. No driver is involved on this road.
void SetChipAdvice(const SensorsLibrary* library) {
  std::vector<std::string> chips;
  std::vector<std::string> files;
  std::vector<ChipFamily> families;
  std::string ignored;
  LoadChipFamilies(ChipFamilyFolder(), families, ignored);
  if (library != nullptr) {
    for (const sensors_chip_name* chip : library->Chips()) {
      chips.push_back(SensorsLibrary::ChipName(chip));
      for (const std::string& file : FamiliesOf(families, chip)) files.push_back(file);
    }
  }
  win::SetPortAccessAdvice({ChipNextSteps(chips, files, false), false});
}

}  // namespace

bool IsHwmonBoard(std::string_view choice) {
  // substr stops at the end of a shorter text, so "hwmon:x" matches and "hwmonx" does not.
  return choice == kHwmon || choice.substr(0, kHwmon.size() + 1) == "hwmon:";
}

void InstallDefaultWiring(std::shared_ptr<SensorsLibrary> library) {
  auto board = std::make_shared<KernelBoard>(library);
  win::SetPortBus(board);
  SetChipAdvice(library.get());
  RegisterProbe(board->HasChips(),
                win::Tr("neither the LM78 nor an LM75 is published by the kernel: nothing to show"));
}

void InstallWiring(std::shared_ptr<SensorsLibrary> library, const Wiring& wiring) {
  auto readings = std::make_shared<WiredReadings>(library, wiring);
  SetReadingSource(readings);
  SetChipAdvice(library.get());
  RegisterProbe(readings->HasInputs(),
                win::Tr("none of the wiring file's chip features was found: nothing to show"));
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
    // A chip family's rules name no chip ("*" is whichever chip matches):
    // every field would fail to find one.
    if (!wiring.match.empty()) {
      error = win::Format(win::Tr("%s is a chip family file of --board auto, not a wiring file; "
                                  "quentor --board auto --print-wiring > FILE writes the wiring "
                                  "it gives"),
                          path.c_str());
      return false;
    }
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
    SetChipAdvice(nullptr);
    RegisterProbe(false, why);
    return true;
  }
  if (wired) {
    InstallWiring(library, wiring);
  } else {
    InstallDefaultWiring(library);
  }
  return true;
}

}  // namespace hwmon
