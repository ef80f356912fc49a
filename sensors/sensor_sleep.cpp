#include "sensors/sensor_sleep.h"

#include <mutex>
#include <utility>

#include "platform/sync/thread.h"

namespace {

std::mutex& HookLock() {
  static std::mutex lock;
  return lock;
}

SensorSleepFunction& Hook() {
  static SensorSleepFunction hook;
  return hook;
}

}  // namespace

void SensorSleep(unsigned ms) {
  SensorSleepFunction fn;
  {
    std::lock_guard<std::mutex> guard(HookLock());
    fn = Hook();
  }
  if (fn) {
    fn(ms);
  } else {
    win::Sleep(ms);
  }
}

SensorSleepFunction SetSensorSleep(SensorSleepFunction fn) {
  std::lock_guard<std::mutex> guard(HookLock());
  return std::exchange(Hook(), std::move(fn));
}
