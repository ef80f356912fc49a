// quenexporter's command line: values, both option forms, errors as one line
// with the manners every program here shares.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "exporter/exporter_options.h"

namespace {

using exporter::ExporterOptions;
using exporter::ParseExporterOptions;

struct Parsed {
  std::optional<int> status;
  ExporterOptions options;
  std::string out;
  std::string err;
};

Parsed Parse(std::vector<std::string> args) {
  args.insert(args.begin(), "quenexporter");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  Parsed p;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  p.status = ParseExporterOptions(static_cast<int>(args.size()), argv.data(), p.options);
  p.err = testing::internal::GetCapturedStderr();
  p.out = testing::internal::GetCapturedStdout();
  return p;
}

TEST(ExporterOptions, AllOptionsInBothForms) {
  const Parsed p = Parse({"--listen=127.0.0.1:9123", "--timeout", "250", "h1", "--targets=/etc/t", "h2:10100", "h1"});
  ASSERT_EQ(p.status, std::nullopt) << p.err;
  EXPECT_EQ(p.options.listenHost, "127.0.0.1");
  EXPECT_EQ(p.options.listenPort, 9123);
  EXPECT_EQ(p.options.timeoutMs, 250u);
  EXPECT_EQ(p.options.targetsFile, "/etc/t");
  EXPECT_EQ(p.options.targets, (std::vector<std::string>{"h1", "h2:10100"}));
}

TEST(ExporterOptions, DefaultsAndTheEndOfOptions) {
  const Parsed p = Parse({"--listen", "[::1]:0", "--", "h3"});
  ASSERT_EQ(p.status, std::nullopt) << p.err;
  EXPECT_EQ(p.options.listenHost, "::1");
  EXPECT_EQ(p.options.listenPort, 0);
  EXPECT_EQ(p.options.timeoutMs, 500u);
  EXPECT_TRUE(p.options.targetsFile.empty());
  EXPECT_EQ(p.options.targets, (std::vector<std::string>{"h3"}));
}

TEST(ExporterOptions, HelpAndVersionInBothSpellings) {
  for (const char* help : {"--help", "-h"}) {
    const Parsed p = Parse({help});
    EXPECT_EQ(p.status, 0) << help;
    EXPECT_EQ(p.out.rfind("usage: quenexporter --listen ADDR:PORT", 0), 0u) << p.out;
    EXPECT_NE(p.out.find("--timeout MS"), std::string::npos) << p.out;
    EXPECT_EQ(p.err, "");
  }
  const Parsed v = Parse({"--listen", "x:1", "--version"});
  EXPECT_EQ(v.status, 0);
  EXPECT_EQ(v.out.rfind("quenexporter (QUENTOR) ", 0), 0u) << v.out;
}

TEST(ExporterOptions, BadArgumentsAreOneLineAndTheUsage) {
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{}, "--listen ADDR:PORT is required"},
      {{"h1"}, "--listen ADDR:PORT is required"},
      {{"--listen"}, "option '--listen' needs a value"},
      {{"--listen", "9100"}, "--listen takes ADDR:PORT or [ADDR]:PORT with PORT 0 to 65535, not '9100'"},
      {{"--listen", ":9100"}, "--listen takes ADDR:PORT or [ADDR]:PORT with PORT 0 to 65535, not ':9100'"},
      {{"--listen", "h:65536"}, "--listen takes ADDR:PORT or [ADDR]:PORT with PORT 0 to 65535, not 'h:65536'"},
      {{"--listen", "::1:9100"}, "--listen takes ADDR:PORT or [ADDR]:PORT with PORT 0 to 65535, not '::1:9100'"},
      {{"--listen", "h:1", "--timeout", "0"}, "--timeout takes milliseconds from 1 to 60000, not '0'"},
      {{"--listen", "h:1", "--timeout=60001"}, "--timeout takes milliseconds from 1 to 60000, not '60001'"},
      {{"--listen", "h:1", "--timeout", "-5"}, "--timeout takes milliseconds from 1 to 60000, not '-5'"},
      {{"--listen", "h:1", "--timeout", "99999999999999999999"},
       "--timeout takes milliseconds from 1 to 60000, not '99999999999999999999'"},
      {{"--listen", "h:1", "--targets="}, "--targets needs a file name"},
      {{"--listen", "h:1", "--frobnicate"}, "unknown option '--frobnicate'"},
      {{"--listen", "h:1", "-x"}, "unknown option '-x'"},
      {{"--listen", "h:1", "bad host"}, "bad target 'bad host': not HOST[:PORT] with PORT 1 to 65535"},
      {{"--listen", "h:1", "h:0"}, "bad target 'h:0': not HOST[:PORT] with PORT 1 to 65535"},
  };
  for (const auto& [args, want] : cases) {
    const Parsed p = Parse(args);
    EXPECT_EQ(p.status, 2) << want;
    EXPECT_EQ(p.err.substr(0, p.err.find('\n')), std::string("quenexporter: ") + want);
    EXPECT_NE(p.err.find("\nusage: quenexporter --listen"), std::string::npos) << p.err;
    EXPECT_EQ(p.out, "");
  }
}

}  // namespace
