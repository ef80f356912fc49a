/*
 * Fills a version record from a replaceable query or, when none is installed, from uname.
 * GetVersionExA checks the caller's record, copies the query under queryMutex and runs it on a
 * scratch record, which reaches the caller only on success. SetVersionQuery swaps the query under
 * the same mutex.
 */
#include "platform/system/os_version.h"

#include <sys/utsname.h>

#include <cstring>
#include <mutex>
#include <utility>

namespace win {
namespace {

std::mutex queryMutex;
VersionQuery& Query() {
  static VersionQuery query;
  return query;
}

bool UnameQuery(OSVERSIONINFOA& info) {
  utsname u{};
  if (::uname(&u) != 0) return false;
  return VersionFromUname(u.release, u.version, info);
}

// The next dot-separated number of a release text; 0 once the numbers end.
DWORD NextNumber(const char*& p, bool& more) {
  DWORD n = 0;
  if (!more || *p < '0' || *p > '9') {
    more = false;
    return 0;
  }
  while (*p >= '0' && *p <= '9') n = n * 10 + static_cast<DWORD>(*p++ - '0');
  if (*p == '.') {
    ++p;
  } else {
    // Any other character ends the numbers for good: "6.1-rc2" gives 6, 1 and then 0.
    more = false;
  }
  return n;
}

}  // namespace

bool VersionFromUname(const char* release, const char* version, OSVERSIONINFOA& info) {
  if (release == nullptr || release[0] < '0' || release[0] > '9') return false;
  const char* p = release;
  bool more = true;
  info.dwMajorVersion = NextNumber(p, more);
  info.dwMinorVersion = NextNumber(p, more);
  info.dwBuildNumber = NextNumber(p, more);
  info.dwPlatformId = VER_PLATFORM_LINUX;
  // Zeroing first keeps the text terminated, since strncpy adds no null when the source fills all
  // 127 bytes.
  std::memset(info.szCSDVersion, 0, sizeof info.szCSDVersion);
  if (version != nullptr) std::strncpy(info.szCSDVersion, version, sizeof info.szCSDVersion - 1);
  return true;
}

VersionQuery SetVersionQuery(VersionQuery query) {
  std::lock_guard lock(queryMutex);
  return std::exchange(Query(), std::move(query));
}

bool GetVersionExA(OSVERSIONINFOA* info) {
  if (info == nullptr || info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA)) return false;
  OSVERSIONINFOA result = *info;
  VersionQuery query;
  {
    // Copied so that the query runs without the lock and may itself call SetVersionQuery.
    std::lock_guard lock(queryMutex);
    query = Query();
  }
  const bool ok = query ? query(result) : UnameQuery(result);
  if (!ok) return false;
  result.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
  *info = result;
  return true;
}

}  // namespace win
