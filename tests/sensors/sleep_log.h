// Replaces the sensor drivers' sleep for one test: keeps every requested
// pause, and sleeps for real only when asked to.
#pragma once

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "sensors/sensor_sleep.h"

namespace testing_support {

class SleepLog {
 public:
  explicit SleepLog(bool reallySleep = false)
      : previous_(SetSensorSleep([this, reallySleep](unsigned ms) {
          {
            std::lock_guard<std::mutex> guard(lock_);
            sleeps_.push_back(ms);
          }
          if (reallySleep) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        })) {}
  ~SleepLog() { SetSensorSleep(previous_); }
  SleepLog(const SleepLog&) = delete;
  SleepLog& operator=(const SleepLog&) = delete;

  std::vector<unsigned> Sleeps() const {
    std::lock_guard<std::mutex> guard(lock_);
    return sleeps_;
  }

 private:
  mutable std::mutex lock_;
  std::vector<unsigned> sleeps_;
  SensorSleepFunction previous_;
};

}  // namespace testing_support
