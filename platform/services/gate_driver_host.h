// Interface of the platform layer: code above the layer may include this header.
// The driver of the service QUENTOR on Linux: the port-access service
// quengate. Its image SYSTEM32\DRIVERS\QUENTOR.SYS maps to the gate program.
//
// Start: with systemd running ($QUENTOR_SYSTEMD_DIR, default
// /run/systemd/system, is a folder), "systemctl enable --now
// quengate.service" (the service is registered to start with the machine),
// then it waits until the gate answers, or the unit is "failed" or
// "inactive" (systemctl is-active); otherwise the gate program is run as a
// daemon of its own ("quengate --socket SOCKET [--config FILE]"), which
// returns once it serves, with its pid file beside the socket. A start that
// fails keeps the reason (GateStartFailure). Stop: "systemctl disable --now
// quengate.service", or SIGTERM to the process of the pid file (only when
// that process is a quengate), waiting until it has ended and its socket is
// gone. Running: a live gate process serves the socket and answers it.
// Under systemd the unit is enabled on a start that finds a gate answering
// already, and disabled and stopped on a stop that finds none
// (platform/services/systemd_unit.h).
//
// Where things are:
//   socket   $QUENTOR_GATE, default /run/quentor/gate.sock
//   program  $QUENTOR_GATE_PROGRAM, else quengate in the folder of the
//            running program, else in ../sbin from there (the installed
//            layout), else /usr/sbin/quengate
//   config   $QUENTOR_GATE_CONFIG, else the gate's own default
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include "platform/services/driver_host.h"

namespace win {

constexpr const char* kGateServiceName = "QUENTOR";
constexpr const char* kGateUnit = "quengate.service";

std::shared_ptr<DriverHost> MakeGateDriverHost();

// SetDriverHost(kGateServiceName, MakeGateDriverHost()).
void RegisterGateDriverHost();

// Whether pid is a live quengate process (not a zombie, and not another
// program that has since got the number of a gate gone long ago).
bool IsGateProcess(pid_t pid);

// Why this process's last start of the gate failed, in one line: the last
// line that the gate wrote on standard error, or what was missing; under
// systemd the gate's last line in the journal since the start, with
// systemctl's own reason beside it when systemctl failed ("LINE (systemctl:
// REASON)"), or systemctl's reason alone when the journal has no line;
// "" after a start that worked.
std::string GateStartFailure();

// The gate program that a start runs, or "" when none is found.
std::string GateProgramPath();

}  // namespace win
