#include "graph/monitor_poller.h"

#include <chrono>
#include <cstdio>
#include <cstring>

#include "graph/reading_text.h"
#include "platform/system/translate.h"

namespace graph {
namespace {

std::string Format(const char* format, const std::string& target) {
  return win::Format(win::Tr(format), target.c_str());
}

std::string Format(const char* format, const std::string& target, unsigned ms) {
  return win::Format(win::Tr(format), target.c_str(), ms);
}

// A monitor's status record: its version text ends within its field and the
// running byte is 0 or 1.
bool IsStatusRecord(const LMSTATUS& s) {
  return std::memchr(s.Version, '\0', sizeof s.Version) != nullptr && s.Running <= 1;
}

}  // namespace

MonitorPoller::MonitorPoller(std::string target, unsigned timeoutMs, Clock clock)
    : target_(std::move(target)), timeoutMs_(timeoutMs), clock_(std::move(clock)) {}

MonitorPoller::~MonitorPoller() {
  Stop();
  link_.Destroy();
}

AskResult MonitorPoller::AskOnce() {
  AskResult r;
  r.sample.state = SampleState::Silent;
  if (!created_) {
    created_ = link_.Create(target_.c_str()) == 1;
    if (!created_) {
      link_.Destroy();  // gives back what the failed Create took
      r.sample.time = clock_();
      r.report = Format(win::TrNoop("cannot address %s (unknown host, bad address or no socket library)"), target_);
      return r;
    }
  }
  // The library takes only a reply of exactly the record's size from the
  // monitor's address and port, so a wrong-sized answer reads as none.
  LMSTATUS status;
  std::memset(&status, 0xFF, sizeof status);
  const bool tested = link_.Test(status, timeoutMs_) == 1;
  r.sample.time = clock_();
  if (!tested) {
    r.report = Format(win::TrNoop("no reply from %s within %u ms (no monitor, or no answer of a status record's size)"),
                      target_, timeoutMs_);
    return r;
  }
  if (!IsStatusRecord(status)) {
    r.report = Format(win::TrNoop("the answer of %s is not a QUENTOR status record"), target_);
    return r;
  }
  if (status.Running == 0) {
    r.sample.state = SampleState::Paused;
    return r;
  }
  LMDATA data;
  std::memset(&data, 0xFF, sizeof data);
  if (link_.Get(data, timeoutMs_) != 1) {
    r.report = Format(win::TrNoop("no readings from %s within %u ms (no answer of a readings record's size)"), target_,
                      timeoutMs_);
    return r;
  }
  switch (ReadRecord(data, r.sample)) {
    case RecordCheck::Readings:
      r.sample.state = status.Warning != 0 ? SampleState::Warning : SampleState::Measuring;
      break;
    case RecordCheck::Empty:
      r.sample.state = SampleState::Measuring;  // running, nothing measured yet: no values
      break;
    case RecordCheck::Foreign:
      r.report = Format(win::TrNoop("the answer of %s is not a QUENTOR readings record"), target_);
      break;
  }
  return r;
}

void MonitorPoller::Start(TimeMs intervalMs, Sink sink) {
  Stop();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = false;
  }
  thread_ = std::thread([this, intervalMs, sink = std::move(sink)] { Run(intervalMs, sink); });
}

void MonitorPoller::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void MonitorPoller::Run(TimeMs intervalMs, const Sink& sink) {
  using Steady = std::chrono::steady_clock;
  const auto interval = std::chrono::milliseconds(intervalMs);
  auto next = Steady::now();
  for (;;) {
    sink(AskOnce());
    // The next tick of the grid; ticks missed by a slow answer are skipped.
    next += interval;
    const auto now = Steady::now();
    if (next < now) next += ((now - next) / interval + 1) * interval;
    std::unique_lock<std::mutex> lock(mutex_);
    if (wake_.wait_until(lock, next, [this] { return stop_; })) return;
  }
}

}  // namespace graph
