// Interface of the platform layer: code above the layer may include this header.
// The service control manager in the Win32 manner, over a small database of
// files, for the port-access driver service that queninst registers.
//
// Database: one directory, $QUENTOR_SCM_ROOT (default /var/lib/quentor/services).
// For each service it holds
//   <KEY>.service  the registration, a UTF-8 text record of Key=Value lines
//                  (Name, DisplayName, Type, Start, ErrorControl, ImagePath);
//                  written once, atomically and exclusively, by CreateServiceA;
//   <KEY>.running  present while the service runs (StartServiceA .. stop);
//   <KEY>.deleted  present when DeleteServiceA met a running service: the
//                  registration goes with the stop, as on Windows;
// where KEY is the service name in ASCII upper case (names compare without
// regard to case, as on Windows). A registration that cannot be read back
// (truncated, foreign, hand-edited into nonsense) counts as a missing service;
// CreateServiceA moves it aside to <KEY>.service.damaged and registers anew.
//
// Service names are 1..256 printable ASCII characters without '/' and '\',
// and do not begin with '.' or a space, so that no name can reach a file
// outside the database (ERROR_INVALID_NAME otherwise).
//
// Rights: any open that asks for more than reading (SC_MANAGER_ALL_ACCESS,
// SERVICE_ALL_ACCESS, SERVICE_START, ...) needs write access to the database
// directory; opening the manager so creates the directory when it is missing.
// Without it the open fails with ERROR_ACCESS_DENIED, as it does on Windows
// for a user without administrator rights.
//
// Only driver services (SERVICE_KERNEL_DRIVER, SERVICE_FILE_SYSTEM_DRIVER) can
// be registered. Starting one checks that its image exists under the system
// root and marks it running; a service with a driver host in this process
// (platform/services/driver_host.h, for QUENTOR the gate) is started, stopped
// and found running by its host instead, and keeps no marker; a start of one
// that runs and a stop of one that does not still fail as on Windows, but
// tell its host (DriverHost::StartWhileRunning, StopWhileStopped). The image path
// is a Windows path relative to the system root ($QUENTOR_SYSTEM_ROOT, default
// "/"): a leading "\SystemRoot\" is accepted, '\' and '/' both separate
// components, and each component is matched without regard to ASCII case
// (platform/services/system_path.h), so SYSTEM32\DRIVERS\QUENTOR.SYS finds
// <root>/system32/drivers/quentor.sys.
// Absolute paths, drive letters, "." and ".." are refused (ERROR_PATH_NOT_FOUND).
//
// Every failing call returns 0/false/nullptr and sets the thread's last error
// (GetLastError) to the Windows error code. Calls from several threads and
// processes are serialised per database by an advisory lock on its directory.
#pragma once

#include "platform/ports/device_namespace.h"  // GENERIC_READ, GENERIC_WRITE
#include "platform/system/last_error.h"
#include "platform/win_types.h"

namespace win {

using BOOL = int;
using LPCSTR = const char*;
using ACCESS_MASK = DWORD;

struct SC_HANDLE__;
using SC_HANDLE = SC_HANDLE__*;

struct SERVICE_STATUS {
  DWORD dwServiceType;
  DWORD dwCurrentState;
  DWORD dwControlsAccepted;
  DWORD dwWin32ExitCode;
  DWORD dwServiceSpecificExitCode;
  DWORD dwCheckPoint;
  DWORD dwWaitHint;
};

// Standard and generic access rights.
constexpr ACCESS_MASK DELETE = 0x00010000;
constexpr ACCESS_MASK READ_CONTROL = 0x00020000;
constexpr ACCESS_MASK STANDARD_RIGHTS_REQUIRED = 0x000F0000;
constexpr ACCESS_MASK STANDARD_RIGHTS_READ = READ_CONTROL;
constexpr ACCESS_MASK GENERIC_EXECUTE = 0x20000000;
constexpr ACCESS_MASK GENERIC_ALL = 0x10000000;

// Service control manager access rights.
constexpr ACCESS_MASK SC_MANAGER_CONNECT = 0x0001;
constexpr ACCESS_MASK SC_MANAGER_CREATE_SERVICE = 0x0002;
constexpr ACCESS_MASK SC_MANAGER_ENUMERATE_SERVICE = 0x0004;
constexpr ACCESS_MASK SC_MANAGER_LOCK = 0x0008;
constexpr ACCESS_MASK SC_MANAGER_QUERY_LOCK_STATUS = 0x0010;
constexpr ACCESS_MASK SC_MANAGER_MODIFY_BOOT_CONFIG = 0x0020;
constexpr ACCESS_MASK SC_MANAGER_ALL_ACCESS = 0x000F003F;
constexpr const char* SERVICES_ACTIVE_DATABASEA = "ServicesActive";

// Service access rights.
constexpr ACCESS_MASK SERVICE_QUERY_CONFIG = 0x0001;
constexpr ACCESS_MASK SERVICE_CHANGE_CONFIG = 0x0002;
constexpr ACCESS_MASK SERVICE_QUERY_STATUS = 0x0004;
constexpr ACCESS_MASK SERVICE_ENUMERATE_DEPENDENTS = 0x0008;
constexpr ACCESS_MASK SERVICE_START = 0x0010;
constexpr ACCESS_MASK SERVICE_STOP = 0x0020;
constexpr ACCESS_MASK SERVICE_PAUSE_CONTINUE = 0x0040;
constexpr ACCESS_MASK SERVICE_INTERROGATE = 0x0080;
constexpr ACCESS_MASK SERVICE_USER_DEFINED_CONTROL = 0x0100;
constexpr ACCESS_MASK SERVICE_ALL_ACCESS = 0x000F01FF;

// Service types, start types and error control.
constexpr DWORD SERVICE_KERNEL_DRIVER = 0x00000001;
constexpr DWORD SERVICE_FILE_SYSTEM_DRIVER = 0x00000002;
constexpr DWORD SERVICE_WIN32_OWN_PROCESS = 0x00000010;
constexpr DWORD SERVICE_WIN32_SHARE_PROCESS = 0x00000020;
constexpr DWORD SERVICE_BOOT_START = 0;
constexpr DWORD SERVICE_SYSTEM_START = 1;
constexpr DWORD SERVICE_AUTO_START = 2;
constexpr DWORD SERVICE_DEMAND_START = 3;
constexpr DWORD SERVICE_DISABLED = 4;
constexpr DWORD SERVICE_ERROR_IGNORE = 0;
constexpr DWORD SERVICE_ERROR_NORMAL = 1;
constexpr DWORD SERVICE_ERROR_SEVERE = 2;
constexpr DWORD SERVICE_ERROR_CRITICAL = 3;

// Controls, states and accepted controls.
constexpr DWORD SERVICE_CONTROL_STOP = 1;
constexpr DWORD SERVICE_CONTROL_INTERROGATE = 4;
constexpr DWORD SERVICE_STOPPED = 1;
constexpr DWORD SERVICE_START_PENDING = 2;
constexpr DWORD SERVICE_STOP_PENDING = 3;
constexpr DWORD SERVICE_RUNNING = 4;
constexpr DWORD SERVICE_ACCEPT_STOP = 1;

// Error codes of these calls: see platform/system/last_error.h.

// Only the local machine (nullptr or "") and the active database (nullptr or
// SERVICES_ACTIVE_DATABASEA) exist.
SC_HANDLE OpenSCManagerA(LPCSTR machineName, LPCSTR databaseName, ACCESS_MASK desiredAccess);

// The new service is stopped. Load-order group, tag, dependencies, account and
// password must be absent (nullptr or ""): drivers here have none. Fails with
// ERROR_SERVICE_EXISTS, leaving the registration as it was, when the name is
// taken. Returns a handle with desiredAccess on the new service.
SC_HANDLE CreateServiceA(SC_HANDLE manager, LPCSTR serviceName, LPCSTR displayName,
                         ACCESS_MASK desiredAccess, DWORD serviceType, DWORD startType,
                         DWORD errorControl, LPCSTR binaryPathName, LPCSTR loadOrderGroup,
                         DWORD* tagId, LPCSTR dependencies, LPCSTR serviceStartName,
                         LPCSTR password);

SC_HANDLE OpenServiceA(SC_HANDLE manager, LPCSTR serviceName, ACCESS_MASK desiredAccess);

// Arguments are not passed to a driver; they are accepted and ignored.
BOOL StartServiceA(SC_HANDLE service, DWORD numArgs, LPCSTR* args);

// SERVICE_CONTROL_STOP and SERVICE_CONTROL_INTERROGATE. The status record is
// filled with the service's state on success and for ERROR_SERVICE_NOT_ACTIVE.
BOOL ControlService(SC_HANDLE service, DWORD control, SERVICE_STATUS* status);

BOOL QueryServiceStatus(SC_HANDLE service, SERVICE_STATUS* status);

// A stopped service is removed at once; a running one when it stops.
BOOL DeleteService(SC_HANDLE service);

// Unknown and already closed handles give ERROR_INVALID_HANDLE.
BOOL CloseServiceHandle(SC_HANDLE handle);

}  // namespace win
