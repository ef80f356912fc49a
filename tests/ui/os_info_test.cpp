// OsInfo on the Windows records it was written for, on Linux, on a refused
// query and on this machine's real answer.
#include "ui/os_info.h"

#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <cstring>
#include <string>

namespace {

win::OSVERSIONINFOA Record(win::DWORD platform, win::DWORD major, win::DWORD minor, win::DWORD build,
                           const char* service) {
  // Zeroed first, because strncpy below leaves the last byte alone: with one byte held back, the
  // text stays terminated even when it is cut.
  win::OSVERSIONINFOA r{};
  r.dwOSVersionInfoSize = sizeof r;
  r.dwMajorVersion = major;
  r.dwMinorVersion = minor;
  r.dwBuildNumber = build;
  r.dwPlatformId = platform;
  std::strncpy(r.szCSDVersion, service, sizeof r.szCSDVersion - 1);
  return r;
}

// Installs a fixed answer (or a refusal) for the test's length.
class FakeVersion {
 public:
  // The answer is copied, so the caller's record need not outlive this object; a null pointer
  // stages a refusal.
  explicit FakeVersion(const win::OSVERSIONINFOA* answer) {
    if (answer != nullptr) answer_ = *answer;
    const bool refuse = answer == nullptr;
    // The query captures this, so the object must stay in place for as long as the query is
    // installed.
    old_ = win::SetVersionQuery([this, refuse](win::OSVERSIONINFOA& info) {
      if (refuse) return false;
      info = answer_;
      return true;
    });
  }
  // Restoring in the destructor also covers a test that leaves early through a fatal assertion.
  ~FakeVersion() { win::SetVersionQuery(old_); }

 private:
  win::OSVERSIONINFOA answer_{};
  win::VersionQuery old_;
};

// The seven flags are listed in the order of the predicates' results, each 0 or 1, and are
// compared as int.
struct Case {
  const char* name;
  win::OSVERSIONINFOA record;
  const char* description;
  int nt, win32s, windows, win95, win98, osr2, linux;
};

TEST(OsInfo, DescriptionsAndPredicates) {
  // In the Windows 98 row the low word of 0x040A07CE is 0x07CE = 1998, the build that is shown;
  // the high word must not appear. The OSR2 predicate holds for that row as well. Blanks before
  // the service text go and those after it stay, so "  SP4  " ends as "SP4  ". An empty service
  // text still leaves the blank after the build number.
  const Case cases[] = {
      {"Windows 98", Record(1, 4, 10, 0x040A07CE, " A"), "Windows98 Version 4.10 Build 1998 A",
       0, 0, 1, 0, 1, 1, 0},
      {"Windows 95 OSR2", Record(1, 4, 0, 1111, " B"), "Windows95 OSR2 Version 4.0 Build 1111 B",
       0, 0, 1, 1, 0, 1, 0},
      {"Windows 95", Record(1, 4, 0, 950, ""), "Windows95 Version 4.0 Build 950 ", 0, 0, 1, 1, 0, 0,
       0},
      {"NT 4.0 SP3", Record(2, 4, 0, 1381, "Service Pack 3"),
       "WindowsNT Version 4.0 Build 1381 Service Pack 3", 1, 0, 0, 0, 0, 0, 0},
      {"Win32s", Record(0, 3, 11, 0, ""), "Windows Version 3.11 Build 0 ", 0, 1, 0, 0, 0, 0, 0},
      {"platform 1, negative minor", Record(1, 4, 0xFFFFFFFF, 5, "x"),
       "Windows(32) Version 4.-1 Build 5 x", 0, 0, 1, 0, 0, 0, 0},
      {"platform 3", Record(3, 2, 0, 7, "CE"), "Unknown Version 2.0 Build 7 CE", 0, 0, 0, 0, 0, 0,
       0},
      {"blanks around the service text", Record(2, 5, 0, 2195, "  SP4  "),
       "WindowsNT Version 5.0 Build 2195 SP4  ", 1, 0, 0, 0, 0, 0, 0},
      {"all white space kinds", Record(2, 4, 0, 1381, " \t\n\v\f\rSP6"),
       "WindowsNT Version 4.0 Build 1381 SP6", 1, 0, 0, 0, 0, 0, 0},
      {"Linux", Record(win::VER_PLATFORM_LINUX, 6, 1, 76, "#1 SMP Debian"),
       "Linux Version 6.1 Build 76 #1 SMP Debian", 0, 0, 0, 0, 0, 0, 1},
  };
  for (const Case& c : cases) {
    // Declared before info, so the staged answer is in place when OsInfo is built and is removed
    // only after it is gone.
    FakeVersion fake(&c.record);
    OsInfo info;
    EXPECT_STREQ(info.GetDescription(), c.description) << c.name;
    EXPECT_EQ(info.GetPlatformId(), static_cast<int>(c.record.dwPlatformId)) << c.name;
    EXPECT_EQ(info.GetBuildNumber(), static_cast<int>(c.record.dwBuildNumber & 0xFFFF)) << c.name;
    EXPECT_EQ(info.IsWinNT(), c.nt) << c.name;
    EXPECT_EQ(info.IsWin32s(), c.win32s) << c.name;
    EXPECT_EQ(info.IsWin32Windows(), c.windows) << c.name;
    EXPECT_EQ(info.IsWin95(), c.win95) << c.name;
    EXPECT_EQ(info.IsWin98(), c.win98) << c.name;
    EXPECT_EQ(info.IsWin95OSR2(), c.osr2) << c.name;
    EXPECT_EQ(info.IsLinux(), c.linux) << c.name;
  }
}

TEST(OsInfo, LongestServiceTextStillFits) {
  win::OSVERSIONINFOA r = Record(0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, "");
  // Overwrites the terminator that Record left, so the reader has to stop at the end of the array.
  // All 128 characters must then appear. The version numbers 0xFFFFFFFF print as -1, while the
  // build is cut to its low 16 bits, 65535.
  std::memset(r.szCSDVersion, 'S', sizeof r.szCSDVersion);  // no terminator at all
  FakeVersion fake(&r);
  OsInfo info;
  const std::string d = info.GetDescription();
  EXPECT_EQ(d, "Unknown Version -1.-1 Build 65535 " + std::string(128, 'S'));
}

TEST(OsInfo, RefusedQuery) {
  FakeVersion fake(nullptr);
  OsInfo info;
  EXPECT_STREQ(info.GetDescription(), "");
  EXPECT_EQ(info.GetPlatformId(), -1);
  EXPECT_EQ(info.GetMinorVersion(), -1);
  EXPECT_EQ(info.GetBuildNumber(), -1);
  // The predicates give 0 or 1, so a sum of 0 means that none of them holds after a refused query.
  EXPECT_EQ(info.IsWin32s() + info.IsWin32Windows() + info.IsWinNT() + info.IsWin95() +
                info.IsWin98() + info.IsWin95OSR2() + info.IsLinux(),
            0);
}

TEST(OsInfo, ThisMachine) {
  // No FakeVersion here: the answer comes from the running kernel, and uname serves as the
  // independent reference.
  utsname u{};
  ASSERT_EQ(::uname(&u), 0);
  OsInfo info;
  EXPECT_EQ(info.IsLinux(), 1);
  EXPECT_EQ(info.IsWinNT(), 0);
  const std::string d = info.GetDescription();
  EXPECT_EQ(d.rfind("Linux Version ", 0), 0u) << d;
  // The kernel's own version string ends the description.
  std::string version = u.version;
  // The service text field holds 127 characters and a terminator, so a longer kernel string
  // arrives cut to that length.
  version = version.substr(0, 127);
  EXPECT_EQ(d.substr(d.size() - version.size()), version) << d;
}

TEST(VersionQuery, KernelReleaseNumbers) {
  struct Release {
    const char* text;
    win::DWORD major, minor, build;
  };
  const Release releases[] = {{"6.1.0-18-amd64", 6, 1, 0},
                              {"5.15.133.1-microsoft-standard-WSL2", 5, 15, 133},
                              {"6.8", 6, 8, 0},
                              {"4.19.0+", 4, 19, 0},
                              {"3-custom", 3, 0, 0}};
  for (const Release& r : releases) {
    win::OSVERSIONINFOA info{};
    ASSERT_TRUE(win::VersionFromUname(r.text, "#1 SMP", info)) << r.text;
    EXPECT_EQ(info.dwPlatformId, win::VER_PLATFORM_LINUX);
    EXPECT_EQ(info.dwMajorVersion, r.major) << r.text;
    EXPECT_EQ(info.dwMinorVersion, r.minor) << r.text;
    EXPECT_EQ(info.dwBuildNumber, r.build) << r.text;
    EXPECT_STREQ(info.szCSDVersion, "#1 SMP");
  }
  win::OSVERSIONINFOA info{};
  // Without a leading number there is no major version, and the conversion fails.
  EXPECT_FALSE(win::VersionFromUname("custom", "", info));
}

TEST(VersionQuery, SizeFieldIsChecked) {
  win::OSVERSIONINFOA info{};
  // The caller must fill in the size before the call; one byte too few is refused, as is a null
  // pointer.
  info.dwOSVersionInfoSize = sizeof info - 1;
  EXPECT_FALSE(win::GetVersionExA(&info));
  EXPECT_FALSE(win::GetVersionExA(nullptr));
  info.dwOSVersionInfoSize = sizeof info;
  EXPECT_TRUE(win::GetVersionExA(&info));
}

}  // namespace
