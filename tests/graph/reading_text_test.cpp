/*
 * Checks the conversion between the monitor's text fields and numbers, in both directions, and the
 * sorting of whole records into readings, empty and foreign. The record tests start from one
 * complete example record and overwrite a single field, so the changed field alone accounts for a
 * different verdict.
 */
#include "graph/reading_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace graph {
namespace {

TEST(ReadNumberTest, TakesTheMonitorsTextsOnly) {
  struct Case {
    const char* text;
    bool number;
    float value;
  };
  const Case cases[] = {
      {"45.5", true, 45.5f}, {"-4.99", true, -4.99f}, {"4500", true, 4500.0f}, {"0", true, 0.0f},
      {"-12.02", true, -12.02f}, {"", false, 0}, {"*", false, 0}, {"-", false, 0}, {"12V", false, 0},
      {"1e3", false, 0}, {"inf", false, 0}, {"nan", false, 0}, {" 45.5", false, 0}, {"4.5.5", false, 0},
      {"5-", false, 0}, {"45,5", false, 0}, {".", false, 0},
  };
  for (const Case& c : cases) {
    const std::optional<float> v = ReadNumber(c.text);
    EXPECT_EQ(v.has_value(), c.number) << c.text;
    // A mismatch in has_value is already reported above; this guard keeps an empty optional from
    // being dereferenced.
    if (v && c.number) {
      EXPECT_FLOAT_EQ(*v, c.value) << c.text;
    }
  }
}

TEST(FormatReadingTest, FixedDecimalsWithoutTheLocale) {
  EXPECT_EQ(FormatReading(45.5, 1), "45.5");
  // The float nearest -4.99 is slightly off, so this also needs rounding to two decimals.
  EXPECT_EQ(FormatReading(-4.99f, 2), "-4.99");
  EXPECT_EQ(FormatReading(4500, 0), "4500");
  EXPECT_EQ(FormatReading(38, 1), "38.0");
}

// The text must be shorter than LM_FIELD_SIZE: nothing checks its length, and the zero fill
// supplies the terminator.
void Put(char (&field)[LM_FIELD_SIZE], const char* text) {
  std::memset(field, 0, LM_FIELD_SIZE);
  std::memcpy(field, text, std::strlen(text));
}

// The struct starts uninitialised, so every field ReadRecord looks at has to be put here.
LMDATA ExampleRecord() {
  LMDATA d;
  Put(d.CPU, "45.5"); Put(d.PWR, "38.0"); Put(d.SYS, "30.0");
  Put(d.VID, "2.80"); Put(d.VTT, "1.50"); Put(d.P33V, "3.30"); Put(d.P5V, "5.01");
  Put(d.M5V, "-4.99"); Put(d.P12V, "12.00"); Put(d.M12V, "-12.02");
  Put(d.Fan1, "4500"); Put(d.Fan2, "3013"); Put(d.Fan3, "0");
  return d;
}

TEST(ReadRecordTest, PutsTheRecordsFieldsInSeriesOrder) {
  Sample s;
  ASSERT_EQ(ReadRecord(ExampleRecord(), s), RecordCheck::Readings);
  // The fans stand fourth to sixth, before the voltages, and Fan3's "0" is a real reading of 0.
  const float expected[kSeriesCount] = {45.5f, 38.0f, 30.0f, 4500, 3013, 0,     2.80f,
                                        1.50f, 3.30f, 5.01f, -4.99f, 12.00f, -12.02f};
  for (std::size_t i = 0; i < kSeriesCount; ++i) EXPECT_FLOAT_EQ(s.values[i], expected[i]) << kSeries[i].name;
}

TEST(ReadRecordTest, TellsAnEmptyRecordAndAForeignOneApart) {
  Sample s;
  LMDATA zero{};
  EXPECT_EQ(ReadRecord(zero, s), RecordCheck::Empty);
  EXPECT_FALSE(s.Has(0));

  LMDATA unplaced = ExampleRecord();
  // A lone "*" costs only its own series; the record still counts as readings.
  Put(unplaced.Fan3, "*");
  EXPECT_EQ(ReadRecord(unplaced, s), RecordCheck::Readings);
  EXPECT_FALSE(s.Has(SeriesIndex("Fan3")));
  EXPECT_TRUE(s.Has(SeriesIndex("Fan2")));

  LMDATA filled;
  std::memset(&filled, 0xFF, sizeof filled);  // what a short reply would leave
  EXPECT_EQ(ReadRecord(filled, s), RecordCheck::Foreign);
  LMDATA text = ExampleRecord();
  Put(text.P5V, "hello");
  EXPECT_EQ(ReadRecord(text, s), RecordCheck::Foreign);
  LMDATA partly = ExampleRecord();
  // One empty field among filled ones is foreign, unlike the all-zero record above.
  Put(partly.SYS, "");
  EXPECT_EQ(ReadRecord(partly, s), RecordCheck::Foreign);
  LMDATA unterminated = ExampleRecord();
  // All digits, so only the missing terminator can get it refused.
  std::memset(unterminated.Fan1, '7', LM_FIELD_SIZE);
  EXPECT_EQ(ReadRecord(unterminated, s), RecordCheck::Foreign);
}

}  // namespace
}  // namespace graph
