// Desktop notifications through the freedesktop.org Notifications interface
// (org.freedesktop.Notifications on the session bus), spoken with sd-bus of
// libsystemd: a monitor without a window maps no Qt library and must not
// start to for this.
//
// Each notification replaces the previous one of this monitor (the id the
// server gave it goes back as replaces_id), so a person sees the state of the
// moment, not a stack of old ones. Delivery runs on a thread of its own with a
// bounded wait for the server's answer; the caller never waits. When there is
// no session bus or no notification server, that is reported once per run
// and later notifications are still tried (a server may start later).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "monitor/latest_job_worker.h"

struct sd_bus;

// The urgency hint of freedesktop.org's Desktop Notifications (a byte).
enum class NotificationUrgency : std::uint8_t { kLow = 0, kNormal = 1, kCritical = 2 };

struct Notification {
  std::string summary;
  std::string body;
  NotificationUrgency urgency = NotificationUrgency::kNormal;
};

class DesktopNotifier {
 public:
  // One line for standard error, without its line end; notifier thread.
  using Report = std::function<void(const std::string& line)>;

  DesktopNotifier(Report report, std::chrono::milliseconds answerLimit);
  ~DesktopNotifier();  // waits for a delivery under way (at most answerLimit)
  DesktopNotifier(const DesktopNotifier&) = delete;
  DesktopNotifier& operator=(const DesktopNotifier&) = delete;

  // Sends n; a notification still waiting for its turn is replaced.
  void Post(Notification n);
  // Waits until nothing is being sent or waiting; for tests.
  void WaitIdle();

 private:
  void Deliver(const Notification& n);
  void Fail(const std::string& reason);

  Report report_;
  std::chrono::milliseconds answerLimit_;
  sd_bus* bus_ = nullptr;         // notifier thread; opened when first needed
  std::uint32_t lastId_ = 0;      // notifier thread: the server's id of the last one shown
  bool reported_ = false;         // notifier thread
  LatestJobWorker<Notification> worker_;  // last: its thread uses the members above
};
