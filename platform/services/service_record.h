// Internal to platform/services/: not for code outside this subsystem.
// The registration record of one service in the service database
// (platform/services/service_manager.h) and the rule for service names.
//
// The record is UTF-8 text, one "Key=Value" line per attribute, each line
// ending in '\n', in this order when written:
//   Name=QUENTOR
//   DisplayName=...
//   Type=1
//   Start=2
//   ErrorControl=1
//   ImagePath=SYSTEM32\DRIVERS\QUENTOR.SYS
// Reading accepts the keys in any order and skips unknown keys; it refuses a
// record with a missing, repeated or invalid attribute, an unterminated last
// line, or invalid UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/win_types.h"

namespace win {

struct ServiceRecord {
  std::string name;
  std::string displayName;
  DWORD type = 0;
  DWORD start = 0;
  DWORD errorControl = 0;
  std::string imagePath;
  bool operator==(const ServiceRecord&) const = default;
};

// 1..256 printable ASCII characters, no '/' or '\', not beginning with '.' or
// a space: such a name is always one plain file name inside the database.
bool IsValidServiceName(std::string_view name);

// The file-name stem of a valid service name: its ASCII upper-case form.
std::string ServiceKey(std::string_view name);

// A display name (1..256 characters) or image path (1..1024 bytes): valid
// UTF-8 without control characters.
bool IsValidDisplayName(std::string_view text);
bool IsValidImagePath(std::string_view text);

// Whether every attribute is within what CreateServiceA accepts.
bool IsValidServiceRecord(const ServiceRecord& record);

std::string FormatServiceRecord(const ServiceRecord& record);
std::optional<ServiceRecord> ParseServiceRecord(std::string_view text);

}  // namespace win
