// The configuration template that ships with the gate
// (dist/config/quengate.conf) against the parser: it shows every key the gate
// reads, commented out and at its default, so that an administrator finds
// each there; and as shipped it changes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "gate/gate_config.h"
#include "gate/ioports.h"
#include "tests/platform/temp_folder.h"

namespace {

using namespace gate;

const std::string kTemplate = std::string(QUENTOR_SOURCE_DIR) + "/dist/config/quengate.conf";

// The template's settings: its lines "#key = value", without the '#'. Prose
// comments ("# The bus ...") have a blank after the '#'.
std::vector<std::string> CommentedSettings(const std::string& text) {
  std::vector<std::string> settings;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    if (line.size() > 1 && line[0] == '#' && line[1] != ' ' && line.find(" = ") != std::string::npos) {
      settings.push_back(line.substr(1));
    }
  }
  return settings;
}

TEST(GateTemplate, ShowsEveryKeyCommentedOut) {
  const std::vector<std::string> settings = CommentedSettings(testing_support::ReadFile(kTemplate));
  ASSERT_FALSE(settings.empty()) << kTemplate;
  for (const std::string_view key : kGateConfigKeys) {
    bool shown = false;
    for (const std::string& s : settings) shown = shown || s.rfind(std::string(key) + " = ", 0) == 0;
    EXPECT_TRUE(shown) << "#" << key << " = ... is missing from " << kTemplate;
  }
}

TEST(GateTemplate, AsShippedChangesNothing) {
  GateConfig config;
  std::string error;
  ASSERT_TRUE(ParseGateConfig(testing_support::ReadFile(kTemplate), config, error)) << error;
  const GateConfig defaults;
  EXPECT_EQ(config.bus, defaults.bus);
  EXPECT_EQ(config.group, defaults.group);
  EXPECT_EQ(config.user, defaults.user);
  EXPECT_EQ(config.ioports, defaults.ioports);
  EXPECT_EQ(config.allow, defaults.allow);
  EXPECT_EQ(config.despiteDriver, defaults.despiteDriver);
  EXPECT_EQ(config.lockHoldSeconds, defaults.lockHoldSeconds);
}

// Each commented line, taken in, is valid and gives the default it claims
// (serve-despite-driver has none: its line is an example, of an allowed range).
TEST(GateTemplate, EveryCommentedSettingIsTheDefault) {
  std::string text;
  for (const std::string& s : CommentedSettings(testing_support::ReadFile(kTemplate))) text += s + "\n";
  GateConfig config;
  std::string error;
  ASSERT_TRUE(ParseGateConfig(text, config, error)) << error << "\n" << text;
  const GateConfig defaults;
  EXPECT_EQ(config.bus, defaults.bus);
  EXPECT_EQ(config.group, defaults.group);
  EXPECT_EQ(config.user, defaults.user);
  EXPECT_EQ(config.ioports.empty() ? kProcIoports : config.ioports, kProcIoports);
  EXPECT_EQ(config.allow, GateConfig::DefaultAllowList());
  EXPECT_EQ(config.lockHoldSeconds, defaults.lockHoldSeconds);
}

}  // namespace
