/*
 * Maps device names to provider callbacks in one process-wide table and opens a name by asking its
 * provider. Registration, removal and lookup share a mutex and fold the name to upper case first.
 * An open checks the path prefix, the disposition and the registration in that order; then the
 * provider decides.
 */
#include "platform/ports/device_namespace.h"

#include <cctype>
#include <map>
#include <mutex>

namespace win {
namespace {

constexpr std::string_view kDevicePrefix = "\\\\.\\";

std::string Fold(std::string_view name) {
  std::string folded(name);
  // The inner cast matters: toupper is undefined for a negative char other than EOF.
  for (char& c : folded) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return folded;
}

struct Registry {
  std::mutex lock;
  std::map<std::string, DeviceProvider> providers;  // by folded name
};

Registry& Devices() {
  // Built on first use, so a static initialiser in another source file can already register a
  // device.
  static Registry registry;
  return registry;
}

// Also called with ERROR_SUCCESS, so that a successful open clears an older last error.
DWORD Fail(DWORD code, DWORD* error) {
  SetLastError(code);
  if (error) *error = code;
  return code;
}

}  // namespace

void RegisterDevice(std::string_view name, DeviceProvider provider) {
  Registry& r = Devices();
  std::lock_guard<std::mutex> guard(r.lock);
  r.providers[Fold(name)] = std::move(provider);
}

void UnregisterDevice(std::string_view name) {
  Registry& r = Devices();
  std::lock_guard<std::mutex> guard(r.lock);
  r.providers.erase(Fold(name));
}

std::unique_ptr<DeviceFile> CreateFileA(const char* fileName, DWORD desiredAccess,
                                        DWORD /*shareMode*/, const void* /*securityAttributes*/,
                                        DWORD creationDisposition, DWORD /*flagsAndAttributes*/,
                                        const void* /*templateFile*/, DWORD* error) {
  if (fileName == nullptr) {
    Fail(ERROR_INVALID_PARAMETER, error);
    return nullptr;
  }
  std::string_view path(fileName);
  if (path.substr(0, kDevicePrefix.size()) != kDevicePrefix) {
    Fail(ERROR_PATH_NOT_FOUND, error);
    return nullptr;
  }
  std::string_view name = path.substr(kDevicePrefix.size());
  if (creationDisposition != OPEN_EXISTING) {
    Fail(ERROR_INVALID_PARAMETER, error);
    return nullptr;
  }
  // Copied under the lock and called after its release: a provider may then register or remove
  // devices without deadlock, and a concurrent removal cannot destroy the function while it runs.
  DeviceProvider provider;
  {
    Registry& r = Devices();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.providers.find(Fold(name));
    if (it != r.providers.end()) provider = it->second;
  }
  if (!provider) {
    Fail(ERROR_FILE_NOT_FOUND, error);
    return nullptr;
  }
  DWORD result = provider(desiredAccess);
  if (result != ERROR_SUCCESS) {
    Fail(result, error);
    return nullptr;
  }
  Fail(ERROR_SUCCESS, error);
  return std::make_unique<DeviceFile>(std::string(name));
}

}  // namespace win
