// Asks one monitor through libquenlink.so, as any client program does: Test
// (is it there, running, warning?) then Get (the readings), every interval,
// on a thread of its own so that a silent monitor never holds the window.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "graph/sample.h"
#include "plugin/quenlink.h"

namespace graph {

// The outcome of one ask: the sample, and a one-line report of what went
// wrong (translated, without the program's name), empty when nothing did.
struct AskResult {
  Sample sample;
  std::string report;
};

class MonitorPoller {
 public:
  using Clock = std::function<TimeMs()>;
  using Sink = std::function<void(const AskResult&)>;

  // target: HOST[:PORT] as QUENLINK::Create takes it.
  MonitorPoller(std::string target, unsigned timeoutMs, Clock clock);
  ~MonitorPoller();  // Stop()
  MonitorPoller(const MonitorPoller&) = delete;
  MonitorPoller& operator=(const MonitorPoller&) = delete;

  // One ask, on the caller's thread (the loop's step; for tests).
  AskResult AskOnce();

  // Asks at once and then every intervalMs on the poller's thread, handing
  // each result to sink there. Stop() ends the thread without waiting out
  // an interval (a request under way ends with its time-out).
  void Start(TimeMs intervalMs, Sink sink);
  void Stop();

 private:
  void Run(TimeMs intervalMs, const Sink& sink);

  std::string target_;
  unsigned timeoutMs_;
  Clock clock_;
  QUENLINK link_;
  bool created_ = false;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace graph
