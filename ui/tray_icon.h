// TrayIcon: one notification-area icon with a set of pictures to switch
// between, over Shell_NotifyIcon. The status window holds two: the animated
// main icon and the network server's icon.
//
// Apart from Setup, every operation does nothing (and returns 0 where it
// returns a value) while the object is not set up. An object is used by one
// thread at a time: the main icon by the animation thread while it runs, by
// the window thread before and after.
#pragma once

#include <memory>
#include <string_view>

#include "platform/window/resources.h"
#include "platform/window/window_system.h"

class TrayIcon {
 public:
  TrayIcon() = default;  // all zero, not set up
  ~TrayIcon();           // Release
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

  // 1 at once when already set up. Allocates capacity picture slots (0 and
  // the object stays not set up when that fails, a negative capacity
  // included), keeps module, window and id (0 is replaced by MakeId()),
  // prepares the notification record with NIF_ICON only, and returns 1.
  int Setup(win::HINSTANCE module, win::HWND window, win::UINT id, int capacity);

  // An icon id from the clock: the time 50 ms from now, or 50 ms after the
  // time of the last id made, whichever is later (so that two ids made one
  // after the other differ), as ((seconds since 1970 & 0xFFFF) << 16) + the
  // milliseconds. The same ids as waiting 50 ms and then reading the clock,
  // without the wait.
  static win::UINT MakeId();
  static win::UINT MakeIdFrom(long long seconds, int milliseconds);
  // The time, in milliseconds since 1970, of the id made at nowMs when the
  // last one was made for lastMs (0: none yet).
  static long long IdTimeMs(long long nowMs, long long lastMs);

  // Adds NIF_MESSAGE: mouse events reach the window as this message.
  void SetMessage(win::UINT message);
  // Adds NIF_TIP and copies text into the 64-byte tip, cut to 63 bytes at the
  // last whole UTF-8 character that fits.
  void SetTip(std::string_view text);

  // Loads the icon resource into the next free slot (LoadIconImage at 16 x 16);
  // the slot is counted as filled also when the load failed.
  void AddIcon(int resource);
  // Loads an icon resource of the module into slot (slot < capacity); returns
  // the icon, nullptr when it could not be loaded.
  win::HICON LoadIconImage(int resource, int slot, int width, int height);

  // Puts the slot's picture into the record and adds the icon to the
  // notification area (NIM_ADD), or changes it (NIM_MODIFY). The tip and the
  // callback message go with it. Results of the shell are ignored.
  void ShowIcon(int slot);
  void ChangeIcon(int slot);
  // Clears the picture in the record and removes the icon (NIM_DELETE);
  // returns 1 when the shell removed it.
  int RemoveIcon();

  // RemoveIcon, then clears everything and destroys the loaded pictures.
  void Release();

  // State for the status window and tests.
  int Created() const { return created_; }
  win::UINT Id() const { return id_; }
  int Capacity() const { return capacity_; }
  int Loaded() const { return loaded_; }
  win::HICON Picture(int slot) const;
  const win::NOTIFYICONDATA& Record() const { return data_; }

 private:
  void Notify(win::DWORD message, int slot);

  win::HINSTANCE module_ = nullptr;
  win::HWND window_ = nullptr;
  win::UINT id_ = 0;
  win::NOTIFYICONDATA data_{};
  std::unique_ptr<win::HICON[]> icons_;
  int loaded_ = 0;
  int capacity_ = 0;
  int created_ = 0;
};
