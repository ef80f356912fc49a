// The Qt 6 Widgets backend: owns the QApplication and hands out the windows,
// message boxes, popup menus and notification-area icons.
#include <QApplication>
#include <QCursor>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>

#include <sys/stat.h>
#include <cerrno>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "platform/window/qt/backend_context.h"
#include "platform/window/qt/dialog_font.h"
#include "platform/window/qt/message_box.h"
#include "platform/window/qt/popup_menu.h"
#include "platform/window/qt/qt_window.h"
#include "platform/window/qt/state_report.h"
#include "platform/window/qt/tray_icons.h"
#include "platform/window/qt/x11_frame.h"
#include "platform/window/qt/qt_backend.h"
#include "platform/system/translate.h"

namespace win {
namespace {

constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int kIconMetric = 32;  // SM_CXICON, SM_CYICON

bool HasArgument(int argc, char** argv, const char* name) {
  for (int i = 1; i < argc; ++i) {
    if (argv[i] != nullptr && (std::strcmp(argv[i], name) == 0 || std::strncmp(argv[i], "-style=", 7) == 0)) {
      return true;
    }
  }
  return false;
}

// Qt wants a private runtime folder and, without XDG_RUNTIME_DIR (a session
// started without a login manager, Xvfb), warns and falls back to
// /tmp/runtime-USER. We make the same choice before Qt starts, checking that
// the folder is really ours; Qt still warns when it is not.
void ProvideRuntimeDir() {
  const char* set = std::getenv("XDG_RUNTIME_DIR");
  if (set != nullptr && *set != '\0') return;
  const std::string dir = "/tmp/runtime-" + std::to_string(getuid());
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return;
  struct stat st {};
  if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() ||
      (st.st_mode & 0777) != 0700) {
    return;
  }
  setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
}

class QtBackend final : public Backend {
 public:
  QtBackend(int& argc, char** argv) : windowThread_(std::this_thread::get_id()) {
    ProvideRuntimeDir();
    // Placement, frames and the X11 notification area need the X11
    // platform; on a Wayland desktop Qt would otherwise pick Wayland.
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const char* display = std::getenv("DISPLAY");
    if ((platform == nullptr || *platform == '\0') && display != nullptr && *display != '\0') {
      setenv("QT_QPA_PLATFORM", "xcb", 1);
    }
    // Everything here is in device pixels, as on the Windows this program
    // was drawn for: a higher DPI gives a larger dialog font and with it
    // larger dialog units, not a scaled picture. (Qt's scaling would put its
    // widget coordinates out of step with the X11 ones of the frames.)
    if (std::getenv("QT_ENABLE_HIGHDPI_SCALING") == nullptr && std::getenv("QT_SCALE_FACTOR") == nullptr) {
      setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
    }
    const bool styleChosen = HasArgument(argc, argv, "-style") || std::getenv("QT_STYLE_OVERRIDE") != nullptr;
    app_ = std::make_unique<QApplication>(argc, argv);
    // Our modal loops are QEventLoops of their own: Qt must not end them when
    // the last visible window (a message box, say) closes.
    QApplication::setQuitOnLastWindowClosed(false);
    if (!styleChosen) {
      // The classic three-dimensional look of the dialogs this program was
      // drawn for: sunken fields, etched group frames, check marks only on
      // checked menu items.
      if (QStyle* style = QStyleFactory::create(QStringLiteral("Windows"))) QApplication::setStyle(style);
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int dpi = screen != nullptr ? static_cast<int>(screen->logicalDotsPerInchY() + 0.5) : 96;
    // Boxes and menus: a font with the glyphs of the user's language, as the
    // buttons of a box show it.
    const QString language = QString::fromUtf8(Tr("OK")) + QString::fromUtf8(Tr("キャンセル"));
    QApplication::setFont(qt::ChooseDialogFont("ＭＳ ゴシック", 9, dpi, nullptr, language));

    if (qt::OnX11()) {
      if (const auto titled = qt::ProbeTitledFrame()) context_.frames.SetTitledPrediction(*titled);
      watch_ = std::make_unique<qt::FrameExtentsWatch>(
          [this](std::uint32_t window, std::uint32_t sequence) {
            if (qt::QtWindow* w = WindowOf(window)) {
              w->FrameExtentsChanged(sequence);
            } else {
              qt::BoxFrameChanged(context_, window);
            }
          },
          [this](std::uint32_t window) {
            if (qt::QtWindow* w = WindowOf(window)) w->WmStateChanged();
          });
    }
    trays_ = std::make_unique<qt::TrayIcons>(context_);
    context_.trays = trays_.get();
    const char* report = std::getenv("QUENTOR_QT_STATE");
    if (report != nullptr && *report != '\0') {
      report_ = std::make_unique<qt::StateReport>(context_, QString::fromLocal8Bit(report));
    }
  }

  ~QtBackend() override {
    report_.reset();
    context_.trays = nullptr;
    trays_.reset();
    watch_.reset();
    app_.reset();
  }

  const char* Name() const override { return "qt"; }

  std::unique_ptr<Window> CreateDialogWindow(DialogBase& owner, const DialogTemplate& tmpl, HWND parent) override {
    if (!IsWindowThread()) return nullptr;
    // A dialog without a parent belongs to the main window, as MFC's
    // DoModal makes it: it stays above that window, is placed relative to
    // its client area and keeps it disabled while it runs.
    auto* ownerWindow = dynamic_cast<qt::QtWindow*>(parent != nullptr ? parent : AfxGetMainWnd());
    if (parent == nullptr) ownerWindow = LastModalOf(ownerWindow);
    return std::make_unique<qt::QtWindow>(context_, owner, tmpl, ownerWindow);
  }

  int ShowMessageBox(HWND owner, const std::string& text, const std::string& title, UINT type) override {
    if (!IsWindowThread()) return 0;
    return qt::RunMessageBox(context_, dynamic_cast<qt::QtWindow*>(owner), text, title, type);
  }

  UINT TrackPopup(const PopupMenu& menu, UINT, Point at, HWND) override {
    if (!IsWindowThread()) return 0;
    return qt::RunPopupMenu(context_, menu, at);
  }

  bool NotifyIcon(DWORD message, const NOTIFYICONDATA& data) override {
    return trays_->Notify(message, data, IsWindowThread());
  }

  Point GetCursorPos() const override {
    const QPoint p = QCursor::pos();
    return Point{p.x(), p.y()};
  }

  int GetSystemMetrics(int index) const override {
    const QScreen* screen = QGuiApplication::primaryScreen();
    switch (index) {
      case SM_CXSCREEN:
        return screen != nullptr ? screen->geometry().width() : 0;
      case SM_CYSCREEN:
        return screen != nullptr ? screen->geometry().height() : 0;
      case SM_CXICON:
      case SM_CYICON:
        return kIconMetric;
      case SM_CYCAPTION:
        return context_.frames.CaptionHeight();
      default:
        return 0;
    }
  }

  bool IsWindowThread() const override { return std::this_thread::get_id() == windowThread_; }

 private:
  qt::QtWindow* WindowOf(std::uint32_t xid) const {
    for (qt::QtWindow* w : context_.windows) {
      if (w->Widget() != nullptr && w->Widget()->internalWinId() == xid) return w;
    }
    return nullptr;
  }

  // MFC's default owner (CWnd::GetSafeOwner) is the main window's last
  // active popup: while a modal dialog of the main window runs, a second one
  // belongs to the first and so opens above it, not behind it.
  qt::QtWindow* LastModalOf(qt::QtWindow* owner) const {
    for (bool deeper = owner != nullptr; deeper;) {
      deeper = false;
      for (auto it = context_.windows.rbegin(); it != context_.windows.rend(); ++it) {
        if ((*it)->OwnerWindow() == owner && (*it)->RunningModal() && (*it)->IsVisible()) {
          owner = *it;
          deeper = true;
          break;
        }
      }
    }
    return owner;
  }

  std::thread::id windowThread_;
  std::unique_ptr<QApplication> app_;
  qt::BackendContext context_;
  std::unique_ptr<qt::FrameExtentsWatch> watch_;
  std::unique_ptr<qt::TrayIcons> trays_;
  std::unique_ptr<qt::StateReport> report_;
};

}  // namespace

std::unique_ptr<Backend> CreateQtBackend(int& argc, char** argv) {
  return std::make_unique<QtBackend>(argc, argv);
}

}  // namespace win
