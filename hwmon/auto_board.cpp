#include "hwmon/auto_board.h"

#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "hwmon/auto_wiring.h"
#include "hwmon/chip_families.h"
#include "hwmon/install_hwmon.h"
#include "hwmon/kernel_board.h"
#include "hwmon/next_steps.h"
#include "hwmon/sensors_library.h"
#include "hwmon/wiring_text.h"
#include "platform/ports/device_namespace.h"
#include "platform/ports/gate_port_bus.h"
#include "platform/ports/hardware_port_bus.h"
#include "platform/ports/port_access_problem.h"
#include "platform/ports/port_bus.h"
#include "platform/system/translate.h"
#include "sensors/lm78_sensor.h"

namespace hwmon {
namespace {

// Below this the PC's own devices answer (the ISA expansion range starts here).
constexpr int kFirstExpansionPort = 0x100;

enum class Road { kKernel, kPorts, kWiring, kNothing };

struct Choice {
  Road road = Road::kNothing;
  std::string line;  // which road and why, for standard error
  std::shared_ptr<SensorsLibrary> library;
  AutoWiring wiring;
  std::vector<std::string> files;  // the family files that know the chips found
};

std::string Ports(int port) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%x/0x%x", port, port + 1);
  return text;
}

// The driver bound to the chip's device ("nct6775" for an nct6798, whose
// hwmon name is the chip's), from its sysfs link; the hwmon name where the
// device has no driver link.
std::string DriverOf(const sensors_chip_name* chip) {
  if (chip->path != nullptr) {
    // The hwmon class device's parent, or the device itself for a driver
    // that puts the attributes there.
    for (const char* link : {"/device/driver", "/driver"}) {
      char target[PATH_MAX];
      const ssize_t n =
          ::readlink((std::string(chip->path) + link).c_str(), target, sizeof target - 1);
      if (n <= 0) continue;
      target[n] = '\0';
      const char* slash = std::strrchr(target, '/');
      return slash != nullptr ? slash + 1 : target;
    }
  }
  return chip->prefix;
}

// The kernel driver of an ISA chip whose eight ports (its hardware monitor's
// address window) take in the LM78's index port: a super-I/O at 0x290 answers
// at 0x295/0x296 too, and two masters of one index register corrupt each
// other's reads.
std::string KernelDriverAt(const SensorsLibrary& library, int port) {
  for (const sensors_chip_name* chip : library.Chips()) {
    if (chip->bus.type == SENSORS_BUS_TYPE_ISA && chip->addr > 0 && chip->addr <= port &&
        port < chip->addr + 8) {
      return DriverOf(chip);
    }
  }
  return "";
}

// Road 2: the ports through the gate or /dev/port, and an LM78 that answers
// there. Leaves the hardware bus installed when it is taken; why says what
// failed otherwise.
bool LM78AnswersAtPorts(int port, std::string& how, std::string& why) {
  win::SetPortAccessProblem("");
  win::InstallHardwarePortBus();
  auto device = win::CreateFileA(win::kQuengatePath, win::GENERIC_READ, 0, nullptr,
                                 win::OPEN_EXISTING, win::FILE_ATTRIBUTE_NORMAL, nullptr);
  if (device != nullptr) {
    Lm78Sensor lm78;
    lm78.SetPort(port);
    if (lm78.Answers()) {
      const bool gate = std::dynamic_pointer_cast<win::GatePortBus>(win::GetPortBus()) != nullptr;
      how = gate ? win::Format(win::Tr("the gate at %s"), win::GateSocketPath().c_str())
                 : std::string("/dev/port");
      return true;
    }
    why = win::Format(win::Tr("no LM78 answers at ports %s"), Ports(port).c_str());
  } else {
    why = win::PortAccessProblem();
  }
  win::SetPortAccessProblem("");
  win::SetPortBus(nullptr);
  win::UnregisterDevice(win::kQuengateDevice);
  return false;
}

bool Choose(int port, Choice& choice, std::string& error) {
  std::vector<ChipFamily> families;
  if (!LoadChipFamilies(ChipFamilyFolder(), families, error)) return false;

  // Road 1, on the empty configuration the default wiring needs: the LM78,
  // or the LM75s where the profile's defaults read them (a board whose LM78
  // driver is not loaded, or whose LM78 the kernel does not find).
  std::string why;
  std::string held;
  std::vector<std::string> chips;
  if (std::shared_ptr<SensorsLibrary> library = SensorsLibrary::Start({}, why)) {
    std::vector<const sensors_chip_name*> lm78;
    library->Match(kLm78Pattern, lm78, why);
    std::vector<std::string> lm75;
    for (const sensors_chip_name* chip : SmbusLm75s(*library)) {
      if (AtDefaultLm75Address(chip)) lm75.push_back(SensorsLibrary::ChipName(chip));
    }
    if (!lm78.empty()) {
      choice.line = win::Format(win::Tr("the kernel publishes the LM78 (%s): reading it with the "
                                        "default wiring, as --board hwmon does"),
                                SensorsLibrary::ChipName(lm78.front()).c_str());
    } else if (!lm75.empty()) {
      choice.line = win::Format(win::Tr("the kernel publishes no LM78 but LM75 sensors (%s): "
                                        "reading them with the default wiring, as --board hwmon "
                                        "does"),
                                JoinText(lm75).c_str());
    }
    if (!lm78.empty() || !lm75.empty()) {
      choice.road = Road::kKernel;
      choice.library = std::move(library);
      return true;
    }
    held = KernelDriverAt(*library, port);
    chips = library->ChipNames();
  }

  // Road 2: not where a kernel driver holds the ports, and not among the
  // PC's own devices below 0x100 (DMA, interrupt and timer chips, keyboard,
  // CMOS clock), where a profile's stray PortLM78 would have the probe write
  // an index into a system register; --board hw still goes there when asked.
  std::string portWhy;
  std::string how;
  if (port < kFirstExpansionPort) {
    portWhy = win::Format(win::Tr("PortLM78 %s lies among the PC's system ports; it is not probed"),
                          Ports(port).c_str());
  } else if (held.empty()) {
    if (LM78AnswersAtPorts(port, how, portWhy)) {
      choice.road = Road::kPorts;
      choice.line = win::Format(win::Tr("an LM78 answers at ports %s through %s: reading it as "
                                        "--board hw does"),
                                Ports(port).c_str(), how.c_str());
      return true;
    }
  } else {
    portWhy = win::Format(win::Tr("the kernel's %s driver holds ports %s"), held.c_str(),
                          Ports(port).c_str());
  }

  // Road 3, on the system's configuration: its labels and compute lines.
  std::shared_ptr<SensorsLibrary> library =
      SensorsLibrary::Start({SensorsConfig::kSystem, ""}, why);
  if (library) {
    choice.wiring = ChooseWiring(*library, families);
    for (const sensors_chip_name* chip : library->Chips()) {
      for (const std::string& file : FamiliesOf(families, chip)) choice.files.push_back(file);
    }
    if (!choice.wiring.wiring.fields.empty()) {
      choice.road = Road::kWiring;
      choice.line = win::Format(win::Tr("no LM78 (%s); the kernel publishes %s: reading them with the "
                                        "automatic wiring (--print-wiring shows it)"),
                                portWhy.c_str(), JoinText(choice.wiring.chips).c_str());
      choice.library = std::move(library);
      return true;
    }
    chips = library->ChipNames();
  }

  // Road 4: why each road failed.
  choice.road = Road::kNothing;
  if (!library) {
    choice.line = win::Format(win::Tr("no sensor chip to read: %s; %s"), why.c_str(), portWhy.c_str());
  } else if (chips.empty()) {
    choice.line =
        win::Format(win::Tr("no sensor chip to read: the kernel publishes none; %s"), portWhy.c_str());
  } else if (choice.files.empty()) {
    choice.line = win::Format(win::Tr("no sensor chip to read: no wiring file knows %s; %s"),
                              JoinText(chips).c_str(), portWhy.c_str());
  } else {
    choice.line = win::Format(win::Tr("no sensor chip to read: the wiring files place no field of "
                                      "%s; %s"),
                              JoinText(chips).c_str(), portWhy.c_str());
  }
  choice.wiring.others = chips;
  return true;
}

void SayRoad(const Choice& choice) {
  std::fprintf(stderr, "quentor: --board auto: %s\n", choice.line.c_str());
  std::fflush(stderr);
}

}  // namespace

bool InstallAutoBoard(int lm78Port, std::string& error) {
  win::SetPortBus(nullptr);
  Choice choice;
  if (!Choose(lm78Port, choice, error)) return false;
  switch (choice.road) {
    case Road::kKernel:
      SayRoad(choice);
      InstallDefaultWiring(choice.library);
      break;
    case Road::kPorts:
      SayRoad(choice);
      win::SetPortAccessAdvice({PortNextSteps(), true});
      break;
    case Road::kWiring:
      SayRoad(choice);
      InstallWiring(choice.library, choice.wiring.wiring);
      break;
    case Road::kNothing: {
      // Start-up says it, with the next steps, in the box the user sees.
      const std::string line = "--board auto: " + choice.line;
      win::RegisterDevice(win::kQuengateDevice, [line](win::DWORD) {
        win::SetPortAccessProblem(line);
        return win::ERROR_FILE_NOT_FOUND;
      });
      win::SetPortAccessAdvice(
          {GateNextStep() + "\n" + ChipNextSteps(choice.wiring.others, choice.files, true), false});
      break;
    }
  }
  return true;
}

int PrintAutoWiring(int lm78Port) {
  win::SetPortBus(nullptr);
  Choice choice;
  std::string error;
  if (!Choose(lm78Port, choice, error)) {
    std::fprintf(stderr, "quentor: %s\n", error.c_str());
    return 1;
  }
  if (choice.road != Road::kWiring) {
    SayRoad(choice);
    std::fprintf(stderr, "quentor: %s\n",
                 win::Tr("--print-wiring: this road uses no wiring file; there is nothing to "
                         "print"));
    return 1;
  }
  const std::string text = FormatWiring(choice.wiring);
  std::fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}

}  // namespace hwmon
