// The Prometheus text of a scrape: which samples appear for which replies,
// values that are not numbers left out, label escaping, the family order.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "exporter/metrics_format.h"

namespace {

using exporter::FormatMetrics;
using exporter::LabelValue;
using exporter::NumberText;
using exporter::TargetReading;

// Readings are built by hand, turned into text by FormatMetrics and compared as exact lists of
// sample lines. ExampleReading gives a complete answer whose fields SetField fills, zero-padded
// and cut at the field size, so a text of full length has no closing zero; tests then spoil parts
// of it, such as up, a value or the version. Samples strips comment lines and keeps the order, so
// a missing, extra or misplaced sample fails the comparison. One test reads the comment lines
// itself to check how families are grouped. NumberText and LabelValue are also tested alone.
void SetField(char (&field)[LM_FIELD_SIZE], const char* text) {
  std::memset(field, 0, LM_FIELD_SIZE);
  std::memcpy(field, text, std::min(std::strlen(text), LM_FIELD_SIZE));
}

// A monitor on the example board, measured, running, no warning.
TargetReading ExampleReading(const std::string& target) {
  TargetReading r;
  r.target = target;
  r.up = true;
  std::memcpy(r.status.Version, "1.50", 5);
  r.status.Running = 1;
  const char* texts[13] = {"45.5", "38.0", "30.0", "2.80", "1.50", "3.30", "5.01",
                           "-4.99", "12.00", "-12.02", "4500", "3013", "0"};
  // Pointers to whole arrays keep the field size in the type, which SetField's parameter needs.
  // The order must match texts: index 3 puts 2.80 in VID, index 10 puts 4500 in Fan1.
  char (*fields[13])[LM_FIELD_SIZE] = {&r.data.CPU, &r.data.PWR, &r.data.SYS, &r.data.VID, &r.data.VTT,
                                       &r.data.P33V, &r.data.P5V, &r.data.M5V, &r.data.P12V, &r.data.M12V,
                                       &r.data.Fan1, &r.data.Fan2, &r.data.Fan3};
  for (int i = 0; i < 13; ++i) SetField(*fields[i], texts[i]);
  return r;
}

std::vector<std::string> Samples(const std::string& text) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    // Without a final newline end is npos; substr then stops at the end of the text, and the last
    // step sets at to the size so that the loop ends.
    const std::string line = text.substr(at, end - at);
    if (!line.empty() && line[0] != '#') out.push_back(line);
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return out;
}

TEST(NumberText, TakesDecimalNumbersOnly) {
  struct Case {
    const char* field;  // up to 8 bytes, zero-padded
    const char* want;   // nullptr: no sample
  };
  // A leading blank or plus sign is dropped and a minus kept. A point needs digits on both sides,
  // and exponents, nan and inf give no value although strtod would take them.
  const Case cases[] = {
      {"45.5", "45.5"},     {"-12.02", "-12.02"}, {"0", "0"},         {"4500", "4500"},
      {" 5.0", "5.0"},      {"+5.01", "5.01"},    {"*", nullptr},     {"", nullptr},
      {"-", nullptr},       {"5.", nullptr},      {".5", nullptr},    {"1e3", nullptr},
      {"nan", nullptr},     {"inf", nullptr},     {"4.5 C", nullptr}, {"1.2.3", nullptr},
      {"--1", nullptr},     {"12345678", "12345678"},
  };
  for (const Case& c : cases) {
    char field[LM_FIELD_SIZE];
    SetField(field, c.field);
    const auto got = NumberText(field);
    if (c.want == nullptr) {
      EXPECT_FALSE(got) << "'" << c.field << "' gave " << got.value_or("");
    } else {
      ASSERT_TRUE(got) << c.field;
      EXPECT_EQ(*got, c.want);
    }
  }
}

TEST(NumberText, NeverReadsPastTheFieldNorStopsAtJunkBytes) {
  // Eight digits and no zero byte: the next field's bytes are not part of it.
  LMDATA data;
  std::memset(&data, 0, sizeof data);
  std::memcpy(data.CPU, "12345678", 8);
  // This 9 would show up as a ninth digit if the reader ran on from CPU, which its eight digits
  // fill.
  std::memcpy(data.PWR, "9", 1);
  EXPECT_EQ(NumberText(data.CPU).value_or(""), "12345678");
  // A bad byte spoils the whole field: the result is neither 4 nor 45.
  const char junk[LM_FIELD_SIZE] = {'4', '\xff', '5', 0};
  EXPECT_FALSE(NumberText(junk));
  const char zeroFirst[LM_FIELD_SIZE] = {0, '4', '5'};
  EXPECT_FALSE(NumberText(zeroFirst));
}

TEST(LabelValue, EscapesAndKeepsTextValidUtf8) {
  EXPECT_EQ(LabelValue("127.0.0.1:10005"), "127.0.0.1:10005");
  EXPECT_EQ(LabelValue("a\"b\\c\nd"), "a\\\"b\\\\c\\nd");
  // Each bad byte, 0xe9 with no continuation and the control byte 0x01, becomes one question mark.
  EXPECT_EQ(LabelValue(std::string("1.\xe9\x01", 4)), "1.??");
}

TEST(FormatMetrics, AnsweringMonitorHasEverySample) {
  const std::string text = FormatMetrics({ExampleReading("h1:10005")}, 0.25);
  // Values keep the text of the reply, so 38.0 does not become 38. The duration is printed with
  // six decimals, 0.25 as 0.250000.
  const std::vector<std::string> want = {
      "quentor_up{target=\"h1:10005\"} 1",
      "quentor_running{target=\"h1:10005\"} 1",
      "quentor_warning{target=\"h1:10005\"} 0",
      "quentor_temp_celsius{target=\"h1:10005\",sensor=\"CPU\"} 45.5",
      "quentor_temp_celsius{target=\"h1:10005\",sensor=\"PWR\"} 38.0",
      "quentor_temp_celsius{target=\"h1:10005\",sensor=\"SYS\"} 30.0",
      "quentor_fan_rpm{target=\"h1:10005\",fan=\"1\"} 4500",
      "quentor_fan_rpm{target=\"h1:10005\",fan=\"2\"} 3013",
      "quentor_fan_rpm{target=\"h1:10005\",fan=\"3\"} 0",
      "quentor_in_volts{target=\"h1:10005\",sensor=\"VID\"} 2.80",
      "quentor_in_volts{target=\"h1:10005\",sensor=\"VTT\"} 1.50",
      "quentor_in_volts{target=\"h1:10005\",sensor=\"3.3V\"} 3.30",
      "quentor_in_volts{target=\"h1:10005\",sensor=\"+5V\"} 5.01",
      "quentor_in_volts{target=\"h1:10005\",sensor=\"-5V\"} -4.99",
      "quentor_in_volts{target=\"h1:10005\",sensor=\"+12V\"} 12.00",
      "quentor_in_volts{target=\"h1:10005\",sensor=\"-12V\"} -12.02",
      "quentor_info{target=\"h1:10005\",version=\"1.50\",high_monitor=\"0\"} 1",
      "quentor_exporter_targets 1",
      "quentor_exporter_scrape_duration_seconds 0.250000",
  };
  EXPECT_EQ(Samples(text), want);
}

TEST(FormatMetrics, SilentMonitorHasOnlyUpZero) {
  TargetReading silent = ExampleReading("h2");
  silent.up = false;  // what it may have read before is not shown
  const std::vector<std::string> want = {
      "quentor_up{target=\"h2\"} 0",
      "quentor_exporter_targets 1",
      "quentor_exporter_scrape_duration_seconds 1.500000",
  };
  EXPECT_EQ(Samples(FormatMetrics({silent}, 1.5)), want);
}

TEST(FormatMetrics, UnmeasuredAndJunkValuesAreLeftOutNotZero) {
  TargetReading r = ExampleReading("h3");
  // Only the measured fields are cleared. The status stays, so up, running, warning and info are
  // still expected while temperatures and fans vanish altogether.
  std::memset(&r.data, 0, sizeof r.data);  // before the first measurement
  SetField(r.data.CPU, "*");
  SetField(r.data.Fan2, "x\x80y");
  SetField(r.data.M12V, "-12.02");
  r.status.Running = 0;
  r.status.Warning = 7;  // any non-zero byte is a warning
  r.status.HighMonitor = 1;
  const std::vector<std::string> want = {
      "quentor_up{target=\"h3\"} 1",
      "quentor_running{target=\"h3\"} 0",
      "quentor_warning{target=\"h3\"} 1",
      "quentor_in_volts{target=\"h3\",sensor=\"-12V\"} -12.02",
      "quentor_info{target=\"h3\",version=\"1.50\",high_monitor=\"1\"} 1",
      "quentor_exporter_targets 1",
      "quentor_exporter_scrape_duration_seconds 0.000000",
  };
  EXPECT_EQ(Samples(FormatMetrics({r}, 0)), want);
}

TEST(FormatMetrics, EachFamilyIsOneBlockWithHelpAndTypeBeforeItsSamples) {
  TargetReading down = ExampleReading("b");
  down.up = false;
  const std::string text = FormatMetrics({ExampleReading("a"), down, ExampleReading("c")}, 0.1);
  std::vector<std::string> seen;  // family names in the order of their TYPE lines
  std::string current;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    ASSERT_NE(end, std::string::npos) << "the text ends with a newline";
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    if (line.rfind("# TYPE ", 0) == 0) {
      // "# TYPE " is 7 characters long, so for quentor_up the name runs from 7 to the blank at 17
      // and has 10 characters.
      current = line.substr(7, line.find(' ', 7) - 7);
      for (const std::string& s : seen) ASSERT_NE(s, current) << "family " << current << " split";
      seen.push_back(current);
      EXPECT_EQ(line, "# TYPE " + current + " gauge");
    } else if (line.rfind("# HELP ", 0) == 0) {
      EXPECT_GT(line.size(), 8 + current.size());
    } else {
      // The name ends at the brace, or at the blank for a sample without labels such as
      // quentor_exporter_targets. It must be the family opened last.
      const std::string name = line.substr(0, line.find_first_of("{ "));
      EXPECT_EQ(name, current) << line;
    }
  }
  // Seven families carry a target label and two describe the exporter itself.
  EXPECT_EQ(seen.size(), 9u);
  // Targets stay in the order given, the silent one among them.
  const std::string ups = "quentor_up{target=\"a\"} 1\nquentor_up{target=\"b\"} 0\nquentor_up{target=\"c\"} 1\n";
  // Searching for the three lines as one string also shows that nothing stands between them.
  EXPECT_NE(text.find(ups), std::string::npos) << text;
  EXPECT_EQ(text.find("target=\"b\",sensor"), std::string::npos);
}

TEST(FormatMetrics, VersionFromTheReplyIsBoundedAndEscaped) {
  TargetReading r = ExampleReading("h4");
  // These bytes replace 1.50 and its closing zero, so the reader must stop at the field's size.
  // The quote is escaped and the last two bytes become question marks.
  std::memcpy(r.status.Version, "1\"5\xff\x01", 5);  // no zero byte, junk
  const std::string text = FormatMetrics({r}, 0);
  EXPECT_NE(text.find("quentor_info{target=\"h4\",version=\"1\\\"5??\",high_monitor=\"0\"} 1"), std::string::npos)
      << text;
}

}  // namespace
