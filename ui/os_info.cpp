/*
 * Takes one version record in the constructor and answers later questions from it. The family
 * tests go through the getters, which check valid_, so a failed query needs no special case in
 * them.
 */
#include "ui/os_info.h"

#include <cstdio>
#include <cstring>

OsInfo::OsInfo() {
  Clear();
  if (!win::GetVersionExA(&version_)) return;
  // Must come before the description is built: FamilyName and GetBuildNumber would otherwise still
  // work with -1.
  valid_ = 1;
  const char* service = version_.szCSDVersion;
  // The record's text need not be terminated; the description reads at most
  // its 128 characters.
  std::size_t length = strnlen(service, sizeof version_.szCSDVersion);
  // Shortens length with each skipped character, so the %.*s below cannot read past the end of the
  // array.
  while (length > 0 && (*service == ' ' || (*service >= '\t' && *service <= '\r'))) {
    ++service;
    --length;
  }
  std::snprintf(description_, sizeof description_, "%s Version %d.%d Build %d %.*s", FamilyName(),
                static_cast<int>(version_.dwMajorVersion), static_cast<int>(version_.dwMinorVersion),
                GetBuildNumber(), static_cast<int>(length), service);
}

OsInfo::~OsInfo() { Clear(); }

void OsInfo::Clear() {
  valid_ = 0;
  std::memset(description_, 0, sizeof description_);
  std::memset(&version_, 0, sizeof version_);
  // Set after the memset, which would wipe it; GetVersionExA expects the size on entry.
  version_.dwOSVersionInfoSize = sizeof version_;
}

const char* OsInfo::FamilyName() const {
  // The order decides where tests overlap: minor version 10 with build 1998 passes both the 98 and
  // the OSR2 test, and minor version 0 with build 1111 passes both the OSR2 and the 95 test.
  if (IsWin32s()) return "Windows";
  if (IsWin98()) return "Windows98";
  if (IsWin95OSR2()) return "Windows95 OSR2";
  if (IsWin95()) return "Windows95";
  if (IsWin32Windows()) return "Windows(32)";
  if (IsWinNT()) return "WindowsNT";
  if (IsLinux()) return "Linux";
  return "Unknown";
}

const char* OsInfo::GetDescription() const { return description_; }

int OsInfo::GetPlatformId() const { return valid_ ? static_cast<int>(version_.dwPlatformId) : -1; }

int OsInfo::GetMinorVersion() const {
  return valid_ ? static_cast<int>(version_.dwMinorVersion) : -1;
}

int OsInfo::GetBuildNumber() const {
  // On Windows 9x the high word repeats the version: 0x040A07CE becomes 0x07CE, which is 1998.
  return valid_ ? static_cast<int>(version_.dwBuildNumber & 0xFFFFu) : -1;
}

int OsInfo::IsWin32s() const { return GetPlatformId() == static_cast<int>(win::VER_PLATFORM_WIN32s); }
int OsInfo::IsWin32Windows() const {
  return GetPlatformId() == static_cast<int>(win::VER_PLATFORM_WIN32_WINDOWS);
}
int OsInfo::IsWinNT() const { return GetPlatformId() == static_cast<int>(win::VER_PLATFORM_WIN32_NT); }
int OsInfo::IsWin95() const { return IsWin32Windows() && GetMinorVersion() == 0; }
int OsInfo::IsWin98() const { return IsWin32Windows() && GetMinorVersion() > 0; }
int OsInfo::IsWin95OSR2() const { return IsWin32Windows() && GetBuildNumber() > 1000; }
int OsInfo::IsLinux() const { return GetPlatformId() == static_cast<int>(win::VER_PLATFORM_LINUX); }
