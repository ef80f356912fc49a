// What a running process may still do, from /proc/PID: its capability sets,
// no_new_privs and its root directory.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <string>

namespace testing_support {

// Takes a snapshot of a process from /proc: ReadPrivileges splits each status line into name and
// value and follows the root link, and the tests look values up by name, where an absent one reads
// "(missing)" and so can't pass for an empty value.
struct ProcessPrivileges {
  std::map<std::string, std::string> status;  // "CapEff" -> "0000000000000000", ...
  std::string root;                            // where /proc/PID/root leads

  std::string operator[](const std::string& key) const {
    const auto it = status.find(key);
    return it == status.end() ? "(missing)" : it->second;
  }
};

inline ProcessPrivileges ReadPrivileges(pid_t pid) {
  ProcessPrivileges p;
  const std::string folder = "/proc/" + std::to_string(pid);
  std::ifstream in(folder + "/status");
  for (std::string line; std::getline(in, line);) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::size_t value = line.find_first_not_of(" \t", colon + 1);
    p.status[line.substr(0, colon)] = value == std::string::npos ? "" : line.substr(value);
  }
  char buffer[4096];
  const ssize_t n = ::readlink((folder + "/root").c_str(), buffer, sizeof buffer);
  // readlink adds no terminating zero, so the length comes from n; on failure root stays empty.
  if (n > 0) p.root.assign(buffer, static_cast<std::size_t>(n));
  return p;
}

// Compared as text: 16 hexadecimal digits, as the kernel prints a 64-bit set.
inline constexpr const char kNoCapabilities[] = "0000000000000000";

}  // namespace testing_support
