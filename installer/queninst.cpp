// QUENINST: registers the port-access driver QUENTOR.SYS as a kernel-driver
// service and starts it (any single argument but -u), or stops it and removes
// the registration (-u). On Linux the driver is the port-access service
// quengate, which the start runs and the stop ends
// (platform/services/gate_driver_host.h). It prints its usage text, and one
// line on standard error when the driver does not start, with the gate's own
// reason; the exit status says only whether the service control manager
// could be opened.
#include <cstdio>
#include <string>

#include "platform/ports/device_namespace.h"
#include "platform/services/gate_driver_host.h"
#include "platform/services/service_device.h"
#include "platform/services/service_manager.h"
#include "platform/system/translate.h"
#include "tools/command_line.h"

namespace {

using namespace win;

// The service whose driver the gate is (RegisterGateDriverHost).
constexpr const char* kServiceName = kGateServiceName;
constexpr const char* kDisplayName = "VANTRELL 補助ﾃﾞﾊﾞｲｽﾄﾞﾗｲﾊﾞ";  // half-width katakana
constexpr const char* kImagePath = "SYSTEM32\\DRIVERS\\QUENTOR.SYS";  // under the system root

// _stricmp(arg, "-u") in the C locale.
bool IsUninstallOption(const char* arg) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  return arg[0] == '-' && lower(arg[1]) == 'u' && arg[2] == '\0';
}

void PrintUsage(const char* programName) {
  std::fputs(Tr("== QUENTOR.SYS INSTALL/UNINSTALL PROGRAM ==\n"), stdout);
  std::printf(Tr("  Usage : %s <-i|-u>\n"), programName);
  std::fputs(Tr("   -i ... Install device driver.\n"), stdout);
  std::fputs(Tr("   -u ... Uninstall device driver.\n"), stdout);
}

constexpr const char* kUsage = win::TrNoop(
    "usage: queninst -i | -u\n"
    "       queninst --help | --version\n");
constexpr const char* kHelp = win::TrNoop(
    "\n"
    "Registers and starts the port-access driver service QUENTOR (-i), or stops it and\n"
    "removes its registration (-u). Any single argument other than -u installs.\n"
    "The service records are under $QUENTOR_SCM_ROOT (default /var/lib/quentor/services).\n"
    "Exit status: 1 when the service manager was opened, 0 when it was refused (not\n"
    "root), 255 without exactly one argument.\n");

// Each step opens what it needs by name and closes it again; no step looks at
// the outcome of the one before, and none reports its own.

void CreateDriverService(SC_HANDLE manager) {
  SC_HANDLE service = CreateServiceA(manager, kServiceName, kDisplayName, SERVICE_ALL_ACCESS,
                                     SERVICE_KERNEL_DRIVER, SERVICE_AUTO_START,
                                     SERVICE_ERROR_NORMAL, kImagePath, nullptr, nullptr, nullptr,
                                     nullptr, nullptr);
  if (service) CloseServiceHandle(service);
}

// The service manager's refusal in words, where no driver said more.
std::string DescribeError(DWORD error) {
  switch (error) {
    case ERROR_SERVICE_DOES_NOT_EXIST:
      return Tr("it is not registered");
    case ERROR_SERVICE_DISABLED:
      return Tr("it is disabled");
    case ERROR_SERVICE_MARKED_FOR_DELETE:
      return Tr("it is being removed");
    case ERROR_ACCESS_DENIED:
      return Tr("permission denied");
    default: {
      char text[128];
      std::snprintf(text, sizeof text, Tr("the service manager answered error %lu"),
                    static_cast<unsigned long>(error));
      return text;
    }
  }
}

// A driver that does not start is said, with its own reason: a silent
// failure would leave the monitor to report a missing driver later, far from
// the cause. One that runs already is no failure.
void StartDriverService(SC_HANDLE manager) {
  SC_HANDLE service = OpenServiceA(manager, kServiceName, SERVICE_ALL_ACCESS);
  if (!service) return;
  if (!StartServiceA(service, 0, nullptr) && GetLastError() != ERROR_SERVICE_ALREADY_RUNNING) {
    std::string why = GateStartFailure();
    if (why.empty()) why = DescribeError(GetLastError());
    std::fprintf(stderr, Tr("queninst: the port-access service %s did not start: %s\n"),
                 kServiceName, why.c_str());
  }
  CloseServiceHandle(service);
}

void ProbeDriverDevice() {
  char deviceName[64];
  std::snprintf(deviceName, sizeof deviceName, "\\\\.\\%s", kServiceName);
  auto device = CreateFileA(deviceName, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  device.reset();  // CloseHandle
}

void StopDriverService(SC_HANDLE manager) {
  SC_HANDLE service = OpenServiceA(manager, kServiceName, SERVICE_ALL_ACCESS);
  if (!service) return;
  SERVICE_STATUS status;
  ControlService(service, SERVICE_CONTROL_STOP, &status);
  CloseServiceHandle(service);
}

void DeleteDriverService(SC_HANDLE manager) {
  SC_HANDLE service = OpenServiceA(manager, kServiceName, SERVICE_ALL_ACCESS);
  if (!service) return;
  DeleteService(service);
  CloseServiceHandle(service);
}

}  // namespace

int main(int argc, char** argv) {
  win::SetUpLanguage();
  // Answered before the rule that any other single word installs.
  static const cli::Program program{"queninst", kUsage, kHelp};
  if (const auto status = cli::AnswerHelpOrVersion(argc, argv, program)) return *status;
  if (argc != 2) {
    PrintUsage(argc > 0 ? argv[0] : "queninst");
    return -1;
  }
  RegisterServiceDevice(kServiceName);
  // The driver is the gate: starting the service starts it for real.
  RegisterGateDriverHost();

  SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  if (IsUninstallOption(argv[1])) {
    StopDriverService(manager);
    DeleteDriverService(manager);
  } else {
    CreateDriverService(manager);
    StartDriverService(manager);
    ProbeDriverDevice();
  }
  // A null handle (the open was refused) does not close: 0.
  return CloseServiceHandle(manager);
}
