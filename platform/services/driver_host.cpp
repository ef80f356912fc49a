/*
 * Keeps a process-wide table from service key to driver host, guarded by one mutex, which
 * registration changes and the service manager consults.
 */
#include "platform/services/driver_host.h"

#include <map>
#include <mutex>
#include <string>

#include "platform/services/service_record.h"

namespace win {
namespace {

std::mutex g_lock;
std::map<std::string, std::shared_ptr<DriverHost>>& Hosts() {
  static std::map<std::string, std::shared_ptr<DriverHost>> hosts;
  return hosts;
}

}  // namespace

void SetDriverHost(std::string_view serviceName, std::shared_ptr<DriverHost> host) {
  std::lock_guard<std::mutex> guard(g_lock);
  if (host) {
    Hosts()[ServiceKey(serviceName)] = std::move(host);
  } else {
    Hosts().erase(ServiceKey(serviceName));
  }
}

std::shared_ptr<DriverHost> FindDriverHost(std::string_view serviceName) {
  std::lock_guard<std::mutex> guard(g_lock);
  const auto it = Hosts().find(ServiceKey(serviceName));
  // The caller gets a share in the host, so it stays alive even if another thread removes it
  // meanwhile.
  return it == Hosts().end() ? nullptr : it->second;
}

}  // namespace win
