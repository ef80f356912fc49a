/*
 * Paces measurements by sleeping and posting until a wait reports a stop.
 */
#include "monitor/measurement_thread.h"

#include "monitor/settings.h"
#include "platform/sync/thread.h"

void RunMeasurementThread(const Settings& settings, const std::function<bool()>& post) {
  if (!win::Sleep(MonitorWaitMs(settings))) return;
  for (;;) {
    for (;;) {
      if (!win::CheckPoint()) return;  // stop requested while paused
      // A refused post goes back to CheckPoint and is retried without another interval.
      if (post()) break;
    }
    if (!win::Sleep(MonitorIntervalMs(settings))) return;
  }
}
