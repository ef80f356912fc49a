// The quentor program on a private X session, as a user sees it: started on
// a simulated board of its own (a scenario file in the session folder, so no
// other test shares the board), with its own QUENTOR_NAMESPACE, profile and
// UDP port, and read back through the Qt backend's state report.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "tests/gui/state_reader.h"
#include "tests/platform/temp_folder.h"
#include "tests/gui/x_session.h"

namespace guitest {

// The board of the tests and the thirteen texts it shows, by control id.
struct ExpectedText {
  int control;
  const char* text;
};
extern const ExpectedText kBoardTexts[13];

class QuentorOnScreen {
 public:
  QuentorOnScreen();
  ~QuentorOnScreen();

  bool SessionStarted() const { return started_; }
  const std::string& Error() const { return error_; }
  XSession& Session() { return session_; }
  std::string ProfilePath() const { return session_.Dir() + "/QUENTOR.INI"; }
  // The scenario file of the simulated board (written when the session starts).
  const std::string& ScenarioPath() const { return scenario_; }
  // A profile of this version with the given extra lines (no file: first start).
  void WriteProfile(const std::string& extraLines);
  std::string ReadProfile() const;
  // The value of a profile key, or nothing.
  std::optional<std::string> ProfileValue(const std::string& key) const;

  // Variables ("NAME=value") for every later start, over the defaults: the
  // language is LC_ALL=C.UTF-8 without LANGUAGE (the source texts) unless a
  // test gives other values.
  void SetEnvironment(const std::vector<std::string>& vars) { extraEnv_ = vars; }
  // "NAME=value" added to the environment of every later start.
  void AddEnvironment(const std::string& entry) { extraEnv_.push_back(entry); }
  bool Start();
  // Starts it on another board (--board BOARD) with extra environment
  // ("NAME=value"), for the roads that do not reach the simulated board.
  bool StartOnBoard(const std::string& board, const std::vector<std::string>& extraEnv);
  // Runs `quentor --headless` on the same board and profile until it has
  // shown its first readings, then ends it with SIGTERM, as a user in a
  // terminal would; its exit status, or -1.
  int RunHeadless();
  std::string HeadlessLog() const;
  // Waits for the program to end; its exit status, or -1 after the time-out.
  int WaitForExit(int timeoutMs = 15000);
  bool Running();
  void Signal(int sig);

  std::string ReadReportText() const { return testing_support::ReadFile(session_.Dir() + "/state"); }
  std::vector<ReportRecord> Report() const { return ReadReport(session_.Dir() + "/state"); }
  // The first record of a kind whose fields satisfy a filter.
  std::optional<ReportRecord> Find(const std::string& kind, const std::string& firstField = "") const;
  // The status window (template 102).
  std::optional<ReportRecord> MainWindow() const;
  // A control's text, in the status window or in the window of another
  // template (the version dialog, 100).
  std::string ControlText(int id, int templateId = 102) const;
  std::optional<XRect> ControlBox(int id) const;
  std::optional<XRect> LabelBox(const std::string& text) const;
  // The windows of a template (the version dialog, 100), oldest first.
  std::vector<ReportRecord> WindowsOf(int templateId) const;
  // The X window id of the status window, and of a window or box record.
  std::uint32_t MainXWindow();
  static std::uint32_t XWindowOf(const ReportRecord& r);

  bool Click(const XRect& r, int button = 1, int times = 1);
  // Waits until a click now cannot make a double click with the last one
  // (Qt's double-click time, 400 ms, and some to spare).
  void WaitOutDoubleClick() const;
  void Screenshot(const std::string& name);
  std::string Log() const;

 private:
  // The command line and environment of every start on this session.
  std::vector<std::string> Command(bool headless, const std::string& board = "") const;
  std::vector<std::string> Environment() const;

  XSession session_;
  bool started_ = false;
  std::string error_;
  std::string scenario_;
  pid_t pid_ = -1;
  int status_ = -1;
  std::chrono::steady_clock::time_point lastClick_{};
  std::vector<std::string> extraEnv_;
};

}  // namespace guitest
