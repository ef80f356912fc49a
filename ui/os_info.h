// Identification of the operating system: asks for the version once, names
// the family in the program's own words and builds the one-line description
// that start-up keeps in the profile key OSType.
#pragma once

#include "platform/system/os_version.h"

class OsInfo {
 public:
  // Clears, asks the system (win::GetVersionExA) and, when it answers, builds
  // the description.
  OsInfo();
  virtual ~OsInfo();

  OsInfo(const OsInfo&) = delete;
  OsInfo& operator=(const OsInfo&) = delete;

  // "<family> Version <major>.<minor> Build <build & 0xFFFF> <service text
  // without its leading white space>"; an empty text when the query failed.
  const char* GetDescription() const;
  // -1 for each of these when the query failed.
  int GetPlatformId() const;
  int GetMinorVersion() const;
  int GetBuildNumber() const;  // low 16 bits of the build field

  // 1 or 0; all 0 when the query failed.
  int IsWin32s() const;
  int IsWin32Windows() const;
  int IsWinNT() const;
  int IsWin95() const;      // Windows family, minor version 0
  int IsWin98() const;      // Windows family, minor version above 0 (signed)
  int IsWin95OSR2() const;  // Windows family, build above 1000
  int IsLinux() const;      // platform VER_PLATFORM_LINUX

 private:
  void Clear();
  const char* FamilyName() const;

  win::OSVERSIONINFOA version_;
  int valid_;
  char description_[256];
};
