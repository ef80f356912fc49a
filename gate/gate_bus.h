// The one place where the gate touches ports: the port-bus backends of the
// platform layer, /dev/port (platform/ports/dev_port_bus.h: each one-byte
// pread/pwrite at offset = port is one IN/OUT done by the kernel; opening it
// needs CAP_SYS_RAWIO, which is checked at open only), or the simulated board of sim/ for tests and
// demonstrations. Calls come from every client session's thread at once;
// each single access is atomic, a sequence of them is not (that is what the
// SMBus lock is for).
#pragma once

#include <memory>
#include <string>

#include "platform/ports/port_bus.h"

namespace gate {

// choice: "devport" or "sim:FILE". nullptr with why when the bus cannot be
// opened (no /dev/port, no right to it, a bad scenario).
std::shared_ptr<win::PortBus> OpenGateBus(const std::string& choice, std::string& why);

}  // namespace gate
