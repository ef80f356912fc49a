/*
 * Talks to the X server through xcb to decorate, place, raise, activate and watch windows. The
 * functions that take a QWindow send on Qt's own connection, so their requests keep their order
 * with Qt's, and they return early when that connection or the window is missing. Properties are
 * written for the window manager to read, while client messages to the root window ask it to act.
 * The start-up probe uses a private connection instead. The sequence number from SetDecoration can
 * be compared with the one FrameExtentsWatch passes on, to tell extents set before the change from
 * later ones.
 */
#include "platform/window/qt/x11_frame.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace win::qt {
namespace {

// _MOTIF_WM_HINTS, as Motif's MwmUtil.h lays it out.
constexpr std::uint32_t kMwmHintsFunctions = 1u << 0;
constexpr std::uint32_t kMwmHintsDecorations = 1u << 1;
// Bit 0 of the functions and decorations words would turn the list into "all except these", so it
// is not among the values here.
constexpr std::uint32_t kMwmFuncMove = 1u << 2;
constexpr std::uint32_t kMwmFuncMinimize = 1u << 3;
constexpr std::uint32_t kMwmFuncClose = 1u << 5;
constexpr std::uint32_t kMwmDecorBorder = 1u << 1;
constexpr std::uint32_t kMwmDecorTitle = 1u << 3;
constexpr std::uint32_t kMwmDecorMenu = 1u << 4;
constexpr std::uint32_t kMwmDecorMinimize = 1u << 5;

// Sent as raw memory with format 32 and count 5, so it must stay five 32-bit words in this order,
// 20 bytes without padding.
struct MotifHints {
  std::uint32_t flags;
  std::uint32_t functions;
  std::uint32_t decorations;
  std::int32_t inputMode;
  std::uint32_t status;
};

// Starts from move and close and adds to them; resizing and maximising are not granted for any
// kind. Titled with both flags gives flags 3, functions 4 + 32 + 8 = 44 and decorations 2 + 8 + 16
// + 32 = 58. The menu and minimise decorations belong to the caption, so Bordered and None leave
// them out, though minimizeBox still grants the minimise function.
MotifHints HintsFor(Decoration kind, bool systemMenu, bool minimizeBox) {
  MotifHints hints{kMwmHintsFunctions | kMwmHintsDecorations, kMwmFuncMove | kMwmFuncClose, 0, 0, 0};
  if (minimizeBox) hints.functions |= kMwmFuncMinimize;
  switch (kind) {
    case Decoration::Titled:
      hints.decorations = kMwmDecorBorder | kMwmDecorTitle;
      if (systemMenu) hints.decorations |= kMwmDecorMenu;
      if (minimizeBox) hints.decorations |= kMwmDecorMinimize;
      break;
    case Decoration::Bordered:
      hints.decorations = kMwmDecorBorder;
      break;
    case Decoration::None:
      break;
  }
  return hints;
}

// Null without an application object or when Qt runs on another platform plugin. The connection
// belongs to Qt and must not be closed here.
xcb_connection_t* QtConnection() {
  auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 != nullptr ? x11->connection() : nullptr;
}

// Waits for a round trip to the server, so atoms needed repeatedly are best kept in a static or a
// member. The 0 argument makes the server create a name it does not know yet; XCB_ATOM_NONE
// therefore means that the request failed.
xcb_atom_t Intern(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* reply =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
  if (reply == nullptr) return XCB_ATOM_NONE;
  const xcb_atom_t atom = reply->atom;
  std::free(reply);
  return atom;
}

// Accepts exactly four 32-bit cardinals (16 bytes); an absent or differently shaped property gives
// nothing, which the probe takes as not answered yet. The values are reordered to left, top,
// right, bottom: a property of 1, 2, 20, 3 becomes {1, 20, 2, 3}.
std::optional<FrameMargins> ReadExtents(xcb_connection_t* c, xcb_window_t window, xcb_atom_t extents) {
  xcb_get_property_reply_t* reply =
      xcb_get_property_reply(c, xcb_get_property(c, 0, window, extents, XCB_ATOM_CARDINAL, 0, 4), nullptr);
  if (reply == nullptr) return std::nullopt;
  std::optional<FrameMargins> result;
  if (reply->format == 32 && reply->type == XCB_ATOM_CARDINAL && xcb_get_property_value_length(reply) == 16) {
    const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    // _NET_FRAME_EXTENTS is left, right, top, bottom.
    result = FrameMargins{static_cast<int>(v[0]), static_cast<int>(v[2]), static_cast<int>(v[1]),
                          static_cast<int>(v[3])};
  }
  std::free(reply);
  return result;
}

// Searches the root window's list of supported hints, up to 4096 entries. A missing property comes
// back with format 0 and so counts as unsupported.
bool WindowManagerSupports(xcb_connection_t* c, xcb_window_t root, xcb_atom_t wanted) {
  const xcb_atom_t supported = Intern(c, "_NET_SUPPORTED");
  xcb_get_property_reply_t* reply =
      xcb_get_property_reply(c, xcb_get_property(c, 0, root, supported, XCB_ATOM_ATOM, 0, 4096), nullptr);
  if (reply == nullptr) return false;
  bool found = false;
  if (reply->format == 32) {
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
    const int n = xcb_get_property_value_length(reply) / 4;
    for (int i = 0; i < n && !found; ++i) found = atoms[i] == wanted;
  }
  std::free(reply);
  return found;
}

}  // namespace

bool OnX11() { return QtConnection() != nullptr; }

std::optional<FrameMargins> ProbeTitledFrame() {
  int screenNumber = 0;
  xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
  // xcb_connect returns an object even when it fails, so the error has to be asked for and the
  // failed connection still has to be released.
  if (xcb_connection_has_error(c) != 0) {
    xcb_disconnect(c);
    return std::nullopt;
  }
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
  // The display name selects the screen; its root window is the one whose window manager gets
  // asked.
  for (int i = 0; i < screenNumber && it.rem > 0; ++i) xcb_screen_next(&it);
  std::optional<FrameMargins> result;
  const xcb_atom_t request = Intern(c, "_NET_REQUEST_FRAME_EXTENTS");
  const xcb_atom_t extents = Intern(c, "_NET_FRAME_EXTENTS");
  const xcb_atom_t motif = Intern(c, "_MOTIF_WM_HINTS");
  if (it.rem > 0 && request != XCB_ATOM_NONE && WindowManagerSupports(c, it.data->root, request)) {
    const xcb_window_t probe = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, it.data->root, 0, 0, 100, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, it.data->root_visual, 0, nullptr);
    const MotifHints hints = HintsFor(Decoration::Titled, true, true);
    // The hints go out before the request, so that the window manager can base its answer on a
    // caption with menu and minimise buttons.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, probe, motif, motif, 32, 5, &hints);
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = probe;
    event.type = request;
    xcb_send_event(c, 0, it.data->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(c);
    // The window manager answers by setting the property; it may be busy
    // starting up itself, so allow it a moment.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    // No events were selected on the probe, so the property is polled about every 5 ms. The
    // calling thread is held for about 500 ms at worst, after which the result stays empty.
    while (!result && std::chrono::steady_clock::now() < deadline) {
      result = ReadExtents(c, probe, extents);
      if (!result) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    xcb_destroy_window(c, probe);
    xcb_flush(c);
  }
  xcb_disconnect(c);
  return result;
}

// Replaces the whole property, so each call must pass the complete wanted decoration. A return of
// 0 means that nothing was sent.
std::uint32_t SetDecoration(QWindow* window, Decoration kind, bool systemMenu, bool minimizeBox) {
  xcb_connection_t* c = QtConnection();
  if (c == nullptr || window == nullptr) return 0;
  static const xcb_atom_t motif = Intern(c, "_MOTIF_WM_HINTS");
  const MotifHints hints = HintsFor(kind, systemMenu, minimizeBox);
  const xcb_void_cookie_t cookie =
      xcb_change_property(c, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window->winId()), motif,
                          motif, 32, 5, &hints);
  // Without the flush the request could wait in xcb's output buffer until something else is sent.
  xcb_flush(c);
  return cookie.sequence;
}

void RequestClientPosition(QWindow* window, int x, int y) {
  xcb_connection_t* c = QtConnection();
  if (c == nullptr || window == nullptr) return;
  // The values must follow the order of the mask bits, X before Y. Negative positions survive the
  // cast: -5 travels as 0xFFFFFFFB, which the server reads as a signed number again.
  const std::uint32_t values[] = {static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)};
  xcb_configure_window(c, static_cast<xcb_window_t>(window->winId()), XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y,
                       values);
  xcb_flush(c);
}

void SetAbove(QWindow* window, bool above, bool managed) {
  xcb_connection_t* c = QtConnection();
  if (c == nullptr || window == nullptr) return;
  static const xcb_atom_t state = Intern(c, "_NET_WM_STATE");
  static const xcb_atom_t aboveAtom = Intern(c, "_NET_WM_STATE_ABOVE");
  const auto id = static_cast<xcb_window_t>(window->winId());
  if (managed) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = id;
    event.type = state;
    event.data.data32[0] = above ? 1 : 0;  // _NET_WM_STATE_ADD / _REMOVE
    // Word 2 stays 0, which says that no second state changes along with this one.
    event.data.data32[1] = aboveAtom;
    event.data.data32[3] = 1;  // from a normal application
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_send_event(c, 0, screen->root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&event));
  } else {
    // The existing list is read first so that other states in it survive. Erasing before appending
    // keeps the atom from appearing twice: a list that already holds it ends up with it once, or
    // without it when above is false.
    std::vector<xcb_atom_t> atoms;
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, id, state, XCB_ATOM_ATOM, 0, 64), nullptr);
    if (reply != nullptr && reply->format == 32) {
      const auto* v = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
      atoms.assign(v, v + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    std::erase(atoms, aboveAtom);
    if (above) atoms.push_back(aboveAtom);
    // No states is no property: a window manager takes an empty
    // _NET_WM_STATE as the state to map in and would ignore the initial
    // iconic state of WM_HINTS (icewm does).
    if (atoms.empty()) {
      xcb_delete_property(c, id, state);
    } else {
      xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32,
                          static_cast<std::uint32_t>(atoms.size()), atoms.data());
    }
  }
  xcb_flush(c);
}

void SetInitialState(QWindow* window, bool iconic) {
  xcb_connection_t* c = QtConnection();
  if (c == nullptr || window == nullptr) return;
  // WM_HINTS as ICCCM 4.1.2.4 lays it out: flags, input, initial_state,
  // icon pixmap, icon window, icon x and y, icon mask, window group.
  constexpr std::uint32_t kStateHint = 1u << 1;
  constexpr std::uint32_t kNormalState = 1;
  constexpr std::uint32_t kIconicState = 3;
  // Zeroed, so that a missing or short property leaves the remaining fields at 0 with their flag
  // bits unset.
  std::uint32_t hints[9] = {};
  const auto id = static_cast<xcb_window_t>(window->winId());
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      c, xcb_get_property(c, 0, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 0, 9), nullptr);
  if (reply != nullptr && reply->format == 32) {
    const int n = std::min(9, xcb_get_property_value_length(reply) / 4);
    std::memcpy(hints, xcb_get_property_value(reply), static_cast<std::size_t>(n) * 4);
  }
  std::free(reply);
  // Just the state and its flag change; the other hints are written back as read. For example,
  // flags of 1 (input hint) become 3, and iconic puts 3 into word 2.
  hints[0] |= kStateHint;
  hints[2] = iconic ? kIconicState : kNormalState;
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9, hints);
  xcb_flush(c);
}

// True means that the request was sent, not that the window became active: the window manager may
// decline it.
bool RequestActivation(QWindow* window) {
  xcb_connection_t* c = QtConnection();
  if (c == nullptr || window == nullptr) return false;
  static const xcb_atom_t active = Intern(c, "_NET_ACTIVE_WINDOW");
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  // Looked up at each call, unlike the atom, because the window manager can be replaced while the
  // program runs.
  if (!WindowManagerSupports(c, screen->root, active)) return false;
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = static_cast<xcb_window_t>(window->winId());
  event.type = active;
  event.data.data32[0] = 1;  // from a normal application
  event.data.data32[1] = XCB_CURRENT_TIME;
  xcb_send_event(c, 0, screen->root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                 reinterpret_cast<const char*>(&event));
  xcb_flush(c);
  return true;
}

std::optional<FrameMargins> ReadFrameExtents(QWindow* window) {
  xcb_connection_t* c = QtConnection();
  if (c == nullptr || window == nullptr) return std::nullopt;
  static const xcb_atom_t extents = Intern(c, "_NET_FRAME_EXTENTS");
  return ReadExtents(c, static_cast<xcb_window_t>(window->winId()), extents);
}

int ReadWmState(QWindow* window) {
  xcb_connection_t* c = QtConnection();
  if (c == nullptr || window == nullptr) return 0;
  static const xcb_atom_t wmState = Intern(c, "WM_STATE");
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      c, xcb_get_property(c, 0, static_cast<xcb_window_t>(window->winId()), wmState, wmState, 0, 2), nullptr);
  int state = 0;
  // The first word is the state; a second one, the icon window, is not used. An absent property
  // has length 0 and leaves the result at 0.
  if (reply != nullptr && reply->format == 32 && xcb_get_property_value_length(reply) >= 4) {
    state = static_cast<int>(*static_cast<const std::uint32_t*>(xcb_get_property_value(reply)));
  }
  std::free(reply);
  return state;
}

FrameExtentsWatch::FrameExtentsWatch(Callback callback, StateCallback stateCallback)
    : callback_(std::move(callback)), stateCallback_(std::move(stateCallback)) {
  // Without X11 no filter is installed and extentsAtom_ stays 0, which the destructor takes as
  // nothing to remove.
  if (xcb_connection_t* c = QtConnection()) {
    extentsAtom_ = Intern(c, "_NET_FRAME_EXTENTS");
    wmStateAtom_ = Intern(c, "WM_STATE");
    qGuiApp->installNativeEventFilter(this);
  }
}

FrameExtentsWatch::~FrameExtentsWatch() {
  if (extentsAtom_ != 0 && qGuiApp != nullptr) qGuiApp->removeNativeEventFilter(this);
}

bool FrameExtentsWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  if (eventType != "xcb_generic_event_t") return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  // The mask strips the top bit, which marks events sent by another client: 0x9C and 0x1C both
  // count as a property change.
  if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
  const auto* notify = static_cast<const xcb_property_notify_event_t*>(message);
  // A deleted _NET_FRAME_EXTENTS is skipped, as there are no widths to read. callback_ is called
  // unchecked, so it must not be empty, whereas stateCallback_ may be.
  if (notify->atom == extentsAtom_ && notify->state == XCB_PROPERTY_NEW_VALUE) {
    // full_sequence is the last request the server had processed when it generated the event.
    callback_(notify->window, event->full_sequence);
  } else if (notify->atom == wmStateAtom_ && stateCallback_) {
    stateCallback_(notify->window);
  }
  return false;  // Qt sees the event as well
}

}  // namespace win::qt
