// A ServerHost for the server tests: a monitor state that the commands change
// as the status window would, and a record of every call.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "net/server_host.h"

// Stands in for the monitor behind the server: the server thread calls the overrides, while the
// test thread sets up answers and reads the record through the other methods. One mutex guards
// every field, and the getters return copies, so a test can look while the server runs. To park
// the server thread, call HoldNextData(), send a Get, call WaitHeld(), and then Release(). One
// condition variable carries the hold, the release, error messages and exit requests, so each
// waiter checks its own predicate.
class FakeServerHost : public ServerHost {
 public:
  LMDATA NetworkData() override {
    // A unique_lock, because the wait below must give up the mutex; otherwise Release() and the
    // getters would block while the server thread is held.
    std::unique_lock<std::mutex> hold(lock_);
    if (holdNext_) {
      // Cleared before the wait, so one HoldNextData() holds one call and the next Get passes
      // straight through.
      holdNext_ = false;
      held_ = true;
      changed_.notify_all();
      changed_.wait(hold, [&] { return !held_; });
    }
    // Read after the hold, so a SetData() made while the thread was held shows in this answer.
    return data_;
  }
  MonitorState State() override {
    std::lock_guard<std::mutex> hold(lock_);
    return state_;
  }
  int SetPaused(bool paused) override {
    std::lock_guard<std::mutex> hold(lock_);
    // Recorded before the pauseWorks_ check, so a switch that fails still appears in Calls() while
    // the state stays as it was.
    calls_.push_back(paused ? "pause" : "resume");
    if (!pauseWorks_) return 0;
    state_.running = paused ? 0 : 1;
    return 1;
  }
  void SetHighMonitor(bool high) override {
    std::lock_guard<std::mutex> hold(lock_);
    calls_.push_back(high ? "high" : "low");
    state_.highMonitor = high ? 1 : 0;
  }
  void ShowError(const std::string& text) override {
    std::lock_guard<std::mutex> hold(lock_);
    messages_.push_back(text);
    changed_.notify_all();
  }
  void RequestExit() override {
    std::lock_guard<std::mutex> hold(lock_);
    ++exitRequests_;
    changed_.notify_all();
  }

  void SetState(const MonitorState& s) {
    std::lock_guard<std::mutex> hold(lock_);
    state_ = s;
  }
  void SetData(const LMDATA& d) {
    std::lock_guard<std::mutex> hold(lock_);
    data_ = d;
  }
  void SetPauseWorks(bool works) {
    std::lock_guard<std::mutex> hold(lock_);
    pauseWorks_ = works;
  }
  // The next NetworkData() (a Get) holds the server thread until Release().
  void HoldNextData() {
    std::lock_guard<std::mutex> hold(lock_);
    holdNext_ = true;
  }
  // Waits (bounded) until the server thread is held.
  bool WaitHeld() {
    std::unique_lock<std::mutex> hold(lock_);
    return changed_.wait_for(hold, std::chrono::seconds(20), [&] { return held_; });
  }
  void Release() {
    std::lock_guard<std::mutex> hold(lock_);
    // Must follow WaitHeld(): a release that comes before the thread is held is lost, since
    // NetworkData() then sets held_ and waits for another one.
    held_ = false;
    changed_.notify_all();
  }
  std::vector<std::string> Calls() {
    std::lock_guard<std::mutex> hold(lock_);
    return calls_;
  }
  std::vector<std::string> Messages() {
    std::lock_guard<std::mutex> hold(lock_);
    return messages_;
  }
  int ExitRequests() {
    std::lock_guard<std::mutex> hold(lock_);
    return exitRequests_;
  }
  // Waits (bounded) until the monitor's exit was asked for.
  bool WaitForExitRequest() {
    std::unique_lock<std::mutex> hold(lock_);
    return changed_.wait_for(hold, std::chrono::seconds(20), [&] { return exitRequests_ > 0; });
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  LMDATA data_{};
  MonitorState state_{};
  bool pauseWorks_ = true;
  bool holdNext_ = false;
  bool held_ = false;
  std::vector<std::string> calls_;
  std::vector<std::string> messages_;
  int exitRequests_ = 0;
};
