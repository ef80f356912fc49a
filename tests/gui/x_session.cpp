/*
 * Builds a throwaway X display with a window manager and answers questions about it over one xcb
 * connection. Start makes the folder, Xvfb, the connection and icewm in that order, as each step
 * uses the ones before; Stop undoes them in reverse, and the destructor calls it. The queries send
 * a request and block for its reply on that connection, so they need a successful Start. Input and
 * pictures go through child programs instead, which RunProgram starts with Spawn and waits for.
 */
#include "tests/gui/x_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

extern char** environ;

namespace guitest {
namespace {

// icewm as the tests want it: Japanese titles readable, nothing on the task
// bar that changes by itself between two screenshots.
constexpr const char* kIcewmPreferences =
    "TitleFontNameXft=\"IPAGothic:size=10\"\n"
    "MenuFontNameXft=\"IPAGothic:size=10\"\n"
    "NormalTaskBarFontNameXft=\"IPAGothic:size=10\"\n"
    "ActiveTaskBarFontNameXft=\"IPAGothic:size=10:bold\"\n"
    "ToolTipFontNameXft=\"IPAGothic:size=10\"\n"
    "TaskBarShowClock=0\n"
    "TaskBarShowCPUStatus=0\n"
    "TaskBarShowMEMStatus=0\n"
    "TaskBarShowNetStatus=0\n"
    "TaskBarShowMailboxStatus=0\n"
    "TaskBarShowAPMStatus=0\n"
    "TaskBarEnableSystemTray=1\n";

xcb_connection_t* Conn(void* p) { return static_cast<xcb_connection_t*>(p); }

// The 0 is only_if_exists: the server creates a name it does not know yet, so Start can look atoms
// up before icewm has used them. XCB_ATOM_NONE means that the request itself failed.
xcb_atom_t Intern(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* r =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  if (r == nullptr) return XCB_ATOM_NONE;
  xcb_atom_t a = r->atom;
  std::free(r);
  return a;
}

xcb_window_t Root(xcb_connection_t* c) { return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root; }

}  // namespace

// Environment and pointer arrays are complete before fork, so the child has nothing left to build
// before exec. The result is -1 only when fork fails; a program that cannot be executed still
// yields a pid, and its exit status is 127.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
            const std::string& logPath) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  for (const std::string& add : extraEnv) {
    // The key keeps its '=', so "HOME=/x" replaces HOME but leaves a variable such as HOMEPAGE
    // alone.
    const std::string key = add.substr(0, add.find('=') + 1);
    std::erase_if(env, [&](const std::string& s) { return s.rfind(key, 0) == 0; });
    env.push_back(add);
  }
  // These pointers refer into the strings of argv and env, so neither vector may change between
  // here and the exec.
  std::vector<char*> cargv, cenv;
  for (const std::string& a : argv) cargv.push_back(const_cast<char*>(a.c_str()));
  cargv.push_back(nullptr);
  for (const std::string& e : env) cenv.push_back(const_cast<char*>(e.c_str()));
  cenv.push_back(nullptr);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    // The session's servers end with the test process, however it ends.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The death signal covers only a parent that ends after prctl. If the parent went away between
    // fork and prctl, the child already has another parent and must leave by itself.
    if (getppid() != parent) _exit(127);
    if (!logPath.empty()) {
      const int fd = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
      // When the log cannot be opened the child goes on with the inherited output.
      if (fd >= 0) {
        dup2(fd, 1);
        dup2(fd, 2);
        close(fd);
      }
    }
    execvpe(cargv[0], cargv.data(), cenv.data());
    // Reached only when exec failed. _exit skips the exit handlers and stream buffers copied from
    // the test process, which would otherwise run or be written twice.
    _exit(127);
  }
  return pid;
}

namespace {

// Asks with SIGTERM, reaps the child as soon as it is gone, and after five seconds kills it and
// blocks until it is reaped. Setting pid to -1 makes a second call do nothing. The guard at the
// top matters because kill with 0 or -1 addresses a whole group of processes instead of one.
void EndProcess(pid_t& pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  int status = 0;
  bool gone = WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 5000);
  if (!gone) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  pid = -1;
}

}  // namespace

XSession::~XSession() { Stop(); }

// A step that fails returns at once and leaves whatever is already running in the members, where
// Stop or the destructor finds it.
bool XSession::Start(std::string& error) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/quentor-gui-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    error = "mkdtemp failed";
    return false;
  }
  // mkdtemp has replaced the X's in place, so pattern now holds the real name. dir_ is set only
  // after success, so Stop removes only a folder that this session made.
  dir_ = pattern;
  std::filesystem::create_directories(dir_ + "/icewm");
  // The temporary stream closes at the end of the statement, so the preferences are written out
  // before icewm starts.
  std::ofstream(dir_ + "/icewm/preferences") << kIcewmPreferences;

  int fds[2];
  if (pipe(fds) != 0) {
    error = "pipe failed";
    return false;
  }
  // Only the read end closes on exec. The write end has to survive it, because Xvfb writes its
  // display number to that descriptor.
  fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  xvfb_ = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                 "-noreset"},
                {}, dir_ + "/xvfb.log");
  // With the parent's copy of the write end closed, an Xvfb that dies early gives end of file at
  // the read below instead of a wait for the full timeout.
  close(fds[1]);
  if (xvfb_ <= 0) {
    close(fds[0]);
    error = "cannot start Xvfb";
    return false;
  }
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  // The number may arrive in pieces, and only the newline shows that it is complete: without that
  // check ":12" could be taken for ":1". The 15 seconds apply to each poll, not to the whole loop.
  while (number.find('\n') == std::string::npos && poll(&p, 1, 15000) > 0) {
    char buf[32];
    const ssize_t n = read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    number.append(buf, static_cast<size_t>(n));
  }
  close(fds[0]);
  if (number.find('\n') == std::string::npos) {
    error = "Xvfb did not report its display";
    return false;
  }
  display_ = ":" + number.substr(0, number.find('\n'));
  // Spawn copies this process's environment, so icewm, xdotool and programs started later reach
  // the session through this variable. It holds for the whole process, not just for this object.
  setenv("DISPLAY", display_.c_str(), 1);

  xcb_connection_t* c = xcb_connect(display_.c_str(), nullptr);
  // xcb_connect returns an object even on failure, so the error has to be asked for, and the
  // failed connection still needs its disconnect.
  if (xcb_connection_has_error(c) != 0) {
    xcb_disconnect(c);
    error = "cannot connect to " + display_;
    return false;
  }
  connection_ = c;

  // Both variables point into the session's folder, so icewm takes the preferences written above
  // and not those in the home folder of whoever runs the test.
  wm_ = Spawn({"icewm"}, {"ICEWM_PRIVCFG=" + dir_ + "/icewm", "HOME=" + dir_}, dir_ + "/icewm.log");
  if (wm_ <= 0) {
    error = "cannot start icewm";
    return false;
  }
  const xcb_atom_t check = Intern(c, "_NET_SUPPORTING_WM_CHECK");
  const xcb_atom_t tray = Intern(c, "_NET_SYSTEM_TRAY_S0");
  // Two conditions have to hold together. The root window must carry one window id in
  // _NET_SUPPORTING_WM_CHECK, the sign of a running window manager, and the selection for the tray
  // of screen 0 must have an owner. The tray can come later than the window management, and an
  // icon offered before that would find no place to go.
  const bool ready = WaitUntil([&] {
    xcb_get_property_reply_t* r =
        xcb_get_property_reply(c, xcb_get_property(c, 0, Root(c), check, XCB_ATOM_WINDOW, 0, 1), nullptr);
    const bool managed = r != nullptr && r->value_len == 1;
    std::free(r);
    if (!managed) return false;
    xcb_get_selection_owner_reply_t* o = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, tray), nullptr);
    const bool owned = o != nullptr && o->owner != XCB_WINDOW_NONE;
    std::free(o);
    return owned;
  }, 20000);
  if (!ready) {
    error = "icewm did not take the screen and the notification area";
    return false;
  }
  return true;
}

// The window manager goes before the server it depends on, and the folder goes last because both
// processes keep their logs in it. Each step tests and resets its own member, so Stop works after
// a partial Start and may be called more than once.
void XSession::Stop() {
  EndProcess(wm_);
  if (connection_ != nullptr) {
    xcb_disconnect(Conn(connection_));
    connection_ = nullptr;
  }
  EndProcess(xvfb_);
  if (!dir_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    dir_.clear();
  }
}

int RunProgram(const std::vector<std::string>& argv) {
  pid_t pid = Spawn(argv, {}, "");
  if (pid <= 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  // A program ended by a signal gives -1, like a failed fork; one that could not be executed gives
  // the 127 of Spawn's child.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool XSession::Xdotool(const std::vector<std::string>& args) const {
  std::vector<std::string> argv{"xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProgram(argv) == 0;
}

bool XSession::Screenshot(const std::string& path) const {
  return RunProgram({"import", "-display", display_, "-window", "root", path}) == 0;
}

bool XSession::Screenshot(const std::string& path, const XRect& part, int scale) const {
  const std::string whole = dir_ + "/whole-screen.png";
  if (!Screenshot(whole)) return false;
  // A part at 10,20 of 16 by 16 pixels with scale 4 becomes "16x16+10+20" and "400%", a picture of
  // 64 by 64. "+repage" drops the offset that the crop would otherwise keep, and the point filter
  // repeats pixels instead of blending them.
  const std::string crop = std::to_string(part.width) + "x" + std::to_string(part.height) + "+" +
                           std::to_string(part.x) + "+" + std::to_string(part.y);
  return RunProgram({"convert", whole, "-crop", crop, "+repage", "-filter", "point", "-resize",
                     std::to_string(scale * 100) + "%", path}) == 0;
}

std::optional<XRect> XSession::ClientGeometry(std::uint32_t window) const {
  xcb_connection_t* c = Conn(connection_);
  xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
  if (g == nullptr) return std::nullopt;
  // The position in the geometry reply is relative to the parent, which is usually the window
  // manager's frame. Translating the window's own corner 0,0 to the root gives the place on the
  // screen.
  xcb_translate_coordinates_reply_t* t =
      xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, Root(c), 0, 0), nullptr);
  std::optional<XRect> r;
  if (t != nullptr) r = XRect{t->dst_x, t->dst_y, g->width, g->height};
  std::free(t);
  std::free(g);
  return r;
}

std::optional<std::vector<int>> XSession::FrameExtents(std::uint32_t window) const {
  xcb_connection_t* c = Conn(connection_);
  const xcb_atom_t extents = Intern(c, "_NET_FRAME_EXTENTS");
  xcb_get_property_reply_t* r =
      xcb_get_property_reply(c, xcb_get_property(c, 0, window, extents, XCB_ATOM_CARDINAL, 0, 4), nullptr);
  std::optional<std::vector<int>> out;
  // Four values of 32 bits make 16 bytes. A window without the property, or with fewer values,
  // gives no result rather than zeros.
  if (r != nullptr && r->format == 32 && xcb_get_property_value_length(r) == 16) {
    const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(r));
    out = std::vector<int>{static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]),
                           static_cast<int>(v[3])};
  }
  std::free(r);
  return out;
}

std::vector<std::string> XSession::NetWmState(std::uint32_t window) const {
  xcb_connection_t* c = Conn(connection_);
  const xcb_atom_t state = Intern(c, "_NET_WM_STATE");
  xcb_get_property_reply_t* r =
      xcb_get_property_reply(c, xcb_get_property(c, 0, window, state, XCB_ATOM_ATOM, 0, 64), nullptr);
  std::vector<std::string> names;
  // A window that lacks the property answers with format 0 and so gives an empty list, the same as
  // a failed request.
  if (r != nullptr && r->format == 32) {
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(r));
    const int n = xcb_get_property_value_length(r) / 4;
    for (int i = 0; i < n; ++i) {
      xcb_get_atom_name_reply_t* a = xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atoms[i]), nullptr);
      if (a != nullptr) {
        names.emplace_back(xcb_get_atom_name_name(a), xcb_get_atom_name_name_length(a));
        std::free(a);
      }
    }
  }
  std::free(r);
  return names;
}

bool XSession::IsViewable(std::uint32_t window) const {
  xcb_connection_t* c = Conn(connection_);
  xcb_get_window_attributes_reply_t* a =
      xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
  // Viewable means that the window and all its ancestors are mapped, so a client that is mapped
  // inside an unmapped frame counts as not viewable.
  const bool viewable = a != nullptr && a->map_state == XCB_MAP_STATE_VIEWABLE;
  std::free(a);
  return viewable;
}

int XSession::WmState(std::uint32_t window) const {
  xcb_connection_t* c = Conn(connection_);
  const xcb_atom_t wmState = Intern(c, "WM_STATE");
  // The property's type is the atom WM_STATE too, hence the same atom twice. Of its two values the
  // first is the state and the second the icon window.
  xcb_get_property_reply_t* r =
      xcb_get_property_reply(c, xcb_get_property(c, 0, window, wmState, wmState, 0, 2), nullptr);
  int state = 0;
  if (r != nullptr && r->format == 32 && xcb_get_property_value_length(r) >= 4) {
    state = static_cast<int>(*static_cast<const uint32_t*>(xcb_get_property_value(r)));
  }
  std::free(r);
  return state;
}

// Asks for the type WINDOW, so a property that is absent or of another type gives an empty list,
// as a failed request does.
std::vector<std::uint32_t> XSession::WindowList(std::uint32_t window, const char* property) const {
  xcb_connection_t* c = Conn(connection_);
  const xcb_atom_t atom = Intern(c, property);
  xcb_get_property_reply_t* r =
      xcb_get_property_reply(c, xcb_get_property(c, 0, window, atom, XCB_ATOM_WINDOW, 0, 1024), nullptr);
  std::vector<std::uint32_t> ids;
  if (r != nullptr && r->format == 32) {
    const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(r));
    ids.assign(v, v + xcb_get_property_value_length(r) / 4);
  }
  std::free(r);
  return ids;
}

std::uint32_t XSession::ActiveWindow() const {
  const std::vector<std::uint32_t> active = WindowList(Root(Conn(connection_)), "_NET_ACTIVE_WINDOW");
  // 0 comes either from an absent property or from a stored 0.
  return active.empty() ? 0 : active.front();
}

std::vector<std::uint32_t> XSession::Stacking() const {
  return WindowList(Root(Conn(connection_)), "_NET_CLIENT_LIST_STACKING");
}

bool XSession::StackedAbove(std::uint32_t upper, std::uint32_t lower) const {
  const std::vector<std::uint32_t> order = Stacking();
  const auto u = std::find(order.begin(), order.end(), upper);
  const auto l = std::find(order.begin(), order.end(), lower);
  // The list runs from bottom to top, so the later position is the higher window. Windows that are
  // not in the list, such as menus that bypass the window manager, give false, and so does a
  // window compared with itself.
  return u != order.end() && l != order.end() && u > l;
}

// Walks down from the root: each translation also names the child of the current window that
// contains the point, and the walk ends where there is none. The result may therefore be a frame
// or an inner child window rather than the client window. A failed reply ends the walk at the
// window reached so far.
std::uint32_t XSession::WindowIdAt(int x, int y) const {
  xcb_connection_t* c = Conn(connection_);
  xcb_window_t at = Root(c);
  for (;;) {
    xcb_translate_coordinates_reply_t* t = xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, Root(c), at, static_cast<int16_t>(x), static_cast<int16_t>(y)), nullptr);
    const xcb_window_t child = t != nullptr ? t->child : static_cast<xcb_window_t>(XCB_WINDOW_NONE);
    std::free(t);
    if (child == XCB_WINDOW_NONE) break;
    at = child;
  }
  return at == Root(c) ? 0 : at;
}

std::optional<XRect> XSession::WindowAt(int x, int y) const {
  const std::uint32_t at = WindowIdAt(x, y);
  if (at == 0) return std::nullopt;
  return ClientGeometry(at);
}

std::string XSession::ClassOf(std::uint32_t window) const {
  xcb_connection_t* c = Conn(connection_);
  xcb_get_property_reply_t* r = xcb_get_property_reply(
      c, xcb_get_property(c, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 64), nullptr);
  std::string out;
  if (r != nullptr) {
    out.assign(static_cast<const char*>(xcb_get_property_value(r)),
               static_cast<size_t>(xcb_get_property_value_length(r)));
    // The property holds two strings, each ended by a zero byte, so "app" and "App" come out as
    // "app App " with a space at the end.
    std::replace(out.begin(), out.end(), '\0', ' ');
  }
  std::free(r);
  return out;
}

std::uint32_t XSession::TransientFor(std::uint32_t window) const {
  const std::vector<std::uint32_t> owner = WindowList(window, "WM_TRANSIENT_FOR");
  return owner.empty() ? 0 : owner.front();
}

std::vector<std::uint32_t> XSession::WindowsTitled(const std::string& title) const {
  xcb_connection_t* c = Conn(connection_);
  // _NET_WM_NAME where the client sets it (Qt), the ICCCM WM_NAME otherwise.
  const xcb_atom_t names[] = {Intern(c, "_NET_WM_NAME"), XCB_ATOM_WM_NAME};
  std::vector<std::uint32_t> found;
  for (std::uint32_t w : WindowList(Root(c), "_NET_CLIENT_LIST")) {
    for (xcb_atom_t name : names) {
      xcb_get_property_reply_t* r =
          xcb_get_property_reply(c, xcb_get_property(c, 0, w, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
      const bool set = r != nullptr && xcb_get_property_value_length(r) > 0;
      const bool match = set && std::string(static_cast<const char*>(xcb_get_property_value(r)),
                                            static_cast<size_t>(xcb_get_property_value_length(r))) == title;
      std::free(r);
      if (match) found.push_back(w);
      // The first name that is not empty decides, even when it does not match. WM_NAME is
      // therefore read only for windows without _NET_WM_NAME, and no window is found twice.
      if (set) break;
    }
  }
  return found;
}

std::vector<std::uint32_t> XSession::PixelsIn(const XRect& r) const {
  xcb_connection_t* c = Conn(connection_);
  std::vector<std::uint32_t> out;
  // Checked before the casts to 16 bits below, which would turn a negative size into a large one.
  // A rectangle that reaches beyond the screen makes the server refuse the request, and the result
  // is empty as well.
  if (r.width <= 0 || r.height <= 0) return out;
  xcb_get_image_reply_t* img = xcb_get_image_reply(
      c,
      xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, Root(c), static_cast<int16_t>(r.x), static_cast<int16_t>(r.y),
                    static_cast<uint16_t>(r.width), static_cast<uint16_t>(r.height), ~0u),
      nullptr);
  // A 24-bit screen of Xvfb keeps 32 bits per pixel, blue first.
  if (img != nullptr && xcb_get_image_data_length(img) >= r.width * r.height * 4) {
    const uint8_t* d = xcb_get_image_data(img);
    for (int i = 0; i < r.width * r.height; ++i, d += 4) {
      // The bytes 10 20 30 00 (hex) become 0x302010; the fourth byte is padding.
      out.push_back((static_cast<std::uint32_t>(d[2]) << 16) | (static_cast<std::uint32_t>(d[1]) << 8) | d[0]);
    }
  }
  std::free(img);
  return out;
}

std::optional<std::uint32_t> XSession::PixelAt(int x, int y) const {
  const std::vector<std::uint32_t> one = PixelsIn(XRect{x, y, 1, 1});
  if (one.empty()) return std::nullopt;
  return one.front();
}

std::string ScreenshotDir() {
#ifdef QUENTOR_BUILD_DIR
  const std::string dir = std::string(QUENTOR_BUILD_DIR) + "/gui-screenshots";
#else
  const std::string dir = "gui-screenshots";
#endif
  std::error_code ec;
  // An error is not reported here; it shows when a screenshot cannot be saved.
  std::filesystem::create_directories(dir, ec);
  return dir;
}

}  // namespace guitest
