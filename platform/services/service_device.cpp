/*
 * Ties a device name to a service: each open of the device queries the service database, and the
 * device exists only while the service is reported as running.
 */
#include "platform/services/service_device.h"

#include <string>

#include "platform/ports/device_namespace.h"
#include "platform/services/service_manager.h"

namespace win {

DWORD ServiceDeviceState(std::string_view serviceName) {
  const std::string name(serviceName);
  SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
  SC_HANDLE service = manager ? OpenServiceA(manager, name.c_str(), SERVICE_QUERY_STATUS) : nullptr;
  SERVICE_STATUS status{};
  const bool running = service && QueryServiceStatus(service, &status) &&
                       status.dwCurrentState == SERVICE_RUNNING;
  if (service) CloseServiceHandle(service);
  if (manager) CloseServiceHandle(manager);
  // Any failure, from opening the manager to the query, counts as not running.
  return running ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

void RegisterServiceDevice(std::string_view serviceName) {
  // The lambda owns a copy of the name because the view may end before the device is opened.
  RegisterDevice(serviceName, [name = std::string(serviceName)](DWORD /*desiredAccess*/) {
    return ServiceDeviceState(name);
  });
}

}  // namespace win
