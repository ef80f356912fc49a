// Worker threads read settings while the window thread reloads them: every
// value they see is a whole one, the old or the new (ThreadSanitizer reports
// any field that is not read and written as a whole).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "monitor/logfile.h"
#include "monitor/settings.h"
#include "tests/platform/temp_folder.h"

namespace {

TEST(SettingsThreads, ReloadWhileWorkersRead) {
  testing_support::TempFolder dir;
  const std::string a = dir.File("a.ini");
  const std::string b = dir.File("b.ini");
  testing_support::WriteFile(a, "[QUENTOR]\nMonitorTimer=60\nAnimeTimer=300\nWarnCPUTemp=60\n"
                                "MonitorWait=0\nHighMonitor=0\nAnimeDebug=0\n");
  testing_support::WriteFile(b, "[QUENTOR]\nMonitorTimer=70000\nAnimeTimer=70000\nWarnCPUTemp=255\n"
                                "MonitorWait=70000\nHighMonitor=1\nAnimeDebug=2\n");
  win::PrivateProfile profiles[] = {win::PrivateProfile(a), win::PrivateProfile(b)};
  LOGFILE log;
  Settings s;
  LoadSettings(s, profiles[0], log);

  std::atomic<bool> stop{false};
  std::atomic<int> bad{0};
  std::thread worker([&] {
    while (!stop) {
      const win::DWORD interval = MonitorIntervalMs(s);
      const win::DWORD wait = MonitorWaitMs(s);
      const win::DWORD anime = AnimeIntervalMs(s);
      const unsigned warn = s.WarnCPUTemp;
      const int high = s.HighMonitor;
      const int debug = s.AnimeDebug;
      if ((interval != 60000 && interval != 70000000) || (wait != 0 && wait != 70000) ||
          (anime != 300 && anime != 70000) || (warn != 60 && warn != 255) ||
          (high != 0 && high != 1) || (debug != 0 && debug != 2)) {
        ++bad;
      }
    }
  });
  for (int i = 0; i < 40; ++i) LoadSettings(s, profiles[i % 2], log);
  stop = true;
  worker.join();
  EXPECT_EQ(bad, 0);
  EXPECT_EQ(s.MonitorTimer, 70000u);
}

}  // namespace
