// The monitor's settings: the in-memory record, named by the profile keys,
// and the operations that move it between the profile (section QUENTOR) and
// the running monitor. The key table itself is in settings_keys.h.
//
// Threads: the measurement thread (MonitorTimer, MonitorWait), the animation
// thread (AnimeTimer, AnimeWait, WarnCPUTemp) and the server thread (TaskBar,
// Style, Iconic, TopMost, NoSave, WarnDialog, HighMonitor, AnimeDebug) read
// the record while the window thread rewrites it. Every numeric field is
// therefore a lock-free std::atomic, read and written whole. The texts
// LogFile, TempMaxChar and TempMinChar are plain arrays, and the network
// access texts plain strings: only the window thread reads or writes them.
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <string_view>

#include "platform/profile/profile.h"
#include "platform/win_types.h"

class LOGFILE;

// Fields in the order of the status window's settings record; types as the
// key table gives them ("byte" fields keep the low 8 bits of the value read).
struct Settings {
  std::atomic<int> NetworkIcon{0};
  std::atomic<unsigned> MonitorTimer{0};   // seconds, 1 to 4294967 after LoadSettings
  std::atomic<int> MonitorWait{0};         // milliseconds
  std::atomic<unsigned> AnimeTimer{0};     // milliseconds
  std::atomic<int> AnimeWait{0};           // milliseconds
  std::atomic<unsigned char> RetryLM75{0};  // 0 to 127 after LoadSettings
  std::atomic<unsigned char> RetryLM78{0};  // 0 to 127 after LoadSettings
  std::atomic<int> PortLM78{0};
  std::atomic<int> AddrLM75{0};
  std::atomic<unsigned char> Port0LM75{0};  // 0xFF: LM75 #0 switched off
  std::atomic<unsigned char> Port1LM75{0};  // 0xFF: LM75 #1 switched off
  std::atomic<int> CPUTemp{0};
  std::atomic<int> PWRTemp{0};
  std::atomic<int> SYSTemp{0};
  std::atomic<int> P5V{0};
  std::atomic<int> M5V{0};
  std::atomic<int> P12V{0};
  std::atomic<int> M12V{0};
  std::atomic<unsigned char> DivisorFan1{0};  // passed on as signed char
  std::atomic<unsigned char> DivisorFan2{0};
  std::atomic<unsigned char> DivisorFan3{0};
  std::atomic<unsigned char> WarnCPUTemp{0};
  std::atomic<unsigned char> WarnPWRTemp{0};
  std::atomic<unsigned char> WarnSYSTemp{0};
  std::atomic<unsigned char> WarnFan1{0};
  std::atomic<unsigned char> WarnFan2{0};
  std::atomic<unsigned char> WarnFan3{0};
  std::atomic<int> Left{0};
  std::atomic<int> Top{0};
  std::atomic<int> Right{0};
  std::atomic<int> Bottom{0};
  std::atomic<int> TaskBar{0};
  std::atomic<int> Style{0};
  std::atomic<int> Iconic{0};
  std::atomic<int> TopMost{0};
  std::atomic<int> NoSave{0};
  std::atomic<int> HighMonitor{0};
  std::atomic<int> WarnDialog{0};
  std::atomic<int> Network{0};
  char LogFile[256] = "";     // at most 255 characters and a terminator
  char TempMaxChar[5] = "";   // one (UTF-8) character and a terminator
  char TempMinChar[5] = "";
  // Kept beside the record by the status window; loaded with it.
  std::atomic<int> AnimeDebug{0};
  std::atomic<int> MonitorDebug{0};
  // Alerts beyond the box, loaded with the record (window thread only for the
  // command text): nonzero WarnNotify sends desktop notifications, a non-empty
  // WarnCommand is run on every change of the conditions; WarnDelay (cycles)
  // and WarnHysteresis (degrees Celsius) shape the temperature conditions.
  std::atomic<int> WarnNotify{0};
  std::string WarnCommand;
  std::atomic<int> WarnDelay{0};
  std::atomic<int> WarnHysteresis{0};
  // Who may talk to the status server (net/access_policy.h), read with
  // Network at start-up; parsed, and refused when malformed, by StartNetwork.
  std::string NetworkBind;
  std::string NetworkAllow;
  std::string NetworkControl;
  std::string NetworkRate;
};

inline constexpr char kSettingsSection[] = "QUENTOR";
// The program's version as the profile key Version records it.
inline constexpr char kProfileVersion[] = "1.50";

// Reads the keys from MonitorTimer to MonitorDebug in the table's order,
// applies the fixes and writes back the fixed values that the table names,
// and configures the history log: LogFile beginning with '*' (or refused, see
// docs/settings.md) Disable(); otherwise SetName(LogFile), Enable(),
// SetDateTime(LogDateTime). The sensor modules are not touched.
void LoadSettings(Settings& s, win::PrivateProfile& profile, LOGFILE& log);

// One line for standard error when the profile exists but cannot be used (not
// a regular file, larger than 1 MiB, unreadable): "PATH: REASON; ...", saying
// that the defaults apply and nothing is written to it; or, when it cannot be
// written where it lies (a missing or read-only folder, a full disk: see
// monitor/profile_folder.h), "PATH cannot be written: WHY; ..." saying that
// the settings of the run are not kept. Empty otherwise.
std::string UnusableProfileNotice(const win::PrivateProfile& profile);

// LogDateTime as the profile gives it (default 3, low 8 bits): the stamp that
// LoadSettings hands the history log when the log is on.
unsigned char ReadLogDateTime(const win::PrivateProfile& profile);

// Writes NoSave; sets Iconic from iconic; then, unless NoSave is nonzero and
// force is false, takes Left/Top/Right/Bottom from normal (the window's
// restored rectangle) and writes WarnDialog, TaskBar, Top, Left, Right,
// Bottom, Style, Iconic, TopMost, HighMonitor in decimal. Without normal (no
// window on a screen) the four edges are left as the profile has them.
// False when a write failed (the others are still tried).
bool SaveSettings(Settings& s, win::PrivateProfile& profile, bool force, bool iconic,
                  const std::optional<win::Rect>& normal);

// The window placement keys, for OnInitDialog: Top, Left, Right, Bottom (each
// defaulting to that edge of current, the template's rectangle), TaskBar (1),
// Style (1), Iconic (0), read in this order.
void LoadWindowPlacement(Settings& s, const win::PrivateProfile& profile, const win::Rect& current);

// Network (0), NetworkIcon (1), NetworkBind (""), NetworkAllow ("*"),
// NetworkControl ("*") and NetworkRate ("0"), read once at start-up; nothing
// written.
void LoadNetworkSettings(Settings& s, const win::PrivateProfile& profile);

// True when the profile's Version (default "0.00") is exactly kProfileVersion.
bool IsProfileVersionCurrent(const win::PrivateProfile& profile);

// The reset of an outdated profile at start-up: writes Version = 1.50,
// removes Top, Left, Right, Bottom, writes TaskBar 1, Style 1, Iconic 0, in
// this order. False when a write failed (the others are still tried).
bool ResetWindowProfile(win::PrivateProfile& profile);

// Identity keys (OSType, LibLM75, LibLM78): reads the key (default "*") and
// writes text when it differs. False only when a needed write failed.
bool UpdateProfileText(win::PrivateProfile& profile, std::string_view key, std::string_view text);

// The waits of the worker threads in milliseconds for win::Sleep. The
// interval is MonitorTimer x 1000 computed without overflow (at most
// 4294967000); a negative MonitorWait or AnimeWait waits 0.
win::DWORD MonitorIntervalMs(const Settings& s);
win::DWORD MonitorWaitMs(const Settings& s);
win::DWORD AnimeIntervalMs(const Settings& s);
win::DWORD AnimeWaitMs(const Settings& s);
