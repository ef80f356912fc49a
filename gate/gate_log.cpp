#include "gate/gate_log.h"

#include <syslog.h>
#include <time.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace gate {
namespace {

std::atomic<bool> g_syslog{false};

}  // namespace

void LogToSyslog() {
  // Connected now, and the time zone of the messages' time stamps read now:
  // the gate confines itself to its socket's folder next, where /dev/log
  // and /etc/localtime are out of reach.
  tzset();
  openlog("quengate", LOG_PID | LOG_NDELAY, LOG_DAEMON);
  g_syslog = true;
}

void Log(const char* format, ...) {
  char line[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (g_syslog) {
    syslog(LOG_NOTICE, "%s", line);
  } else {
    std::fprintf(stderr, "quengate: %s\n", line);
  }
}

}  // namespace gate
