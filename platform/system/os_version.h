// Interface of the platform layer: code above the layer may include this header.
// Stand-in for GetVersionExA: the Windows version record, filled on Linux
// from uname(2).
#pragma once

#include <functional>

#include "platform/win_types.h"

namespace win {

// Platform ids of the version record. The Windows ones keep their values;
// Linux has an id of its own, outside the Windows range 0 to 3.
constexpr DWORD VER_PLATFORM_WIN32s = 0;
constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
constexpr DWORD VER_PLATFORM_WIN32_NT = 2;
constexpr DWORD VER_PLATFORM_LINUX = 0x4C;  // 'L'

// The ANSI version-information record, field for field.
struct OSVERSIONINFOA {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  char szCSDVersion[128];
};
static_assert(sizeof(OSVERSIONINFOA) == 148);

// Fills *info and returns true; false (record untouched) when info is null,
// its size field is not sizeof(OSVERSIONINFOA), or the query fails. On Linux:
// platform VER_PLATFORM_LINUX, major, minor and build the first three numbers
// of the kernel release ("6.1.0-18-amd64" gives 6, 1, 0), service text the
// kernel's version string (cut to 127 characters).
bool GetVersionExA(OSVERSIONINFOA* info);

// The query behind GetVersionExA. It receives a record whose size field is
// already checked and returns false to refuse. Tests replace it to feed
// Windows records; an empty function restores the uname query. Returns the
// previous query (empty for the uname one).
using VersionQuery = std::function<bool(OSVERSIONINFOA& info)>;
VersionQuery SetVersionQuery(VersionQuery query);

// The record of a Linux system with this release and version string, as the
// uname query forms it; false when release does not begin with a number.
bool VersionFromUname(const char* release, const char* version, OSVERSIONINFOA& info);

}  // namespace win
