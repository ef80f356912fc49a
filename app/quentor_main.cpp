// The quentor program: chooses the board, the profile and the window system,
// turns SIGINT and SIGTERM into exit requests, and runs MonitorApp.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "monitor/display_texts.h"
#include "monitor/settings.h"
#include "platform/window/headless/headless_backend.h"
#include "platform/profile/profile.h"
#include "platform/sync/named_mutex.h"
#include "platform/system/translate.h"
#include "platform/window/window_system.h"
#include "sim/install_board.h"
#include "hwmon/auto_board.h"
#include "hwmon/install_hwmon.h"
#include "hwmon/next_steps.h"
#include "platform/ports/port_access_problem.h"
#include "sensors/regs/lm78_regs.h"
#include "app/exit_signals.h"
#include "app/integrity_stamp.h"
#include "ui/monitor_app.h"
#include "app/quentor_options.h"
#include "ui/resources.h"
#include "ui/status_window.h"
#if defined(QUENTOR_HAVE_QT_BACKEND)
#include "platform/window/qt/qt_backend.h"
#include "platform/window/qt/qt_module.h"
#endif

namespace {

enum class WindowSystem { Headless, Qt, Failed };

// Installs the Qt backend (loading its module) when a display is reachable
// and --headless was not given; the headless one otherwise.
WindowSystem InstallWindowSystem(const QuentorOptions& options, int& argc, char** argv) {
#if defined(QUENTOR_HAVE_QT_BACKEND)
  if (!options.headless) {
    if (win::QtDisplayReachable()) {
      std::string error;
      std::unique_ptr<win::Backend> qt = win::LoadQtBackend(argc, argv, error);
      if (qt == nullptr) {
        std::fprintf(stderr, win::Tr("quentor: %s; --headless runs without a window\n"), error.c_str());
        return WindowSystem::Failed;
      }
      win::SetBackend(std::move(qt));
      return WindowSystem::Qt;
    }
    std::fputs(win::Tr("quentor: no display reachable, running headless\n"), stderr);
  }
#else
  (void)argc;
  (void)argv;
  if (!options.headless) {
    std::fputs(win::Tr("quentor: built without a window system, running headless\n"), stderr);
  }
#endif
  auto headless = std::make_unique<win::HeadlessBackend>(true, stderr);
  // Nothing shows a terminal's tray icons: the monitor does not animate them.
  headless->SetShowsNotificationIcons(false);
  win::SetBackend(std::move(headless));
  return WindowSystem::Headless;
}

// The headless monitor's readings: one line per cycle, flushed at once so
// that a pipe or a file sees each line as it happens.
void PrintValues(const DisplayTexts& texts) {
  const std::string line = FormatValuesLine(texts) + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

void PrintRunningMonitor() {
  const std::string ns = win::NamedObjectNamespace();
  if (ns.empty()) {
    std::fputs(win::Tr("quentor: a monitor is already running in the default namespace "
                       "(QUENTOR_NAMESPACE selects another)\n"),
               stderr);
  } else {
    std::fprintf(stderr, win::Tr("quentor: a monitor is already running in the namespace \"%s\"\n"),
                 ns.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Before any thread exists, so that every thread inherits the mask and the
  // signals wait for the watcher; the language too is set before a thread
  // could read it.
  BlockExitSignals();
  win::SetUpLanguage();

  QuentorOptions options;
  if (const auto status = ParseQuentorOptions(argc, argv, options)) return *status;
  win::PrivateProfile profile(options.profile.empty() ? win::DefaultProfilePath()
                                                      : options.profile);
  // Where --board auto looks for an LM78 on the ports: where the profile says.
  const int lm78Port = profile.GetInt("QUENTOR", "PortLM78", lm78::kDefaultIndexPort);
  if (options.printWiring) return hwmon::PrintAutoWiring(lm78Port);
  std::string error;
  bool installed = false;
  if (options.board == "auto") {
    installed = hwmon::InstallAutoBoard(lm78Port, error);
  } else if (hwmon::IsHwmonBoard(options.board)) {
    installed = hwmon::InstallHwmonBoard(options.board, error);
  } else {
    installed = sim::InstallBoard(options.board, error);
    if (options.board == "hw") win::SetPortAccessAdvice({hwmon::PortNextSteps(), true});
  }
  if (!installed) {
    std::fprintf(stderr, "quentor: %s\n", error.c_str());
    return 1;
  }

  if (const std::string notice = UnusableProfileNotice(profile); !notice.empty()) {
    std::fprintf(stderr, "quentor: %s\n", notice.c_str());
  }
  const WindowSystem windowSystem = InstallWindowSystem(options, argc, argv);
  if (windowSystem == WindowSystem::Failed) return 1;
  const bool headless = windowSystem == WindowSystem::Headless;

  MonitorApp app(QuentorResources());
  app.SetProfile(&profile);
  app.SetUdpPort(options.udpPort);
  app.SetIntegrityCheck(VerifyRunningProgram);
  if (headless) {
    app.SetWindowHook([](StatusWindow& window) {
      window.SetValuesListener(PrintValues);
      window.ThrottleWarnings([] { std::fputs(win::Tr("quentor: the warning has cleared\n"), stderr); });
    });
  }

  {
    ExitSignalWatcher signals([&app] { return app.RequestExit(); });
    app.InitInstance();
  }
  // A daemon's manners: a failed start (or a run that had to end) gives
  // status 1 and one plain line with the cause, after the box that said it
  // in the program's words. For a second monitor only a terminal hears of
  // it: the window ends silently, as the first is left alone.
  const std::string& cause = app.FailureCause();
  if (app.FoundRunningMonitor()) {
    if (headless) PrintRunningMonitor();
  } else if (!cause.empty()) {
    std::fprintf(stderr, "quentor: %s\n", cause.c_str());
  }
  // The next steps were in the box; a window's box is not on standard error.
  const win::PortAccessAdvice advice = win::GetPortAccessAdvice();
  if (app.StartupFailed() && !headless && !advice.text.empty() && !app.FoundRunningMonitor() &&
      !win::PortAccessProblem().empty()) {
    std::fprintf(stderr, "%s\n", advice.text.c_str());
  }
  const int status = app.StartupFailed() || !cause.empty() ? 1 : 0;
  win::SetBackend(nullptr);
  return status;
}
