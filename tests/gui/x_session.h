// A private X session for one window test: Xvfb on a display number that
// the server picks itself (-displayfd), so parallel tests never collide, and
// icewm on it, a window manager with a notification area, configured with a
// Japanese font and without clocks or meters (stable screenshots). Driving
// goes through xdotool, pictures through ImageMagick's import.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace guitest {

struct XRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

class XSession {
 public:
  XSession() = default;
  ~XSession();
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  // Starts Xvfb and icewm and waits until icewm manages the screen and owns
  // the notification area. False (with the reason in error) otherwise.
  bool Start(std::string& error);
  void Stop();

  const std::string& Display() const { return display_; }
  // A folder of this session (removed by Stop), for profiles and reports.
  const std::string& Dir() const { return dir_; }

  // Runs xdotool with these arguments on the session's display; true on
  // exit status 0.
  bool Xdotool(const std::vector<std::string>& args) const;
  // Saves the whole screen as PNG, or a part of it enlarged (pixels kept
  // sharp) so that an icon can be seen.
  bool Screenshot(const std::string& path) const;
  bool Screenshot(const std::string& path, const XRect& part, int scale) const;

  // X11 facts, read directly from the server.
  std::optional<XRect> ClientGeometry(std::uint32_t window) const;  // root coordinates
  std::optional<std::vector<int>> FrameExtents(std::uint32_t window) const;  // left, right, top, bottom
  std::vector<std::string> NetWmState(std::uint32_t window) const;
  bool IsViewable(std::uint32_t window) const;
  // WM_STATE as the window manager keeps it: 1 normal, 3 iconic, 0 withdrawn
  // (no WM_STATE at all).
  int WmState(std::uint32_t window) const;
  // _NET_ACTIVE_WINDOW of the root window, 0 for none.
  std::uint32_t ActiveWindow() const;
  // _NET_CLIENT_LIST_STACKING of the root window: the managed client
  // windows, bottom-most first.
  std::vector<std::uint32_t> Stacking() const;
  // True when both windows are managed and upper is stacked above lower.
  bool StackedAbove(std::uint32_t upper, std::uint32_t lower) const;
  // The innermost window that shows the screen point, and its place.
  std::optional<XRect> WindowAt(int x, int y) const;
  // Its id (0 for the root window) and WM_CLASS (instance and class).
  std::uint32_t WindowIdAt(int x, int y) const;
  std::string ClassOf(std::uint32_t window) const;
  // WM_TRANSIENT_FOR of a window, 0 for none.
  std::uint32_t TransientFor(std::uint32_t window) const;
  // The client windows whose title (_NET_WM_NAME) is exactly this text.
  std::vector<std::uint32_t> WindowsTitled(const std::string& title) const;
  // The colour (0xRRGGBB) of one screen pixel, and of all in a rectangle
  // (row by row).
  std::optional<std::uint32_t> PixelAt(int x, int y) const;
  std::vector<std::uint32_t> PixelsIn(const XRect& r) const;

 private:
  // A property of WINDOW values (up to 1024) of a window.
  std::vector<std::uint32_t> WindowList(std::uint32_t window, const char* property) const;

  pid_t xvfb_ = -1;
  pid_t wm_ = -1;
  std::string display_;
  std::string dir_;
  void* connection_ = nullptr;  // xcb_connection_t*
};

// Waits until pred() is true, polling every 20 ms for at most timeoutMs.
// Window tests wait for what the screen shows, never for a fixed time.
template <typename Pred>
bool WaitUntil(Pred pred, int timeoutMs = 10000);

// Starts a program with extra environment entries ("NAME=value" replaces
// NAME), its standard output and error appended to logPath (inherited when
// empty). It gets SIGTERM when the test process ends. -1 on failure.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
            const std::string& logPath);

// Runs a program and waits for it; exit status, -1 when it could not run.
int RunProgram(const std::vector<std::string>& argv);

// The folder for screenshots, created on first use: <build>/gui-screenshots.
std::string ScreenshotDir();

}  // namespace guitest

#include "tests/gui/wait_until.inl"
