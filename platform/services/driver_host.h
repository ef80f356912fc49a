// Interface of the platform layer: code above the layer may include this header.
// A driver service whose driver is a Linux process: what the service control
// manager (platform/services/service_manager.h) does to start and stop it,
// and how it tells that it runs, in place of the state markers it keeps for
// other driver services. QUENTOR's driver is quengate
// (platform/services/gate_driver_host.h).
#pragma once

#include <memory>
#include <string_view>

#include "platform/win_types.h"

namespace win {

class DriverHost {
 public:
  virtual ~DriverHost() = default;
  // ERROR_SUCCESS once the driver runs; otherwise the Windows error code.
  virtual DWORD Start() = 0;
  // ERROR_SUCCESS once it has ended.
  virtual DWORD Stop() = 0;
  virtual bool Running() = 0;
  // Called in place of Start() when the driver runs already, and of Stop()
  // when it does not run; the call still fails with
  // ERROR_SERVICE_ALREADY_RUNNING or ERROR_SERVICE_NOT_ACTIVE. A host whose
  // driver is also registered with the machine's own service manager keeps
  // that registration in step here.
  virtual void StartWhileRunning() {}
  virtual void StopWhileStopped() {}
};

// Registers (nullptr: removes) the host of a service, by name without regard
// to case, for this process's calls of the service control manager.
void SetDriverHost(std::string_view serviceName, std::shared_ptr<DriverHost> host);
std::shared_ptr<DriverHost> FindDriverHost(std::string_view serviceName);

}  // namespace win
