// Interface of the platform layer: code above the layer may include this header.
// The \\.\ device namespace: named devices that a program opens the way a
// Win32 program opens a driver's device with CreateFileA. A device exists
// while a provider is registered under its name; the provider decides, at
// each open, whether the open succeeds (for \\.\$QUENGATE: whether the
// process has the port right; for \\.\QUENTOR: whether the driver service
// runs). Names are matched without regard to case, as Windows does.
//
// Only devices are known here: any other path fails with ERROR_PATH_NOT_FOUND.
// Sharing modes, security attributes, flags and templates are accepted and
// not interpreted; a device file is a handle that carries no data.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/system/last_error.h"
#include "platform/win_types.h"

namespace win {

constexpr DWORD GENERIC_READ = 0x80000000u;
constexpr DWORD GENERIC_WRITE = 0x40000000u;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;

// The gate device of the port-access driver, and the name that providers
// register it under (without the "\\.\" prefix).
constexpr const char* kQuengatePath = "\\\\.\\$QUENGATE";
constexpr const char* kQuengateDevice = "$QUENGATE";

// Decides one open with the desired access; returns ERROR_SUCCESS to let it
// succeed, otherwise the error that the open reports. Called without any lock
// of the namespace held, possibly from several threads.
using DeviceProvider = std::function<DWORD(DWORD desiredAccess)>;

// Registers (or replaces) the provider of \\.\name; name is given without
// the "\\.\" prefix, e.g. "$QUENGATE" or "QUENTOR".
void RegisterDevice(std::string_view name, DeviceProvider provider);
// Removes it; later opens fail with ERROR_FILE_NOT_FOUND. Opened device files
// stay valid.
void UnregisterDevice(std::string_view name);

// An open device. Closing (destruction or Close) is what CloseHandle does.
class DeviceFile {
 public:
  explicit DeviceFile(std::string name) : name_(std::move(name)) {}
  const std::string& Name() const { return name_; }

 private:
  std::string name_;
};

// CreateFileA for devices: nullptr on failure with the reason in *error
// (when error is not null); on success *error is ERROR_SUCCESS.
// creationDisposition must be OPEN_EXISTING (devices are never created):
// other values fail with ERROR_INVALID_PARAMETER.
std::unique_ptr<DeviceFile> CreateFileA(const char* fileName, DWORD desiredAccess,
                                        DWORD shareMode, const void* securityAttributes,
                                        DWORD creationDisposition, DWORD flagsAndAttributes,
                                        const void* templateFile, DWORD* error = nullptr);

}  // namespace win
