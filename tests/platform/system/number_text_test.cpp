// Numbers, ports and blanks as every program reads them, as tables.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/system/number_text.h"

namespace {

using Value = std::optional<unsigned long>;

TEST(NumberText, DecimalDigitsOnlyUpToTheLimit) {
  const struct {
    const char* text;
    unsigned long max;
    Value want;
  } cases[] = {
      {"0", 10, 0UL},
      {"1", 1, 1UL},
      {"2", 1, std::nullopt},
      {"9", 8, std::nullopt},
      {"10", 10, 10UL},
      {"11", 10, std::nullopt},
      {"0010", 10, 10UL},
      {"", 10, std::nullopt},
      {"-1", 10, std::nullopt},
      {"+1", 10, std::nullopt},
      {" 1", 10, std::nullopt},
      {"1 ", 10, std::nullopt},
      {"0x1", 10, std::nullopt},
      {"60000", 60000, 60000UL},
      {"60001", 60000, std::nullopt},
      {"4294967295", 4294967295UL, 4294967295UL},
      {"4294967296", 4294967295UL, std::nullopt},
      // Far more digits than fit: refused, not wrapped round to a small value.
      {"18446744073709551617", 4294967295UL, std::nullopt},
      {"18446744073709551615", ~0UL, ~0UL},
      {"18446744073709551616", ~0UL, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(win::ParseDecimal(c.text, c.max), c.want) << '"' << c.text << '"';
}

TEST(NumberText, NumberIsDecimalOrHexadecimal) {
  const struct {
    const char* text;
    unsigned long max;
    Value want;
  } cases[] = {
      {"0x295", 0xFFFF, 0x295UL}, {"0XE800", 0xFFFF, 0xE800UL}, {"0xffff", 0xFFFF, 0xFFFFUL},
      {"0x10000", 0xFFFF, std::nullopt}, {"0x", 0xFFFF, std::nullopt}, {"0xg", 0xFFFF, std::nullopt},
      {"65535", 0xFFFF, 65535UL}, {"ff", 0xFFFF, std::nullopt}, {"0", 0, 0UL}, {"1", 0, std::nullopt},
      {"0x2", 1, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(win::ParseNumber(c.text, c.max), c.want) << '"' << c.text << '"';
}

TEST(NumberText, PortIsOneTo65535) {
  EXPECT_EQ(win::ParsePort("1"), std::optional<std::uint16_t>(1));
  EXPECT_EQ(win::ParsePort("10005"), std::optional<std::uint16_t>(10005));
  EXPECT_EQ(win::ParsePort("65535"), std::optional<std::uint16_t>(65535));
  EXPECT_EQ(win::ParsePort("08080"), std::optional<std::uint16_t>(8080));
  for (const char* bad : {"0", "65536", "", "x", "-1", "99999999999999999999", "000009", " 1", "+1"}) {
    EXPECT_EQ(win::ParsePort(bad), std::nullopt) << bad;
  }
}

TEST(NumberText, TrimTakesBlanksFromBothEnds) {
  EXPECT_EQ(win::Trim(" \t a b \r\n"), "a b");
  EXPECT_EQ(win::Trim("\f\va\v"), "a");
  EXPECT_EQ(win::Trim("   "), "");
  EXPECT_EQ(win::Trim(""), "");
  EXPECT_EQ(win::Trim("x"), "x");
}

}  // namespace

TEST(NumberText, HostAndPortSplitAtTheLastColon) {
  const struct {
    const char* text;
    bool ok;
    const char* host;
    std::uint16_t port;
  } cases[] = {
      {"h", true, "h", 10005},          {"h:1", true, "h", 1},      {"a:b:80", true, "a:b", 80},
      {":80", true, "", 80},            {"h:", false, "h", 10005},  {"h:0", false, "h", 10005},
      {"h:000009", false, "h", 10005},  {"h:x", false, "h", 10005},
  };
  for (const auto& c : cases) {
    std::string host;
    std::uint16_t port = 0;
    EXPECT_EQ(win::SplitHostPort(c.text, 10005, host, port), c.ok) << c.text;
    EXPECT_EQ(host, c.host) << c.text;
    EXPECT_EQ(port, c.port) << c.text;
  }
}
