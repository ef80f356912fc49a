// Internal to platform/window/qt/: not for code outside this subsystem.
// One top-level window of the Qt backend: a dialog built from its template,
// the frame the window manager draws around it, and the Window operations of
// platform/window/window_system.h over both.
//
// Geometry model: X11 positions the client area; the window rectangle that
// the program sees (GetWindowRect, MoveWindow) is the client area grown by
// the frame of the window's current decoration as FrameMetrics knows it. The
// window is positioned with static gravity, so the client lands exactly where
// that arithmetic puts it, whatever the window manager does with its frame.
#pragma once

#include <QEventLoop>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/window/qt/backend_context.h"
#include "platform/window/qt/dialog_font.h"
#include "platform/window/qt/frame_metrics.h"
#include "platform/window/window_system.h"

namespace win::qt {

class DialogWidget;

// The width a control's text needs in the control's font, in pixels; 0 for a
// control whose text is set at run time (the value fields) or that has none.
// kind as in ControlInfo.
int TextNeed(const QWidget* control, const std::string& kind);

class QtWindow final : public Window {
 public:
  QtWindow(BackendContext& context, DialogBase& owner, const DialogTemplate& tmpl, QtWindow* parent);
  ~QtWindow() override;

  void SetItemText(int controlId, const std::string& text) override;
  std::string GetItemText(int controlId) const override;
  void SetTitle(const std::string& text) override;
  std::string GetTitle() const override;
  void Show(int swCommand) override;
  bool IsVisible() const override;
  bool IsIconic() const override;
  Rect GetWindowRect() const override;
  Rect GetNormalRect() const override;
  void Move(const Rect& r, bool repaint) override;
  DWORD GetStyle() const override;
  void SetStyle(DWORD style) override;
  void SetTopMost(bool topMost) override;
  bool IsTopMost() const override;
  void AppendSystemMenuItem(UINT id, const std::string& text) override;
  bool HasSystemMenu() const override;
  void SetIcon(HICON bigIcon) override;
  bool SetForeground() override;
  void SetFocus() override;
  void Invalidate() override;
  bool Post(UINT msg, WPARAM wParam, LPARAM lParam) override;
  int RunModal() override;
  void EndModal(int result) override;

  // --- for the widget, the backend and the state report -------------------
  DialogBase& Owner() const { return owner_; }
  // The window that owns this one (transient for it), or nullptr.
  QtWindow* OwnerWindow() const { return parent_; }
  bool RunningModal() const { return loop_ != nullptr; }
  QWidget* Widget() const;
  int TemplateId() const { return templateId_; }
  Decoration CurrentDecoration() const { return decoration_; }
  const DialogBaseUnits& BaseUnits() const { return units_; }
  const QString& FontFamily() const { return fontFamily_; }
  // Delivers a message to the dialog object on the window thread.
  LRESULT Deliver(UINT msg, WPARAM wParam, LPARAM lParam);
  // A window-menu stand-in: the system commands of this window and the items
  // appended to its system menu, at a screen point.
  void OpenSystemMenu(QPoint at);
  // Input to the window is off while a modal dialog or box that it owns is
  // open (EnableWindow). Counted, for nested boxes.
  void DisableInput();
  void EnableInput();
  bool InputDisabled() const { return disabled_ > 0; }
  // Raises the window and asks for the keyboard (not while minimised).
  void Activate();
  // A modal window or box of this one has ended: its input comes back, and
  // the keyboard too when the one that ended had it (Windows activates the
  // owner of a closed owned window).
  void ReturnFromModal(bool hadFocus);
  // The window manager has set new frame extents on this window.
  void FrameExtentsChanged(std::uint32_t sequence);
  // The window manager has changed WM_STATE of this window.
  void WmStateChanged();
  // True (once) when the window manager restored a window that was to open
  // minimised; it is minimised again, and the restore is not reported.
  bool TakeUnaskedRestore();
  // Called by the widget when it is about to be mapped.
  void AboutToMap();
  struct ControlInfo {
    int id;
    std::string kind;
    QWidget* widget;
  };
  const std::vector<ControlInfo>& Controls() const { return controls_; }
  static std::string TextOfControl(const QWidget* control);

 private:
  // Minimises the window once Qt has finished with the event at hand.
  void MinimiseAgain();
  struct PostTarget {
    std::mutex mutex;
    QObject* target = nullptr;
  };
  struct SystemMenuEntry {
    UINT id;
    std::string text;
  };

  void BuildControls(const DialogTemplate& tmpl);
  void ApplyDecoration();
  void PlaceClient(const Rect& windowRect);
  FrameMargins Margins() const;
  QWidget* FindControl(int id) const;

  BackendContext& context_;
  DialogBase& owner_;
  int templateId_;
  QtWindow* parent_;
  QPointer<DialogWidget> widget_;
  std::shared_ptr<PostTarget> post_;
  QFont font_;
  QString fontFamily_;
  DialogBaseUnits units_;
  QSize templateClient_;  // the template's client area in pixels, with the room its texts needed
  int extraWidth_ = 0;    // that room: pixels put in for texts wider than their controls
  std::vector<ControlInfo> controls_;
  std::map<int, QWidget*> byId_;
  std::string title_;
  DWORD style_ = 0;
  Decoration decoration_ = Decoration::Titled;
  std::uint32_t decorationSequence_ = 0;
  bool topMost_ = false;
  std::vector<SystemMenuEntry> systemMenu_;
  int disabled_ = 0;
  // Minimised when it was last hidden: SW_SHOW brings it back so.
  bool hiddenIconic_ = false;
  // Minimised while withdrawn: the window manager must map it iconic. Not
  // every one honours the initial state of a window that was never shown
  // (icewm maps the first one normal), so it is minimised again then.
  bool iconicAtMap_ = false;
  bool unaskedRestore_ = false;
  // The placement asked for before the first map; made good once the window
  // manager reports the frame it really drew, if the prediction was off.
  bool checkFirstFrame_ = false;
  Rect placement_;
  // Modal loop.
  QEventLoop* loop_ = nullptr;
  bool endRequested_ = false;
  int result_ = 0;
};

}  // namespace win::qt
