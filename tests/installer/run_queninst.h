// Runs the queninst program as a separate process with a given command line,
// environment additions and, on request, without the rights of the caller,
// and collects its exit status and both output streams.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct QueninstRun {
  std::vector<std::string> args;            // after the program name
  std::optional<std::string> programName;   // argv[0]; nullopt: an empty argv
  std::vector<std::string> environment;     // "NAME=value", added to the caller's
  std::string workingFolder;                // empty: the caller's
  std::string program;                      // empty: this build's (QueninstPath)
  // As root: the child becomes nobody (uid/gid 65534, no supplementary
  // groups) before the exec. Otherwise it already runs without root's rights.
  bool unprivileged = false;
};

struct QueninstOutcome {
  int status = -1;  // exit status 0..255, or 1000 + signal number
  std::string out;
  std::string err;
};

std::string QueninstPath();
QueninstOutcome RunQueninst(const QueninstRun& run);
