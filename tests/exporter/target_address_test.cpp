// Targets turned into addresses: numbers without a lookup, names looked up
// (all of a call together), each target in its place.
#include "exporter/target_address.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <vector>

namespace {

std::string Text(const std::optional<sockaddr_in>& a) {
  if (!a) return "none";
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &a->sin_addr, text, sizeof text);
  return std::string(text) + ":" + std::to_string(ntohs(a->sin_port));
}

std::vector<std::string> Resolve(const std::vector<std::string>& targets, bool abandoned = false) {
  const std::atomic<bool> flag{abandoned};
  std::vector<std::string> out;
  for (const auto& a : exporter::ResolveTargets(targets, flag)) out.push_back(Text(a));
  return out;
}

// localhost is in every /etc/hosts: a name that needs no name server.
TEST(ResolveTargets, EachTargetInItsPlaceNamesAndNumbersMixed) {
  EXPECT_EQ(Resolve({"127.0.0.2:5", "localhost:6", "10.1.2.3", "localhost", "255.255.255.255", "127.0.0.1:0",
                     "localhost:x", "127.0.0.1:000009", "localhost:7"}),
            (std::vector<std::string>{"127.0.0.2:5", "127.0.0.1:6", "10.1.2.3:10005", "127.0.0.1:10005", "none",
                                      "none", "none", "none", "127.0.0.1:7"}));
  EXPECT_TRUE(Resolve({}).empty());
}

// Abandoned: the numbers still stand, no name is looked up.
TEST(ResolveTargets, AnAbandonedCallLooksNothingUp) {
  EXPECT_EQ(Resolve({"127.0.0.1:5", "localhost:6"}, true), (std::vector<std::string>{"127.0.0.1:5", "none"}));
}

}  // namespace
