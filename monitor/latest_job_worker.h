// A thread that runs one job at a time for a caller that must never wait for
// it (the window thread after a measurement). A job submitted while one runs
// waits; of several waiting jobs only the newest is kept, since each one
// carries the whole state of the moment (the conditions as they are now).
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

template <class Job>
class LatestJobWorker {
 public:
  // run is called on the worker's thread, one job at a time.
  explicit LatestJobWorker(std::function<void(Job&)> run)
      : run_(std::move(run)), thread_([this] { Loop(); }) {}
  ~LatestJobWorker() { Stop(); }
  LatestJobWorker(const LatestJobWorker&) = delete;
  LatestJobWorker& operator=(const LatestJobWorker&) = delete;

  // Replaces a waiting job; never waits for a running one.
  void Submit(Job job) {
    {
      std::lock_guard<std::mutex> hold(lock_);
      if (stop_) return;
      pending_ = std::move(job);
    }
    changed_.notify_all();
  }

  // Returns once no job runs or waits (or the worker has stopped).
  void WaitIdle() {
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [this] { return stop_ || (!pending_ && !busy_); });
  }

  // Drops a waiting job, calls wake (which must make a running job return
  // soon) and joins the thread. Idempotent.
  void Stop(const std::function<void()>& wake = {}) {
    {
      std::lock_guard<std::mutex> hold(lock_);
      stop_ = true;
      pending_.reset();
    }
    changed_.notify_all();
    if (wake) wake();
    if (thread_.joinable()) thread_.join();
  }

 private:
  void Loop() {
    for (;;) {
      Job job;
      {
        std::unique_lock<std::mutex> hold(lock_);
        changed_.wait(hold, [this] { return stop_ || pending_.has_value(); });
        if (stop_) return;
        job = std::move(*pending_);
        pending_.reset();
        busy_ = true;
      }
      run_(job);
      {
        std::lock_guard<std::mutex> hold(lock_);
        busy_ = false;
      }
      changed_.notify_all();
    }
  }

  std::function<void(Job&)> run_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::optional<Job> pending_;  // under lock_
  bool busy_ = false;           // under lock_
  bool stop_ = false;           // under lock_
  std::thread thread_;          // last: starts after the members above exist
};
