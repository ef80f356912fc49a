// A notification server of the tests' own: owns org.freedesktop.Notifications
// on the bus that DBUS_SESSION_BUS_ADDRESS names, answers Notify as a
// server does (a new id, or the id it replaces) and records every call as one
// line of RECORD:
//   replaces=N<TAB>urgency=U<TAB>id=N<TAB>summary=S<TAB>body=B
// with the line ends of the body written as \n. Prints "ready" on standard
// output once the name is owned. Runs until it is killed.
//
// notification_server [--hang] RECORD
//   --hang: records each Notify but never answers it (a server that hangs).
#include <systemd/sd-bus.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

FILE* record = nullptr;
std::uint32_t nextId = 1;
bool hang = false;

std::string Escaped(const char* text) {
  std::string out;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p == '\n') out += "\\n";
    else if (*p == '\t') out += "\\t";
    else out += *p;
  }
  return out;
}

int Notify(sd_bus_message* m, void*, sd_bus_error*) {
  const char *app = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
  std::uint32_t replaces = 0;
  int r = sd_bus_message_read(m, "susss", &app, &replaces, &icon, &summary, &body);
  if (r < 0) return r;
  if ((r = sd_bus_message_skip(m, "as")) < 0) return r;
  int urgency = -1;
  if ((r = sd_bus_message_enter_container(m, 'a', "{sv}")) < 0) return r;
  while ((r = sd_bus_message_enter_container(m, 'e', "sv")) > 0) {
    const char* key = nullptr;
    if ((r = sd_bus_message_read(m, "s", &key)) < 0) return r;
    if (std::strcmp(key, "urgency") == 0) {
      std::uint8_t u = 0;
      if ((r = sd_bus_message_read(m, "v", "y", &u)) < 0) return r;
      urgency = u;
    } else if ((r = sd_bus_message_skip(m, "v")) < 0) {
      return r;
    }
    if ((r = sd_bus_message_exit_container(m)) < 0) return r;
  }
  if (r < 0) return r;
  if ((r = sd_bus_message_exit_container(m)) < 0) return r;
  const std::uint32_t id = replaces != 0 ? replaces : nextId++;
  std::fprintf(record, "replaces=%u\turgency=%d\tid=%u\tsummary=%s\tbody=%s\n", replaces, urgency, id,
               Escaped(summary).c_str(), Escaped(body).c_str());
  std::fflush(record);
  if (hang) {
    sd_bus_message_ref(m);  // kept, never answered
    return 1;
  }
  return sd_bus_reply_method_return(m, "u", id);
}

int Capabilities(sd_bus_message* m, void*, sd_bus_error*) {
  sd_bus_message* reply = nullptr;
  int r = sd_bus_message_new_method_return(m, &reply);
  if (r >= 0) r = sd_bus_message_append(reply, "as", 1, "body");
  if (r >= 0) r = sd_bus_send(nullptr, reply, nullptr);
  sd_bus_message_unref(reply);
  return r;
}

int ServerInformation(sd_bus_message* m, void*, sd_bus_error*) {
  return sd_bus_reply_method_return(m, "ssss", "test-notifications", "quentor tests", "1", "1.2");
}

int CloseNotification(sd_bus_message* m, void*, sd_bus_error*) {
  return sd_bus_reply_method_return(m, "");
}

const sd_bus_vtable kVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Notify", "susssasa{sv}i", "u", Notify, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetCapabilities", "", "as", Capabilities, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetServerInformation", "", "ssss", ServerInformation, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("CloseNotification", "u", "", CloseNotification, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END};

}  // namespace

int main(int argc, char** argv) {
  hang = argc == 3 && std::strcmp(argv[1], "--hang") == 0;
  if (argc != 2 && !hang) {
    std::fprintf(stderr, "usage: notification_server [--hang] RECORD\n");
    return 2;
  }
  record = std::fopen(argv[argc - 1], "a");
  if (record == nullptr) return 1;
  sd_bus* bus = nullptr;
  int r = sd_bus_open_user(&bus);
  if (r >= 0) {
    r = sd_bus_add_object_vtable(bus, nullptr, "/org/freedesktop/Notifications",
                                 "org.freedesktop.Notifications", kVtable, nullptr);
  }
  if (r >= 0) r = sd_bus_request_name(bus, "org.freedesktop.Notifications", 0);
  if (r < 0) {
    std::fprintf(stderr, "notification_server: %s\n", std::strerror(-r));
    return 1;
  }
  std::printf("ready\n");
  std::fflush(stdout);
  for (;;) {
    r = sd_bus_process(bus, nullptr);
    if (r < 0) return 1;
    if (r > 0) continue;
    if (sd_bus_wait(bus, UINT64_MAX) < 0) return 1;
  }
}
