// StatusWindow: the monitor's one window, a modal dialog on template 102, and
// the owner of all run-time state for the whole run: the sensor modules, the
// settings, the display texts and statistics, the history log, both
// notification-area icons, the three worker threads and the shared flags.
//
// Its code is spread over files by concern:
//   ui/status_window.cpp          constructor, destructor, message map
//   ui/status_window_startup.cpp  OnCreate, OnDestroy, RequestExit
//   ui/status_window_measure.cpp  StartMeasurement, StopMeasurement, MeasureNow,
//                                 RunMeasurementCycle, CheckWarnings, ShowWarning
//                                 (over the components in monitor/)
//   ui/status_window_settings.cpp LoadSettings, SaveSettings, ReloadSettings
//   ui/status_window_control.cpp  TogglePause, SetMonitorPriority and the
//                                 HighMonitor changes, serialised between threads
//   ui/status_window_network.cpp  StartNetwork, StopNetwork, the server's host
//   ui/monitor_app.cpp            MonitorApp (ui/monitor_app.h)
//   ui/show_message.cpp           ShowMessage
//   ui/status_window_frame.cpp    OnInitDialog, ApplyStyle/TaskBar/TopMost, the
//                                 double clicks, OnSysCommand, OnPaint,
//                                 OnQueryDragIcon, OnSize, UpdateCaption,
//                                 CycleDisplayMode
//   ui/status_window_tray.cpp     StartAnimation, StopAnimation, AnimateStep
//   ui/status_window_menu.cpp     OnTrayNotify, OnCommand
//
// Threads (see the comments at the members):
//   window thread       every handler and operation unless noted
//   measurement thread  only sleeps and posts WM_MEASURE
//   animation thread    AnimateStep: reads the running flag, the warning state,
//                       the CPU text, the caption text and three settings
//   server thread       reads NetworkData and the status flags; calls
//                       TogglePause/SetPaused, SetMonitorPriority, SetHighMonitor
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "monitor/display_texts.h"
#include "monitor/logfile.h"
#include "monitor/measurement_cycle.h"
#include "monitor/message_kind.h"
#include "monitor/monitor_view.h"
#include "monitor/network_snapshot.h"
#include "monitor/settings.h"
#include "monitor/temperature_stats.h"
#include "monitor/warning_alerts.h"
#include "monitor/warning_filter.h"
#include "monitor/warning_throttle.h"
#include "platform/sync/thread.h"
#include "platform/window/window_system.h"
#include "sensors/lm75_sensor.h"
#include "sensors/lm78_sensor.h"
#include "ui/animated_tray_icon.h"
#include "ui/resources.h"
#include "ui/tray_icon.h"

class MonitorApp;
class NetworkServer;      // net/: the UDP status server
struct AccessPolicy;      // net/: who may talk to it
class StatusNetworkHost;  // ui/status_window_network.cpp: the server's view of the window
namespace win {
class NamedMutex;  // platform/: "_VANTRELL_"
}

// Private window messages.
constexpr win::UINT WM_TRAYNOTIFY = 0x8083;  // callback of both notification-area icons
constexpr win::UINT WM_MEASURE = 0x8085;     // measurement request, both parameters 0
// The server's first refused priority change: shown by the window thread, so
// that the server is not held by the box. Both parameters 0.
constexpr win::UINT WM_NETPRIORITYREFUSED = 0x8086;
// Start-up's word on the chips that do not answer: shown by the message loop
// once the window, the measurement and the server run. Both parameters 0.
constexpr win::UINT WM_CHIPSNOTICE = 0x8087;

class StatusWindow : public win::DialogBase, public MonitorView {
 public:
  // Template 102 of dialogs, no parent. Builds the members in declaration
  // order, loads icon 128, sets the caption text to "VANTRELL" and loads the
  // settings last.
  explicit StatusWindow(MonitorApp& app);
  ~StatusWindow() override;

  // Buttons along the bottom edge.
  static constexpr int kMeasureButton = IDC_MEASURE;          // 1013: MeasureNow
  static constexpr int kReloadButton = IDC_RELOAD;            // 1014: ReloadSettings
  static constexpr int kDisplayModeButton = IDC_DISPLAYMODE;  // 1015: CycleDisplayMode

  // --- Measurement (monitor/measurement_*) ---------------------------------
  void StartMeasurement();
  void StopMeasurement();
  // One full pass: TaskBar, the cycle, the caption when minimised, the warnings.
  // Handler of WM_MEASURE, button 1013 and the menu's "即時計測を行う".
  void MeasureNow();
  void RunMeasurementCycle();

  // --- Settings (monitor/settings*) ----------------------------------------
  void LoadSettings();
  // False when a write failed (the profile then stays as it was).
  bool SaveSettings(bool force);
  void ReloadSettings();  // button 1014 and the menu's "新しい設定を反映"

  // --- Warnings (monitor/warnings*) ----------------------------------------
  void CheckWarnings();
  void ShowWarning(unsigned char conditions);

  // --- Start-up and shutdown -----------------------------------------------
  // Posts WM_CLOSE to the application's main window; any thread. Also marks
  // the exit as requested, which ends a wait of the measurement cycle for the
  // SMBus lock (the module then counts as not read). False when the post
  // failed (no window yet, or no more).
  bool RequestExit();
  // Why start-up failed or the run had to end (no port access, the UDP port
  // taken, a thread not created), in plain words for the program's status
  // line; the first cause recorded counts. Any thread. (A second monitor is
  // told apart by FoundRunningMonitor.)
  void RecordFailure(const std::string& cause);
  std::string FailureCause() const;

  // --- Window behaviour (ui/status_window_frame.cpp) -----------------------
  void CycleDisplayMode();
  void UpdateCaption();
  void ApplyStyle(int value);
  void ApplyTaskBar(int value);
  void ApplyTopMost(int value);

  // --- Messages (ui/show_message.cpp) --------------------------------------
  // The one message routine: any thread. Returns IDOK, IDCANCEL, 0 when no box
  // could be shown, and 2 without a box for a warning while one is open.
  int ShowMessage(const std::string& text, MessageKind kind) override;

  // --- Tray icon and animation (ui/status_window_tray.cpp) -----------------
  void StartAnimation();
  void StopAnimation();
  void AnimateStep();  // animation thread only

  // --- Commands (ui/status_window_menu.cpp, ui/status_window_control.cpp) --
  win::LRESULT OnTrayNotify(win::WPARAM iconId, win::LPARAM mouseMessage);
  // Pause or resume the measurement thread: 1 when the switch took place, 0
  // when it failed (the error is shown). Window thread and server thread;
  // calls never overlap, and the message is shown after the lock is left.
  int TogglePause();
  // Brings the running flag to 1 (run) or 0 (pause) unless it already is
  // there, as one step: 1 when done or nothing was to do, 0 when the switch
  // failed. The server's Start and Stop commands.
  int SetPaused(bool paused);
  // 0: idle priority class, 1: high; other values change nothing. A refusal is
  // shown as an error. Window thread and server thread.
  void SetMonitorPriority(int value);
  // The menu's "高精度モニタ": flips HighMonitor (nonzero to 0, 0 to 1) and
  // applies it, as one step against the other callers.
  void SwitchHighMonitor();
  // The server's Low (false) and High (true): changes HighMonitor and applies
  // it only when it is not already off (0) or on (nonzero). A refusal by the
  // kernel is reported once per run (the first one, as the error box shown
  // by the window thread through WM_NETPRIORITYREFUSED), never as a box per
  // request: any host could otherwise hold the server with boxes.
  void SetHighMonitor(bool high);

  // --- Network (ui/status_window_network.cpp) -------------------------------
  // Starts the server unless NetworkBind/Allow/Control/Rate are malformed:
  // then the error names each key on standard error and in the box, and the
  // server stays closed (no icon either); the monitor runs on.
  void StartNetwork();
  void StopNetwork();

  // --- State for the other threads, the server and tests --------------------
  int Running() const { return running_.load(); }
  // The animation thread's id while it runs, else 0 (none where the window
  // system shows no notification icons).
  win::DWORD AnimationThreadId() const { return animeThreadId_; }
  int WarningState() const { return warningState_.load(); }
  int WarningBoxOpen() const { return warningBox_.load(); }
  int StartupFailed() const { return startupFailed_; }
  // True when start-up ended because another monitor runs (its "_VANTRELL_"
  // exists in this namespace of named objects).
  bool FoundRunningMonitor() const { return foundRunningMonitor_; }
  const DisplayTexts& Texts() const { return texts_; }
  std::string CaptionText() const { return caption_.Get(); }
  const TemperatureStatistics& Statistics() const { return stats_; }
  unsigned char DisplayMode() const { return displayMode_; }
  const std::string& HistoryLine() const { return historyLine_; }
  LMDATA NetworkData() const { return networkData_.Read(); }
  // The UDP port the status server listens on; 0 while it is not listening.
  unsigned short ServerPort() const;
  const Settings& CurrentSettings() const { return settings_; }
  Settings& MutableSettings() { return settings_; }
  Lm75Sensor& Lm75(int index) { return lm75_[index]; }
  Lm78Sensor& Lm78() { return lm78_; }
  const ChipPresence& Chips() const { return chips_; }
  win::Thread* MeasurementThread() const { return measureThread_.get(); }
  // How many times the measurement thread has asked for a measurement (one
  // per interval while it runs, whether a WM_MEASURE went out or one still
  // waited in the queue). Any thread.
  unsigned MeasurementRequests() const { return measureRequests_.load(); }
  MonitorApp& App() const { return app_; }

  // Called after every cycle has shown the thirteen values (the headless
  // program prints them as one line). Window thread.
  void SetValuesListener(std::function<void(const DisplayTexts&)> listener) {
    valuesListener_ = std::move(listener);
  }

  // Without a window: warnings are printed when they begin or change and at
  // most every ten minutes while they last (monitor/warning_throttle.h), and
  // onCleared runs once when one ends. Set before the window is created.
  void ThrottleWarnings(std::function<void()> onCleared);

  // MonitorView: writes one value field.
  void ShowValue(int controlId, const std::string& text) override;

 protected:
  // Message map.
  int OnCreate() override;
  bool OnInitDialog() override;
  void OnDestroy() override;
  bool OnCommand(win::WPARAM wParam, win::LPARAM lParam) override;
  bool OnCmdMsg(win::UINT id, win::UINT code) override;  // buttons 1013 to 1015
  void OnSysCommand(win::UINT command, win::LPARAM lParam) override;
  void OnSize(win::UINT type, int cx, int cy) override;
  void OnPaint() override;
  win::HICON OnQueryDragIcon() override;
  void OnLButtonDblClk(win::UINT flags, win::Point at) override;
  void OnRButtonDblClk(win::UINT flags, win::Point at) override;
  // WM_TRAYNOTIFY -> OnTrayNotify, WM_MEASURE -> MeasureNow (result 0).
  win::LRESULT OnMessage(win::UINT msg, win::WPARAM wParam, win::LPARAM lParam,
                         bool& handled) override;

 private:
  // Start-up steps of OnCreate (ui/status_window_startup.cpp); each returns
  // false when start-up must fail.
  bool CheckSingleInstance();
  void CheckProfileVersion();
  bool CheckOperatingSystem(bool& probeDevice);
  bool ProbePortAccess();
  void ConfigureSensors();
  // Which chips answer (ui/status_window_chips.cpp): sets chips_, says each
  // absent chip on standard error and returns the box's text for them
  // ("" when all answer).
  std::string CheckChipsAnswer();
  // The box of start-up's check (WM_CHIPSNOTICE), once.
  void ShowChipsNotice();
  void RecordIdentities();
  // The save of OnDestroy: a failure that start-up did not already announce
  // (the profile's folder gone or full since) is recorded as the run's
  // failure (its last line on standard error, status 1) and, in a window
  // session, shown in a box (ui/status_window_settings.cpp).
  void SaveAtExit();
  // Why saving failed, as a sentence for the box or as the clause of the
  // program's line.
  std::string SaveFailureText(bool sentence) const;
  // The server's access settings, or nothing (said on standard error and in
  // the box) when a key is malformed (ui/status_window_network.cpp).
  std::optional<AccessPolicy> LoadAccessPolicy();

  // ---- Members in the order of construction --------------------------------
  win::HICON appIcon_ = nullptr;  // icon 128
  Lm75Sensor lm75_[2];            // #0 CPU temperature, #1 PWR temperature
  Lm78Sensor lm78_;
  DisplayTexts texts_;            // read by the animation thread (CPU)
  LOGFILE log_;
  std::string historyLine_;
  SharedText caption_{"VANTRELL"};  // read by the animation thread
  MonitorApp& app_;                 // all profile reads and writes go through it
  std::unique_ptr<win::NamedMutex> instanceMutex_;  // "_VANTRELL_", held for the run
  std::unique_ptr<win::Thread> measureThread_;
  win::DWORD measureThreadId_ = 0;
  std::unique_ptr<win::Thread> animeThread_;
  win::DWORD animeThreadId_ = 0;
  // The server object (server_) owns its thread: networkThread_ stays empty,
  // networkThreadId_ holds the server thread's identifier while it runs.
  std::unique_ptr<win::Thread> networkThread_;
  win::DWORD networkThreadId_ = 0;
  AnimatedTrayIcon mainIcon_;
  int startupFailed_ = 0;
  std::atomic<int> running_{0};       // written under controlLock_
  std::atomic<int> warningBox_{0};    // 1 while a warning box is open
  std::atomic<int> warningState_{0};  // read by the animation and server threads
  std::atomic<bool> networkPriorityReported_{false};  // the once of SetHighMonitor
  // AnimeDebug and MonitorDebug belong here by the window's record; they are
  // kept in the settings record (settings_.AnimeDebug, settings_.MonitorDebug).
  TrayIcon networkIcon_;
  Settings settings_;
  unsigned char displayMode_ = 0;  // 0 current, 1 maxima, 2 minima
  TemperatureStatistics stats_;

  // ---- Beyond the original record -------------------------------------------
  NetworkSnapshot networkData_;  // NetworkData, all zero until the first refresh
  // Serialises TogglePause/SetPaused and the HighMonitor changes with their
  // SetMonitorPriority between the window and server threads. Never held
  // while a message box is open.
  std::mutex controlLock_;
  std::unique_ptr<StatusNetworkHost> networkHost_;
  bool foundRunningMonitor_ = false;         // why start-up failed
  std::atomic<bool> exitRequested_{false};   // set by RequestExit, any thread
  std::atomic<bool> measurePending_{false};  // a WM_MEASURE of the thread is queued
  std::atomic<unsigned> measureRequests_{0};
  std::unique_ptr<NetworkServer> server_;
  std::function<void(const DisplayTexts&)> valuesListener_;
  mutable std::mutex failureLock_;
  std::string failureCause_;  // under failureLock_
  std::unique_ptr<WarningThrottle> warningThrottle_;  // headless only
  // The profile could not be used or written when the window was made, which
  // the program said at start: the save at exit then fails without a word.
  bool profileUnwritableAtStart_ = false;
  ChipPresence chips_;       // the last check's (start-up, reload)
  // CPU, PWR, SYS: the last cycle gave no reading (kNoReading), so the
  // temperature display button has no current value to show.
  bool unreadTemperature_[3] = {false, false, false};
  std::string chipsNotice_;  // start-up's box, until WM_CHIPSNOTICE shows it
  std::function<void()> warningCleared_;
  // WarnDelay and WarnHysteresis between cycles, and the notifications and
  // the command (made at the first check; their threads when first needed).
  WarningFilter warningFilter_;
  std::unique_ptr<WarningAlerts> alerts_;
};
