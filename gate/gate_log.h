// The gate's log: one line per event on standard error (where journald
// takes it under systemd), or to syslog (facility daemon) once the gate has
// become a daemon of its own. Safe from every thread.
#pragma once

namespace gate {

void LogToSyslog();
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace gate
