#include "monitor/desktop_notifier.h"

#include <systemd/sd-bus.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/system/translate.h"

namespace {

constexpr char kService[] = "org.freedesktop.Notifications";
constexpr char kPath[] = "/org/freedesktop/Notifications";
constexpr char kInterface[] = "org.freedesktop.Notifications";
constexpr char kAppName[] = "quentor";
constexpr char kAppIcon[] = "quentor";  // the icon of the desktop entry

// Notify(app_name, replaces_id, app_icon, summary, body, actions, hints,
// expire_timeout) as one method call; the error code of sd-bus or 0.
int AppendNotify(sd_bus_message* m, std::uint32_t replaces, const Notification& n) {
  int r = sd_bus_message_append(m, "susss", kAppName, replaces, kAppIcon, n.summary.c_str(),
                                n.body.c_str());
  if (r >= 0) r = sd_bus_message_append(m, "as", 0);
  if (r >= 0) r = sd_bus_message_open_container(m, 'a', "{sv}");
  if (r >= 0) r = sd_bus_message_append(m, "{sv}", "urgency", "y", static_cast<std::uint8_t>(n.urgency));
  if (r >= 0) r = sd_bus_message_append(m, "{sv}", "desktop-entry", "s", "quentor");
  if (r >= 0) r = sd_bus_message_close_container(m);
  // -1: the server's own time-out (a critical notification normally stays).
  if (r >= 0) r = sd_bus_message_append(m, "i", -1);
  return r < 0 ? r : 0;
}

}  // namespace

DesktopNotifier::DesktopNotifier(Report report, std::chrono::milliseconds answerLimit)
    : report_(std::move(report)),
      answerLimit_(answerLimit),
      worker_([this](Notification& n) { Deliver(n); }) {}

DesktopNotifier::~DesktopNotifier() {
  worker_.Stop();
  if (bus_ != nullptr) sd_bus_flush_close_unref(bus_);
}

void DesktopNotifier::Post(Notification n) { worker_.Submit(std::move(n)); }

void DesktopNotifier::WaitIdle() { worker_.WaitIdle(); }

void DesktopNotifier::Fail(const std::string& reason) {
  // A broken connection is opened afresh for the next notification.
  if (bus_ != nullptr) bus_ = sd_bus_flush_close_unref(bus_);
  if (reported_) return;
  reported_ = true;
  char line[1024];
  std::snprintf(line, sizeof line,
                win::Tr("quentor: desktop notifications cannot be shown (%s); the other warnings go on"),
                reason.c_str());
  report_(line);
}

void DesktopNotifier::Deliver(const Notification& n) {
  if (bus_ == nullptr) {
    const int r = sd_bus_open_user(&bus_);
    if (r < 0) {
      bus_ = nullptr;
      char reason[256];
      std::snprintf(reason, sizeof reason, win::Tr("no session bus: %s"), std::strerror(-r));
      Fail(reason);
      return;
    }
  }
  sd_bus_message* call = nullptr;
  int r = sd_bus_message_new_method_call(bus_, &call, kService, kPath, kInterface, "Notify");
  if (r >= 0) r = AppendNotify(call, lastId_, n);
  if (r < 0) {
    sd_bus_message_unref(call);
    Fail(std::strerror(-r));
    return;
  }
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  const auto usec = static_cast<std::uint64_t>(answerLimit_.count()) * 1000u;
  r = sd_bus_call(bus_, call, usec, &error, &reply);
  sd_bus_message_unref(call);
  if (r < 0) {
    std::string reason;
    if (sd_bus_error_has_name(&error, SD_BUS_ERROR_SERVICE_UNKNOWN) ||
        sd_bus_error_has_name(&error, SD_BUS_ERROR_NAME_HAS_NO_OWNER)) {
      reason = win::Tr("no notification server on the session bus");
    } else if (r == -ETIMEDOUT) {
      char text[128];
      std::snprintf(text, sizeof text, win::Tr("no answer within %g s"),
                    static_cast<double>(answerLimit_.count()) / 1000.0);
      reason = text;
    } else {
      reason = error.message != nullptr ? error.message : std::strerror(-r);
    }
    sd_bus_error_free(&error);
    Fail(reason);
    return;
  }
  std::uint32_t id = 0;
  if (sd_bus_message_read(reply, "u", &id) >= 0) lastId_ = id;
  sd_bus_message_unref(reply);
}
