/*
 * Sends each message to the installed sink or, when there is none, to standard error, with one
 * mutex guarding both the sink and the output.
 */
#include "hwmon/report.h"

#include <cstdio>
#include <mutex>
#include <utility>

#include "platform/system/translate.h"

namespace hwmon {
namespace {

std::mutex& SinkLock() {
  static std::mutex lock;
  return lock;
}

ReportSink& Sink() {
  static ReportSink sink;
  return sink;
}

}  // namespace

void Report(const std::string& sentence) {
  std::lock_guard<std::mutex> guard(SinkLock());
  if (Sink()) {
    // The sink runs with the mutex held, so it must not call Report or SetReportSink itself: the
    // mutex is not recursive.
    Sink()(sentence);
    return;
  }
  std::fprintf(stderr, win::Tr("quentor: hwmon: %s\n"), sentence.c_str());
  std::fflush(stderr);
}

ReportSink SetReportSink(ReportSink sink) {
  std::lock_guard<std::mutex> guard(SinkLock());
  return std::exchange(Sink(), std::move(sink));
}

}  // namespace hwmon
