/*
 * Looks up the service user by name and hands back its name, uid and primary gid, refusing uid 0
 * under whatever name it has.
 */
#include "gate/service_user.h"

#include <pwd.h>

#include "platform/system/translate.h"

namespace gate {

bool ResolveServiceUser(const std::string& name, ServiceUser& user, std::string& why) {
  struct passwd entry {};
  struct passwd* found = nullptr;
  char buffer[16384];
  // An unknown name returns 0 with found null, so both results must be tested.
  if (getpwnam_r(name.c_str(), &entry, buffer, sizeof buffer, &found) != 0 || found == nullptr) {
    why = win::Format(win::Tr("user %s does not exist (the package creates it: adduser --system %s; or "
                              "name another with --user)"),
                      name.c_str(), name.c_str());
    return false;
  }
  if (found->pw_uid == 0) {
    why = win::Format(win::Tr("user %s is root: the gate serves as a user of its own (--user)"), name.c_str());
    return false;
  }
  // Takes no pointer from found, whose strings lie in the local buffer.
  user = ServiceUser{name, found->pw_uid, found->pw_gid};
  return true;
}

}  // namespace gate
