/*
 * Picks the way to the I/O ports once, when the backend is installed: the gate if the connection
 * succeeds, otherwise /dev/port. Both branches install a bus and register a callback under
 * kQuengateDevice, which judges access when it is called and records the cause of a denial.
 */
#include "platform/ports/hardware_port_bus.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/ports/dev_port_bus.h"
#include "platform/ports/device_namespace.h"
#include "platform/ports/gate_port_bus.h"
#include "platform/ports/port_access_problem.h"
#include "platform/system/translate.h"

namespace win {
namespace {

// Needs a non-empty Refused(), which the caller checks first; only the first range is named,
// however many there are.
std::string DriverProblem(const GatePortBus& gate) {
  const GateRefusedRange& r = gate.Refused().front();
  char text[512];
  std::snprintf(text, sizeof text,
                Tr("the gate at %s does not serve ports 0x%x-0x%x: the kernel driver %s holds "
                   "them; quentor --board hwmon reads the chips through the kernel's drivers"),
                gate.SocketPath().c_str(), r.first, r.last, r.driver.c_str());
  return text;
}

}  // namespace

std::string GateSocketPath() {
  const char* env = std::getenv(gate::kSocketVariable);
  return env != nullptr && *env != '\0' ? env : gate::kDefaultSocket;
}

void InstallHardwarePortBus() {
  const std::string path = GateSocketPath();
  std::string why;
  if (std::shared_ptr<GatePortBus> gate = GatePortBus::Connect(path, why)) {
    SetPortBus(gate);
    // A weak pointer, so the registration does not keep a replaced bus and its connection alive;
    // once the bus is gone, the callback reports file not found.
    std::weak_ptr<GatePortBus> weak = gate;
    RegisterDevice(kQuengateDevice, [weak](DWORD) {
      std::shared_ptr<GatePortBus> g = weak.lock();
      if (!g) return ERROR_FILE_NOT_FOUND;
      if (g->Refused().empty()) return ERROR_SUCCESS;
      SetPortAccessProblem(DriverProblem(*g));
      return ERROR_ACCESS_DENIED;
    });
    return;
  }
  SetPortBus(std::make_shared<DevPortBus>(kDevPortPath));
  RegisterDevice(kQuengateDevice, [why](DWORD) {
    const DWORD result = ProbeDevPort(kDevPortPath);
    if (result != ERROR_SUCCESS) SetPortAccessProblem(why + "; " + DescribeDevPortProblem());
    return result;
  });
}

}  // namespace win
