/*
 * Feeds command lines to ParseGraphOptions and checks both the options it fills in and the status
 * it returns. An empty result means the program may go on, while a value is the status to end
 * with, and a refused command line also leaves a message on standard error. Spans are looked up
 * apart from the command line through FindSpan, whose result is an index into kSpans.
 */
#include "graph/graph_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace graph {
namespace {

// Takes the arguments by value because argv needs writable char pointers, which stay valid only
// while these strings live and the vector no longer grows. The program name goes in first and is
// counted, the closing null pointer is not: {"--timeout", "0"} gives an argc of 3.
std::optional<int> Parse(std::vector<std::string> args, GraphOptions& o) {
  args.insert(args.begin(), "quengraph");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return ParseGraphOptions(static_cast<int>(args.size()), argv.data(), o);
}

TEST(GraphOptionsTest, DefaultsAndEveryOption) {
  GraphOptions o;
  EXPECT_FALSE(Parse({}, o));
  EXPECT_EQ(o.host, "127.0.0.1");
  EXPECT_EQ(o.port, 10005);
  EXPECT_EQ(o.intervalMs, 2000);
  EXPECT_EQ(o.timeoutMs, 1000u);
  EXPECT_TRUE(o.output.empty());

  GraphOptions p;
  // Values come both as a separate argument and after an equals sign. The interval is given in
  // seconds, so 5 becomes 5000 ms, while the timeout is already in milliseconds.
  EXPECT_FALSE(Parse({"--timeout", "250", "--interval=5", "--log", "h.log", "--profile", "Q.INI", "--output",
                      "a.SVG", "--span", "7d", "--size", "640x480", "monitor.example:10100"},
                     p));
  EXPECT_EQ(p.timeoutMs, 250u);
  EXPECT_EQ(p.intervalMs, 5000);
  EXPECT_EQ(p.log, "h.log");
  EXPECT_EQ(p.profile, "Q.INI");
  EXPECT_EQ(p.output, "a.SVG");
  EXPECT_EQ(kSpans[p.span].length, 7 * kDayMs);
  EXPECT_EQ(p.width, 640);
  EXPECT_EQ(p.height, 480);
  EXPECT_EQ(p.host, "monitor.example");
  EXPECT_EQ(p.port, 10100);
  EXPECT_EQ(p.target, "monitor.example:10100");
}

TEST(GraphOptionsTest, BadArgumentsEndWithStatusTwo) {
  // Rows that give --span 1h together with --output are at fault in the size only.
  const std::vector<std::vector<std::string>> bad = {
      {"--timeout", "0"},      {"--timeout", "x"},        {"--interval", "0"},
      {"--interval", "1.5"},   {"--output", "a.jpg"},     {"--output", "a.png", "--span", "2h"},
      {"--span", "1h"},        {"--output", "a.png", "--size", "100x100"},
      {"--size", "640x"},      {"a", "b"},                {"host:0"},
      // The numbers as every option reads them: digits only.
      {"--output", "a.png", "--span", "1h", "--size", " +300x+300"},
      {"--output", "a.png", "--span", "1h", "--size", "640x480x2"},
      {"--output", "a.png", "--span", "1h", "--size", "640X480"},
      {"host:70000"},          {":10005"},                {"--nonsense"},
  };
  for (const auto& args : bad) {
    GraphOptions o;
    testing::internal::CaptureStderr();
    const std::optional<int> status = Parse(args, o);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(status) << args[0];
    EXPECT_EQ(*status, cli::kBadUsage) << args[0];
    EXPECT_EQ(err.rfind("quengraph: ", 0), 0u) << err;
  }
}

TEST(GraphOptionsTest, SpansByTheirWords) {
  const char* const words[] = {"10m", "1h", "6h", "24h", "7d"};
  const TimeMs lengths[] = {600000, 3600000, 21600000, 86400000, 604800000};
  for (std::size_t i = 0; i < std::size(words); ++i) {
    const std::optional<std::size_t> span = FindSpan(words[i]);
    ASSERT_TRUE(span) << words[i];
    EXPECT_EQ(kSpans[*span].length, lengths[i]);
  }
  EXPECT_FALSE(FindSpan("1d"));
}

}  // namespace
}  // namespace graph
