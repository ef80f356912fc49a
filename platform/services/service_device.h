// Interface of the platform layer: code above the layer may include this header.
// The device of a driver service: \\.\<service name> exists while the service
// runs, as a loaded driver's device does on Windows. QUENTOR's device is what
// queninst probes right after starting the port-access driver.
#pragma once

#include <string_view>

#include "platform/win_types.h"

namespace win {

// ERROR_SUCCESS while the service runs in the database of
// platform/services/service_manager.h, otherwise ERROR_FILE_NOT_FOUND (no driver
// loaded, so no device), as CreateFileA reports it.
DWORD ServiceDeviceState(std::string_view serviceName);

// Registers \\.\<serviceName> in the device namespace (platform/ports/device_namespace.h);
// each open asks the service database afresh.
void RegisterServiceDevice(std::string_view serviceName);

}  // namespace win
