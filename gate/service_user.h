// The system user the gate serves as (default quengate, created by the
// package; --user or the configuration's "user" names another): looked up
// at start, while the user database is in view, and taken on by the server
// process once its start-up steps are done (gate/confinement.h).
#pragma once

#include <sys/types.h>

#include <string>

namespace gate {

constexpr const char* kDefaultServiceUser = "quengate";

struct ServiceUser {
  std::string name;
  uid_t uid = 0;
  gid_t gid = 0;  // the user's primary group
};

// false with why for a user that does not exist or is uid 0.
bool ResolveServiceUser(const std::string& name, ServiceUser& user, std::string& why);

}  // namespace gate
