// quenexporter's command line: values, both option forms, errors as one line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exporter/exporter_options.h"

namespace {

using exporter::ExporterOptions;
using exporter::OptionsOutcome;
using exporter::ParseExporterOptions;

// Parse turns a list of arguments into the count and pointer array that main receives, runs
// ParseExporterOptions on them and hands back outcome, options and error text together. Every call
// fills a new Parsed, so no test sees values left by another. The tests read the options after
// kRun, only the outcome for help and version, and the exact error text for kBad.
struct Parsed {
  OptionsOutcome outcome;
  ExporterOptions options;
  std::string error;
};

Parsed Parse(std::vector<std::string> args) {
  // The program name goes in before the loop takes any pointer, because an insertion moves the
  // strings and would leave earlier pointers dangling.
  args.insert(args.begin(), "quenexporter");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  Parsed p;
  // args.size() counts the program name but not the closing null, as argc does: one option gives
  // 2, and argv[2] is null.
  p.outcome = ParseExporterOptions(static_cast<int>(args.size()), argv.data(), p.options, p.error);
  return p;
}

TEST(ExporterOptions, AllOptionsInBothForms) {
  const Parsed p = Parse({"--listen=127.0.0.1:9123", "--timeout", "250", "h1", "--targets=/etc/t", "h2:10100", "h1"});
  ASSERT_EQ(p.outcome, OptionsOutcome::kRun) << p.error;
  EXPECT_EQ(p.options.listenHost, "127.0.0.1");
  EXPECT_EQ(p.options.listenPort, 9123);
  EXPECT_EQ(p.options.timeoutMs, 250u);
  EXPECT_EQ(p.options.targetsFile, "/etc/t");
  EXPECT_EQ(p.options.targets, (std::vector<std::string>{"h1", "h2:10100"}));
}

TEST(ExporterOptions, DefaultsAndTheEndOfOptions) {
  // The brackets set the IPv6 address apart from the port and are not kept in listenHost. Port 0
  // is accepted here, while a target's port starts at 1.
  const Parsed p = Parse({"--listen", "[::1]:0", "--", "h3"});
  ASSERT_EQ(p.outcome, OptionsOutcome::kRun) << p.error;
  EXPECT_EQ(p.options.listenHost, "::1");
  EXPECT_EQ(p.options.listenPort, 0);
  EXPECT_EQ(p.options.timeoutMs, 500u);
  EXPECT_TRUE(p.options.targetsFile.empty());
  EXPECT_EQ(p.options.targets, (std::vector<std::string>{"h3"}));
}

TEST(ExporterOptions, HelpAndVersion) {
  EXPECT_EQ(Parse({"--help"}).outcome, OptionsOutcome::kHelp);
  EXPECT_EQ(Parse({"--listen", "x:1", "--version"}).outcome, OptionsOutcome::kVersion);
}

TEST(ExporterOptions, BadArgumentsAreOneLine) {
  // The limits are tried from just outside: 65536 for the port, 0 and 60001 for the time-out.
  // ::1:9100 fails for want of brackets.
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{}, "--listen ADDR:PORT is required"},
      {{"h1"}, "--listen ADDR:PORT is required"},
      {{"--listen"}, "option '--listen' requires an argument"},
      {{"--listen", "9100"}, "--listen: not ADDR:PORT (PORT 0 to 65535): 9100"},
      {{"--listen", ":9100"}, "--listen: not ADDR:PORT (PORT 0 to 65535): :9100"},
      {{"--listen", "h:65536"}, "--listen: not ADDR:PORT (PORT 0 to 65535): h:65536"},
      {{"--listen", "::1:9100"}, "--listen: not ADDR:PORT (PORT 0 to 65535): ::1:9100"},
      {{"--listen", "h:1", "--timeout", "0"}, "--timeout: not a number of milliseconds from 1 to 60000: 0"},
      {{"--listen", "h:1", "--timeout=60001"}, "--timeout: not a number of milliseconds from 1 to 60000: 60001"},
      {{"--listen", "h:1", "--timeout", "-5"}, "--timeout: not a number of milliseconds from 1 to 60000: -5"},
      {{"--listen", "h:1", "--targets="}, "--targets: an empty file name"},
      {{"--listen", "h:1", "--frobnicate"}, "unrecognized option '--frobnicate'"},
      {{"--listen", "h:1", "-x"}, "unrecognized option '-x'"},
      {{"--listen", "h:1", "bad host"}, "not HOST[:PORT] (PORT 1 to 65535): bad host"},
  };
  for (const auto& [args, want] : cases) {
    const Parsed p = Parse(args);
    EXPECT_EQ(p.outcome, OptionsOutcome::kBad) << want;
    EXPECT_EQ(p.error, want);
    EXPECT_EQ(p.error.find('\n'), std::string::npos);
  }
}

}  // namespace
