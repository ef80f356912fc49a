/*
 * Keeps one notification record and an array of icon handles. Setup fills both and sets created_,
 * which the operations on the icon test first. Setting the message, the tip or a picture slot
 * changes only this stored state; the shell sees it when Notify or RemoveIcon sends the record.
 * Release undoes Setup, after which the object can be set up again.
 */
#include "ui/tray_icon.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <new>

TrayIcon::~TrayIcon() { Release(); }

int TrayIcon::Setup(win::HINSTANCE module, win::HWND window, win::UINT id, int capacity) {
  if (created_) return 1;
  if (capacity < 0) return 0;
  // The trailing () nulls the slots, so that one never loaded is skipped when icons are destroyed.
  icons_.reset(new (std::nothrow) win::HICON[static_cast<std::size_t>(capacity)]());
  if (!icons_) return 0;
  capacity_ = capacity;
  loaded_ = 0;
  module_ = module;
  window_ = window;
  id_ = id != 0 ? id : MakeId();
  data_ = win::NOTIFYICONDATA{};
  data_.cbSize = sizeof(win::NOTIFYICONDATA);
  data_.hWnd = window_;
  data_.uID = id_;
  data_.uFlags = win::NIF_ICON;
  created_ = 1;
  return 1;
}

win::UINT TrayIcon::MakeIdFrom(long long seconds, int milliseconds) {
  // Milliseconds up to 999 stay clear of the seconds in the upper half: 65537 s and 250 ms give (1
  // << 16) + 250 = 65786.
  return ((static_cast<win::UINT>(seconds) & 0xFFFFu) << 16) + static_cast<win::UINT>(milliseconds);
}

namespace {
constexpr long long kIdSpacingMs = 50;
std::atomic<long long> g_lastIdMs{0};
}  // namespace

long long TrayIcon::IdTimeMs(long long nowMs, long long lastMs) {
  return (nowMs > lastMs ? nowMs : lastMs) + kIdSpacingMs;
}

win::UINT TrayIcon::MakeId() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const long long nowMs = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
  // A failed exchange puts the stored value into last, so the retry counts on from the id another
  // thread has just taken.
  long long last = g_lastIdMs.load();
  long long ms = IdTimeMs(nowMs, last);
  while (!g_lastIdMs.compare_exchange_weak(last, ms)) ms = IdTimeMs(nowMs, last);
  return MakeIdFrom(ms / 1000, static_cast<int>(ms % 1000));
}

void TrayIcon::SetMessage(win::UINT message) {
  if (!created_) return;
  data_.uFlags |= win::NIF_MESSAGE;
  data_.uCallbackMessage = message;
}

void TrayIcon::SetTip(std::string_view text) {
  if (!created_) return;
  data_.uFlags |= win::NIF_TIP;
  // One byte stays free for the closing zero. With 62 ASCII bytes and a two-byte character, n
  // starts at 63, steps back to 62, and the character is dropped whole.
  std::size_t n = text.size() < sizeof data_.szTip - 1 ? text.size() : sizeof data_.szTip - 1;
  // The shell shows the tip as UTF-8: never end it inside a character, whose
  // continuation bytes are 10xxxxxx.
  if (n < text.size()) {
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  }
  std::memcpy(data_.szTip, text.data(), n);
  std::memset(data_.szTip + n, 0, sizeof data_.szTip - n);
}

void TrayIcon::AddIcon(int resource) {
  if (!created_ || loaded_ >= capacity_) return;
  LoadIconImage(resource, loaded_, 16, 16);
  ++loaded_;
}

win::HICON TrayIcon::LoadIconImage(int resource, int slot, int width, int height) {
  if (!created_ || slot < 0 || slot >= capacity_) return nullptr;
  if (icons_[slot]) win::DestroyIcon(icons_[slot]);
  icons_[slot] = win::LoadIconImage(module_, resource, width, height);
  return icons_[slot];
}

win::HICON TrayIcon::Picture(int slot) const {
  if (!created_ || slot < 0 || slot >= capacity_) return nullptr;
  return icons_[slot];
}

void TrayIcon::Notify(win::DWORD message, int slot) {
  if (!created_ || slot < 0 || slot >= capacity_) return;
  data_.hIcon = icons_[slot];
  win::Shell_NotifyIcon(message, data_);
}

void TrayIcon::ShowIcon(int slot) { Notify(win::NIM_ADD, slot); }

void TrayIcon::ChangeIcon(int slot) { Notify(win::NIM_MODIFY, slot); }

int TrayIcon::RemoveIcon() {
  if (!created_) return 0;
  data_.hIcon = nullptr;
  return win::Shell_NotifyIcon(win::NIM_DELETE, data_) ? 1 : 0;
}

void TrayIcon::Release() {
  if (!created_) return;
  // Must precede the clearing: the shell finds the icon by the window and id in the record.
  RemoveIcon();
  module_ = nullptr;
  window_ = nullptr;
  id_ = 0;
  data_ = win::NOTIFYICONDATA{};
  for (int i = 0; i < capacity_; ++i) {
    if (icons_[i]) win::DestroyIcon(icons_[i]);
  }
  icons_.reset();
  loaded_ = 0;
  capacity_ = 0;
  created_ = 0;
}
