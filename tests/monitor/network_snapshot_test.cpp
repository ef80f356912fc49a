// NetworkData: the LMDATA layout of the thirteen texts, zero padding, a text
// wider than 7 characters sent as no reading, and a reader that never sees half of a refresh.
#include "monitor/network_snapshot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "monitor/display_texts.h"

namespace {

// Takes all eight bytes, zeros included, so a comparison also checks the padding after the text.
std::string Field(const char (&field)[8]) { return std::string(field, 8); }

// Sets all thirteen texts by group: three temperatures, seven voltages and three fan speeds.
void Fill(DisplayTexts& t, const std::string& temperature, const std::string& volts,
          const std::string& rpm) {
  for (SharedText* text : {&t.CPU, &t.PWR, &t.SYS}) text->Set(temperature);
  for (SharedText* text : {&t.VID, &t.VTT, &t.P33V, &t.P5V, &t.M5V, &t.P12V, &t.M12V}) {
    text->Set(volts);
  }
  for (SharedText* text : {&t.Fan1, &t.Fan2, &t.Fan3}) text->Set(rpm);
}

TEST(NetworkSnapshot, AllZeroBeforeTheFirstRefresh) {
  NetworkSnapshot snapshot;
  const LMDATA data = snapshot.Read();
  const unsigned char zero[sizeof(LMDATA)] = {};
  // Compares the bytes of the whole record, not the texts, so a stray byte behind a terminator
  // would fail too.
  EXPECT_EQ(std::memcmp(&data, zero, sizeof data), 0);
}

TEST(NetworkSnapshot, TextsGoToTheirFieldsInWireOrder) {
  DisplayTexts t;
  t.CPU.Set("45.5");
  t.PWR.Set("38.0");
  t.SYS.Set("30.0");
  t.Fan1.Set("4821");
  t.Fan2.Set("0");
  t.Fan3.Set("885");
  t.VID.Set("2.00");
  t.VTT.Set("1.50");
  t.P33V.Set("3.30");
  t.P5V.Set("4.99");
  t.M5V.Set("-4.99");
  t.P12V.Set("12.00");
  t.M12V.Set("-11.97");
  NetworkSnapshot snapshot;
  snapshot.Refresh(t);
  const LMDATA d = snapshot.Read();
  // Fills a four-character text up to the field's eight bytes; texts of another length get their
  // own count, such as two zeros after the six characters of -11.97.
  const std::string z(4, '\0');
  EXPECT_EQ(Field(d.CPU), "45.5" + z);
  EXPECT_EQ(Field(d.PWR), "38.0" + z);
  EXPECT_EQ(Field(d.SYS), "30.0" + z);
  EXPECT_EQ(Field(d.VID), "2.00" + z);
  EXPECT_EQ(Field(d.VTT), "1.50" + z);
  EXPECT_EQ(Field(d.P33V), "3.30" + z);
  EXPECT_EQ(Field(d.P5V), "4.99" + z);
  EXPECT_EQ(Field(d.M5V), "-4.99" + std::string(3, '\0'));
  EXPECT_EQ(Field(d.P12V), "12.00" + std::string(3, '\0'));
  EXPECT_EQ(Field(d.M12V), "-11.97" + std::string(2, '\0'));
  EXPECT_EQ(Field(d.Fan1), "4821" + z);
  EXPECT_EQ(Field(d.Fan2), "0" + std::string(7, '\0'));
  EXPECT_EQ(Field(d.Fan3), "885" + std::string(5, '\0'));
}

TEST(NetworkSnapshot, AShorterTextLeavesNoRestOfTheLongerOne) {
  DisplayTexts t;
  // Nearly fills the fields first. Were only 45.5 and its terminator then written over -105.50,
  // the old 50 would remain in bytes 5 and 6.
  Fill(t, "-105.50", "-11.97", "1350000");
  NetworkSnapshot snapshot;
  snapshot.Refresh(t);
  Fill(t, "45.5", "1.5", "7");
  snapshot.Refresh(t);
  const LMDATA d = snapshot.Read();
  EXPECT_EQ(Field(d.CPU), "45.5" + std::string(4, '\0'));
  EXPECT_EQ(Field(d.M12V), "1.5" + std::string(5, '\0'));
  EXPECT_EQ(Field(d.Fan3), "7" + std::string(7, '\0'));
}

// A text wider than the field's 7 characters goes out as no reading: cut, a
// hwmon compute line's 45875000.0 would read 4587500, ten times smaller.
TEST(NetworkSnapshot, ATextThatDoesNotFitIsSentAsNoReading) {
  // Sign and point count as characters: -1234.56 has eight and is replaced by the star, -105.50
  // has seven and leaves just the byte for the closing zero.
  const struct {
    const char* text;
    std::string field;
  } cases[] = {
      {"45875000.0", std::string("*") + std::string(7, '\0')},
      {"12345.678", std::string("*") + std::string(7, '\0')},
      {"-1234.56", std::string("*") + std::string(7, '\0')},
      {"12345678", std::string("*") + std::string(7, '\0')},
      {"1234567", std::string("1234567") + '\0'},  // exactly fits
      {"-105.50", std::string("-105.50") + '\0'},
  };
  for (const auto& c : cases) {
    // New texts and a new snapshot for each case, so nothing of the case before can remain in a
    // field.
    DisplayTexts t;
    Fill(t, c.text, c.text, c.text);
    NetworkSnapshot snapshot;
    snapshot.Refresh(t);
    const LMDATA d = snapshot.Read();
    EXPECT_EQ(Field(d.CPU), c.field) << c.text;
    EXPECT_EQ(Field(d.PWR), c.field) << c.text << ": never into the next field";
    EXPECT_EQ(Field(d.M12V), c.field) << c.text;
    EXPECT_EQ(Field(d.Fan3), c.field) << c.text;
  }
}

// A reader copies while the writer alternates between two states; every copy
// is exactly one of them.
TEST(NetworkSnapshot, AReaderSeesABeforeOrAfterStateOnly) {
  // The two states differ in every field, so a copy with fields from both matches neither.
  DisplayTexts a, b;
  Fill(a, "45.5", "1.50", "885");
  Fill(b, "-105.50", "-11.97", "1350000");
  NetworkSnapshot snapshot;
  snapshot.Refresh(a);
  // Both reference copies are taken before the reader starts, while nothing else touches the
  // snapshot.
  const LMDATA stateA = snapshot.Read();
  snapshot.Refresh(b);
  const LMDATA stateB = snapshot.Read();

  // The reader only counts mismatches; the test's own thread judges the count at the end.
  std::atomic<bool> done{false};
  std::atomic<int> mixed{0};
  std::thread reader([&] {
    while (!done.load()) {
      const LMDATA d = snapshot.Read();
      if (std::memcmp(&d, &stateA, sizeof d) != 0 && std::memcmp(&d, &stateB, sizeof d) != 0) {
        ++mixed;
      }
    }
  });
  // Even rounds write b and odd rounds a. Round 0 repeats the state already there, and from then
  // on each refresh changes every field.
  for (int i = 0; i < 20000; ++i) snapshot.Refresh(i % 2 ? a : b);
  done = true;
  // Ends the reader before its count is checked, so the count is final. A thread still joinable
  // when destroyed would terminate the program.
  reader.join();
  EXPECT_EQ(mixed.load(), 0);
}

}  // namespace
