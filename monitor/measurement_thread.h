// The body of the measurement thread: it only sleeps and posts. It waits
// MonitorWait milliseconds, then requests one measurement and waits MonitorTimer
// seconds, reading MonitorTimer afresh before every wait, until it is stopped.
//
// Pausing is cooperative (platform/sync/thread.h): the thread's waits do not return
// while it is suspended. post is called for each request; it returns false
// when the thread was paused after its wait ended (the caller checks the
// suspend count under the same lock as the pause), and the body then waits
// until it is resumed and posts the request after all, as a resumed Windows
// thread finishes its current step.
#pragma once

#include <functional>

struct Settings;

void RunMeasurementThread(const Settings& settings, const std::function<bool()>& post);
