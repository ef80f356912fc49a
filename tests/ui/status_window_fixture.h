// A status window on a simulated board through the headless backend, as a
// test drives it: a private folder with a scenario and a profile, a named-
// object namespace of its own, the window created (OnCreate, OnInitDialog)
// and destroyed (OnDestroy) like the program does.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>

#include "platform/window/headless/headless_backend.h"
#include "platform/ports/port_bus.h"
#include "platform/profile/profile.h"
#include "sim/board.h"
#include "sim/install_board.h"
#include "tests/platform/temp_folder.h"
#include "tests/system/example_board.h"
#include "ui/monitor_app.h"
#include "ui/resources.h"
#include "ui/status_window.h"

namespace testing_support {

inline constexpr const char* kBoard = kExampleBoard;
inline constexpr const char* kBoardLine = kExampleBoardLine;

class StatusWindowTest : public ::testing::Test {
 protected:
  // A profile that starts quietly (current version) and never measures on its
  // own (an hour between timed measurements) unless a test says otherwise.
  static constexpr const char kQuietProfile[] =
      "[QUENTOR]\nVersion=1.50\nMonitorTimer=3600\nMonitorWait=3600000\nAnimeWait=3600000\n";

  void SetUp() override {
    static std::atomic<int> serial{0};
    ASSERT_FALSE(folder_.Path().empty());
    namespace_ = "uitest-" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
    ::setenv("QUENTOR_NAMESPACE", namespace_.c_str(), 1);
    scenario_ = folder_.File("board.ini");
    WriteFile(scenario_, kBoard);
    std::string error;
    ASSERT_TRUE(sim::InstallBoard("sim:" + scenario_, error)) << error;
    // The board that InstallBoard put on the port bus (its counters and the
    // test's changes are those the monitor sees).
    board_ = std::dynamic_pointer_cast<sim::Board>(win::GetPortBus());
    ASSERT_NE(board_, nullptr);
    auto backend = std::make_unique<win::HeadlessBackend>();
    headless_ = backend.get();
    win::SetBackend(std::move(backend));
    profilePath_ = folder_.File("QUENTOR.INI");
    WriteProfile(kQuietProfile);
    profile_ = std::make_unique<win::PrivateProfile>(profilePath_);
    app_ = std::make_unique<MonitorApp>(QuentorResources());
    app_->SetProfile(profile_.get());
  }

  void TearDown() override {
    Close();
    app_.reset();
    win::SetBackend(std::make_unique<win::HeadlessBackend>());
    win::SetPortBus(nullptr);
    board_.reset();
    sim::Board::Remove(scenario_);
  }

  void WriteProfile(const std::string& text) { WriteFile(profilePath_, text); }
  std::string ProfileText() const { return ReadFile(profilePath_); }

  // Constructs the window (which loads the settings) and creates it.
  StatusWindow& Open(bool expectCreated = true) {
    window_ = std::make_unique<StatusWindow>(*app_);
    app_->m_pMainWnd = window_.get();
    EXPECT_EQ(window_->Create(), expectCreated);
    return *window_;
  }
  void Close() {
    if (window_ == nullptr) return;
    window_->DestroyWindow();
    window_.reset();
    app_->m_pMainWnd = nullptr;
  }

  win::HeadlessWindow* Hwnd() const { return win::HeadlessBackend::Of(window_->GetSafeHwnd()); }
  std::string Field(int id) const { return window_->GetDlgItemText(id); }
  // One measurement as the user asks for it: button 1013.
  void ClickMeasure() {
    ASSERT_TRUE(headless_->ClickButton(window_->GetSafeHwnd(), IDC_MEASURE));
    headless_->ProcessPending();
  }
  bool SetBoard(const std::string& assignment) {
    std::string error;
    const bool ok = board_->Set({assignment}, error);
    EXPECT_TRUE(ok) << error;
    return ok;
  }

  TempFolder folder_;
  std::string namespace_;
  std::string scenario_;
  std::string profilePath_;
  std::shared_ptr<sim::Board> board_;
  win::HeadlessBackend* headless_ = nullptr;
  std::unique_ptr<win::PrivateProfile> profile_;
  std::unique_ptr<MonitorApp> app_;
  std::unique_ptr<StatusWindow> window_;
};

}  // namespace testing_support
