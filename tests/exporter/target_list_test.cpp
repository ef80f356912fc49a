// Targets as HOST[:PORT]: what is accepted, the file's lines, merging.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exporter/target_list.h"

namespace {

using exporter::MergeTargets;
using exporter::ParseTargetList;
using exporter::ValidTarget;

// Tables and literal file texts are checked against exact results: ValidTarget judges a single
// entry, ParseTargetList splits a text into accepted targets and numbered error messages, and
// MergeTargets joins two lists. Order matters in the list comparisons, and a duplicate keeps its
// first place.
TEST(ValidTarget, HostAndOptionalPort) {
  // The port is judged by form as well as value: 000010005 is in range as a number and still
  // refused. An IPv6 address is refused even in brackets.
  const std::pair<const char*, bool> cases[] = {
      {"127.0.0.1", true},        {"127.0.0.1:10005", true},  {"mon-1.example.org:1", true},
      {"host_a:65535", true},     {"h:0", false},             {"h:65536", false},
      {"h:", false},              {":10005", false},          {"", false},
      {"h:10005:1", false},       {"h :1", false},            {"h:1x", false},
      {"a b", false},             {"h\"x", false},            {"h\n", false},
      {"[::1]:10005", false},     {"h:000010005", false},
  };
  for (const auto& [text, ok] : cases) EXPECT_EQ(ValidTarget(text), ok) << "'" << text << "'";
  // A host may have up to 253 characters; one more is refused.
  EXPECT_TRUE(ValidTarget(std::string(253, 'a')));
  EXPECT_FALSE(ValidTarget(std::string(254, 'a')));
}

TEST(ParseTargetList, LinesCommentsBlanksDuplicatesAndErrors) {
  const auto parsed = ParseTargetList(
      "# fleet\n"
      "  10.0.0.1  \n"
      "\n"
      "10.0.0.2:10100\r\n"
      "10.0.0.1\n"
      "   # indented comment\n"
      "bad host\n"
      "10.0.0.3:99999\n"
      "10.0.0.4");  // no newline at the end
  EXPECT_EQ(parsed.targets, (std::vector<std::string>{"10.0.0.1", "10.0.0.2:10100", "10.0.0.4"}));
  ASSERT_EQ(parsed.errors.size(), 2u);
  EXPECT_EQ(parsed.errors[0], "line 7: not HOST[:PORT] (PORT 1 to 65535): bad host");
  EXPECT_EQ(parsed.errors[1], "line 8: not HOST[:PORT] (PORT 1 to 65535): 10.0.0.3:99999");
}

TEST(ParseTargetList, JunkIsReportedReadably) {
  const auto parsed = ParseTargetList(std::string("a\x01\xff\n", 4));
  EXPECT_TRUE(parsed.targets.empty());
  ASSERT_EQ(parsed.errors.size(), 1u);
  EXPECT_EQ(parsed.errors[0], "line 1: not HOST[:PORT] (PORT 1 to 65535): a??");
}

TEST(MergeTargets, FirstThenNewOnesOfSecond) {
  EXPECT_EQ(MergeTargets({"a", "b"}, {"b", "c", "a", "d"}), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(MergeTargets({}, {"x"}), (std::vector<std::string>{"x"}));
}

}  // namespace
