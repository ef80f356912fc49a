/*
 * Scans the kernel's UDP table and returns the last field of the first row whose local port
 * matches.
 */
#include "bench/udp_drops.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

long long UdpSocketDrops(unsigned short port) {
  std::ifstream in("/proc/net/udp");
  std::string line;
  std::getline(in, line);  // the header
  char wanted[8];
  // The table writes ports as four upper-case hex digits, so 8080 is looked for as ":1F90".
  std::snprintf(wanted, sizeof wanted, ":%04X", port);
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string slot, local;
    fields >> slot >> local;
    if (local.size() < 5 || local.compare(local.size() - 5, 5, wanted) != 0) continue;
    std::string field, last;
    while (fields >> field) last = field;
    return std::atoll(last.c_str());
  }
  return -1;
}
