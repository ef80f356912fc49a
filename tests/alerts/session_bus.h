// A private session bus for one test: dbus-daemon on a socket in the test's
// folder, with a configuration of its own (no service activation, so nothing
// but the test's own notification server can answer), and that server.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tests/platform/temp_folder.h"
#include "tests/system/quentor_process.h"

namespace testing_support {

inline std::string NotificationServerPath() {
  return std::string(QUENTOR_BUILD_DIR) + "/tests/notification_server";
}

class SessionBus {
 public:
  explicit SessionBus(const TempFolder& folder) : folder_(folder) {
    const std::string config = folder.File("session-bus.conf");
    WriteFile(config,
              "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
              " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
              "<busconfig>\n  <type>session</type>\n"
              "  <listen>unix:path=" + folder.File("bus") + "</listen>\n"
              "  <auth>EXTERNAL</auth>\n"
              "  <policy context=\"default\">\n"
              "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
              "    <allow eavesdrop=\"true\"/>\n    <allow own=\"*\"/>\n"
              "  </policy>\n</busconfig>\n");
    daemon_ = std::make_unique<QuentorProcess>(
        "/usr/bin/dbus-daemon",
        std::vector<std::string>{"--config-file=" + config, "--nofork", "--nopidfile", "--print-address=1"},
        "dbus", folder.File("dbus.out"), folder.File("dbus.err"));
    if (daemon_->WaitForLines(1)) address_ = "unix:path=" + folder.File("bus");
  }

  // "DBUS_SESSION_BUS_ADDRESS=..." for a child; empty when the bus did not start.
  std::string Environment() const { return address_.empty() ? "" : "DBUS_SESSION_BUS_ADDRESS=" + address_; }
  QuentorProcess& Daemon() { return *daemon_; }

  // Starts the notification server on the bus, recording into RECORD in the
  // folder (with hang, one that never answers); false when it did not get
  // its name.
  bool StartNotificationServer(bool hang = false) {
    std::vector<std::string> args;
    if (hang) args.push_back("--hang");
    args.push_back(Record());
    server_ = std::make_unique<QuentorProcess>(
        NotificationServerPath(), args, "notify",
        folder_.File("notify.out"), folder_.File("notify.err"), std::nullopt,
        std::vector<std::string>{Environment()});
    return server_->WaitForLines(1) && server_->Out() == "ready\n";
  }
  std::string Record() const { return folder_.File("notifications.record"); }
  // The calls recorded so far, one line each.
  std::vector<std::string> Calls() const {
    std::vector<std::string> lines;
    const std::string text = ReadFile(Record());
    std::size_t start = 0;
    for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1) {
      lines.push_back(text.substr(start, nl - start));
    }
    return lines;
  }

 private:
  const TempFolder& folder_;
  std::unique_ptr<QuentorProcess> daemon_;
  std::unique_ptr<QuentorProcess> server_;
  std::string address_;
};

}  // namespace testing_support
