// The display texts are formatted without the process locale; they must still
// be exactly what printf and atof/atoi give in the "C" locale.
#include "monitor/text_format.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

namespace {

std::string Printf(const char* format, double value) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

TEST(TextFormat, FixedMatchesPrintfOverTheSensorRanges) {
  std::setlocale(LC_NUMERIC, "C");
  // Temperatures: every half degree an LM75 or LM78 can give, with offsets.
  for (int half = -2 * 300; half <= 2 * 600; ++half) {
    const double t = half / 2.0;
    ASSERT_EQ(FormatFixed(t, 1), Printf("%2.1f", t)) << t;
    ASSERT_EQ(FormatFixed(static_cast<float>(t), 1), Printf("%2.1f", static_cast<float>(t)));
  }
  // Voltages: the LM78 conversions of every raw value, including values that
  // sit on a rounding boundary in binary.
  for (int raw = 0; raw < 256; ++raw) {
    const double values[] = {raw * 0.016, raw * 80.0 / 3000, raw * 192.0 / 3200,
                             raw * -192.0 / 3450, raw * -80.0 / 3300, raw * 0.005};
    for (double v : values) ASSERT_EQ(FormatFixed(v, 2), Printf("%2.2f", v)) << v;
  }
}

TEST(TextFormat, WidthPadsOnlyShortTexts) {
  EXPECT_EQ(FormatFixed(5.0, 0, 2), " 5");
  EXPECT_EQ(FormatFixed(45.5, 1), "45.5");
  EXPECT_EQ(FormatFixed(-0.001, 2), "-0.00");  // printf keeps the sign of a small negative
  EXPECT_EQ(FormatInt(0), "0");
  EXPECT_EQ(FormatInt(885), "885");
  EXPECT_EQ(FormatInt(-12), "-12");
}

TEST(TextFormat, FixedDoesNotFollowTheProcessLocale) {
  // A Qt program runs under the user's locale; try one with a decimal comma.
  const char* locales[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "C.UTF-8"};
  const char* chosen = nullptr;
  for (const char* l : locales) {
    if (std::setlocale(LC_NUMERIC, l) != nullptr) {
      chosen = l;
      break;
    }
  }
  EXPECT_EQ(FormatFixed(45.5, 1), "45.5");
  EXPECT_DOUBLE_EQ(TextToDouble("45.5"), 45.5);
  std::setlocale(LC_NUMERIC, "C");
  if (chosen == nullptr) GTEST_SKIP() << "no second locale installed";
}

struct ReadCase {
  const char* text;
};
class TextReading : public ::testing::TestWithParam<ReadCase> {};

TEST_P(TextReading, AgreesWithAtofAndAtoi) {
  std::setlocale(LC_NUMERIC, "C");
  const char* text = GetParam().text;
  EXPECT_DOUBLE_EQ(TextToDouble(text), std::atof(text)) << '"' << text << '"';
  EXPECT_EQ(TextToLong(text), std::atol(text)) << '"' << text << '"';
}

INSTANTIATE_TEST_SUITE_P(
    DisplayTexts, TextReading,
    ::testing::Values(ReadCase{"45.5"}, ReadCase{"60.0"}, ReadCase{"59.9"}, ReadCase{"0.0"},
                      ReadCase{"-5.5"}, ReadCase{"+12.5"}, ReadCase{"  7.25x"}, ReadCase{"*"},
                      ReadCase{""}, ReadCase{"<52.5"}, ReadCase{">30.0"}, ReadCase{"885"},
                      ReadCase{"0"}, ReadCase{"-"}, ReadCase{"--3"}, ReadCase{"- 3"},
                      ReadCase{".5"}, ReadCase{"5."}, ReadCase{"1e2"}, ReadCase{"\t\n3"}));

TEST(TextReading, LongClampsInsteadOfOverflowing) {
  EXPECT_EQ(TextToLong("99999999999999999999999"), std::numeric_limits<long>::max());
  EXPECT_EQ(TextToLong("-99999999999999999999999"), std::numeric_limits<long>::min());
}

}  // namespace
