// Internal to platform/services/: not for code outside this subsystem.
// Windows paths relative to the system root (a driver's image path such as
// SYSTEM32\DRIVERS\QUENTOR.SYS), found in a Linux folder tree.
//
// The system root is $QUENTOR_SYSTEM_ROOT, or "/" when that is unset or empty.
// A leading "\SystemRoot\" (any case) is dropped; '\' and '/' both separate
// components; each component is matched without regard to ASCII case. Where
// several case variants exist, the exact spelling is tried first, then the
// others in byte order, and the first variant that leads to a regular file
// wins: the choice never depends on the order of a folder listing. A path that is absolute, carries a drive letter or a ':' anywhere,
// or has an empty, "." or ".." component is refused, so that the result always
// lies inside the system root's tree.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/win_types.h"

namespace win {

std::string SystemRoot();

// The Linux path of the regular file that windowsPath names under root (a
// symbolic link is followed), or nullopt with *error set to
// ERROR_PATH_NOT_FOUND (refused path or missing folder on the way) or
// ERROR_FILE_NOT_FOUND (no such file).
std::optional<std::string> ResolveSystemPath(const std::string& root, std::string_view windowsPath,
                                             DWORD* error);

}  // namespace win
