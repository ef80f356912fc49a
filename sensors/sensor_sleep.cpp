#include "sensors/sensor_sleep.h"

#include <mutex>
#include <utility>

#include "platform/ports/port_bus.h"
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
  // What the driver started (an SMBus transaction) must be on the bus while
  // it waits, also on a bus that posts its writes.
  win::FlushPortWrites();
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

void SensorBusWait(unsigned ms) {
  win::PausePortBus(ms);
  SensorSleep(ms);
}

SensorSleepFunction SetSensorSleep(SensorSleepFunction fn) {
  std::lock_guard<std::mutex> guard(HookLock());
  return std::exchange(Hook(), std::move(fn));
}
