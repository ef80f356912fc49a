#include "gate/service_user.h"

#include <pwd.h>

namespace gate {

bool ResolveServiceUser(const std::string& name, ServiceUser& user, std::string& why) {
  struct passwd entry {};
  struct passwd* found = nullptr;
  char buffer[16384];
  if (getpwnam_r(name.c_str(), &entry, buffer, sizeof buffer, &found) != 0 || found == nullptr) {
    why = "user " + name + " does not exist (the package creates it: adduser --system " + name +
          "; or name another with --user)";
    return false;
  }
  if (found->pw_uid == 0) {
    why = "user " + name + " is root: the gate serves as a user of its own (--user)";
    return false;
  }
  user = ServiceUser{name, found->pw_uid, found->pw_gid};
  return true;
}

}  // namespace gate
