// What a running process may still do, from /proc/PID: its ids, capability
// sets, no_new_privs, seccomp mode and its root directory.
#pragma once

#include <dirent.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace testing_support {

// Reads a process's state out of /proc as plain text for tests to compare: ReadPrivileges fills
// the status map and the root link for one pid, and ChildrenOf finds the pids to ask about when
// the process of interest is a child.
struct ProcessPrivileges {
  std::map<std::string, std::string> status;  // "CapEff" -> "0000000000000000", ...
  std::string root;                            // where /proc/PID/root leads

  std::string operator[](const std::string& key) const {
    const auto it = status.find(key);
    // An absent key stays distinct from one with an empty value.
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
    // Inner tabs stay: "Uid:\t0\t0\t0\t0" is stored as "0\t0\t0\t0".
    const std::size_t value = line.find_first_not_of(" \t", colon + 1);
    p.status[line.substr(0, colon)] = value == std::string::npos ? "" : line.substr(value);
  }
  char buffer[4096];
  const ssize_t n = ::readlink((folder + "/root").c_str(), buffer, sizeof buffer);
  // readlink adds no terminating null, so n gives the length; on failure root stays empty.
  if (n > 0) p.root.assign(buffer, static_cast<std::size_t>(n));
  return p;
}

inline constexpr const char kNoCapabilities[] = "0000000000000000";

// The processes whose parent is pid (from /proc/*/stat), in no order.
inline std::vector<pid_t> ChildrenOf(pid_t pid) {
  std::vector<pid_t> children;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return children;
  while (dirent* entry = ::readdir(proc)) {
    const pid_t candidate = static_cast<pid_t>(std::atoi(entry->d_name));
    // atoi gives 0 for names such as "self", which drops them.
    if (candidate <= 0) continue;
    std::ifstream in(std::string("/proc/") + entry->d_name + "/stat");
    std::string text;
    std::getline(in, text);
    // The command name may itself hold blanks and parentheses, so fields count from the last one:
    // "7 (a) b) S 1" leaves " S 1", parent 1.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(text.substr(close + 1));
    std::string state;
    pid_t parent = 0;
    if (rest >> state >> parent && parent == pid) children.push_back(candidate);
  }
  ::closedir(proc);
  return children;
}

}  // namespace testing_support
