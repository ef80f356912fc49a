// quenctl's JSON: which texts of the wire record travel as numbers, the time
// stamp, and the whole objects for a record before and after a measurement.
#include <gtest/gtest.h>

#include <cstring>
#include <tuple>

#include "tools/quenctl_json.h"

namespace {

TEST(QuenctlJsonTest, OnlyJsonNumbersAreNumbers) {
  // An accepted text comes back character for character: "38.0" keeps its trailing zero and
  // "2.5E-3" its exponent, so the object shows the digits of the record and not a reformatted
  // value.
  for (const char* number : {"45.5", "38.0", "-12.02", "0", "4500", "-0", "1e5", "2.5E-3"}) {
    const auto n = JsonNumber(number);
    ASSERT_TRUE(n) << number;
    EXPECT_EQ(*n, number);
  }
  // JSON's number grammar is narrower than that of strtod, which would take "+5", "05", ".5",
  // "5.", "nan" and "0x10". One such text written without quotes would make the whole object
  // invalid JSON.
  for (const char* other : {"", "*", "<45.5", ">30.0", "+5", "05", ".5", "5.", "nan", "inf", "1e", "12 ", "4,5",
                            "0x10", "--1"}) {
    EXPECT_FALSE(JsonNumber(other)) << "'" << other << "'";
  }
}

TEST(QuenctlJsonTest, TimeIsRfc3339InUtcWithMilliseconds) {
  using namespace std::chrono;
  // The 7 ms check the padding: the fraction must be ".007", since ".7" would mean 700 ms.
  const system_clock::time_point at{seconds(1797622200) + milliseconds(7)};  // 2026-12-18 19:30:00 UTC
  EXPECT_EQ(Rfc3339Utc(at), "2026-12-18T19:30:00.007Z");
  EXPECT_EQ(Rfc3339Utc(system_clock::time_point{}), "1970-01-01T00:00:00.000Z");
}

TEST(QuenctlJsonTest, ReadingsBeforeAndAfterTheFirstMeasurement) {
  const auto at = std::chrono::system_clock::time_point{std::chrono::seconds(1797622200)};
  // Zeroed fields are empty texts, which JsonNumber refuses, so all thirteen readings come out as
  // null.
  LMDATA data{};
  LMSTATUS status{};
  std::memcpy(status.Version, "1.50", 5);
  status.Running = 1;
  status.Warning = 2;  // AnimeDebug=2 also counts as warning
  EXPECT_EQ(ReadingsJson(data, status, at),
            "{\"time\":\"2026-12-18T19:30:00.000Z\",\"Running\":true,\"Warning\":true,\"CPU\":null,"
            "\"PWR\":null,\"SYS\":null,\"VID\":null,\"VTT\":null,\"3.3V\":null,\"+5V\":null,\"-5V\":null,"
            "\"+12V\":null,\"-12V\":null,\"Fan1\":null,\"Fan2\":null,\"Fan3\":null}");
  // The order is that of the record's fields, CPU first and Fan3 last.
  const char* texts[13] = {"45.5", "38.0", "30.0", "2.80", "1.50", "3.30", "5.01",
                           "-4.99", "12.00", "-12.02", "4500", "3013", "*"};
  // Field i starts at byte 8 * i, so "4500" (i = 10) lands at byte 80, in Fan1. The copy leaves
  // out the terminator and relies on the zeroed record to end each text.
  for (int i = 0; i < 13; ++i) std::memcpy(reinterpret_cast<char*>(&data) + 8 * i, texts[i], std::strlen(texts[i]));
  // The whole field must be a number, so the leading "38.0" does not count and PWR is null, while
  // SYS right behind it still reads 30.0.
  std::memcpy(data.PWR, "38.0xxxx", 8);  // no zero byte: the field ends at its 8 bytes
  status.Running = 0;
  status.Warning = 0;
  EXPECT_EQ(ReadingsJson(data, status, at),
            "{\"time\":\"2026-12-18T19:30:00.000Z\",\"Running\":false,\"Warning\":false,\"CPU\":45.5,"
            "\"PWR\":null,\"SYS\":30.0,\"VID\":2.80,\"VTT\":1.50,\"3.3V\":3.30,\"+5V\":5.01,\"-5V\":-4.99,"
            "\"+12V\":12.00,\"-12V\":-12.02,\"Fan1\":4500,\"Fan2\":3013,\"Fan3\":null}");
}

// The same fact has the same name and type in both objects.
TEST(QuenctlJsonTest, RunningAndWarningAreTheSameInBothObjects) {
  LMSTATUS status{};
  std::memcpy(status.Version, "1.50", 5);
  const auto at = std::chrono::system_clock::time_point{};
  // The 7 shows that any nonzero byte is true, not just 1.
  for (const auto& [running, warning, want] :
       {std::tuple{1, 0, "\"Running\":true,\"Warning\":false,"}, std::tuple{0, 1, "\"Running\":false,\"Warning\":true,"},
        std::tuple{1, 7, "\"Running\":true,\"Warning\":true,"}}) {
    status.Running = static_cast<unsigned char>(running);
    status.Warning = static_cast<unsigned char>(warning);
    EXPECT_NE(ReadingsJson(LMDATA{}, status, at).find(want), std::string::npos) << ReadingsJson(LMDATA{}, status, at);
    EXPECT_NE(StatusJson(status, at).find(want), std::string::npos) << StatusJson(status, at);
  }
}

TEST(QuenctlJsonTest, StatusBytesAreNumbersAndTheVersionAText) {
  LMSTATUS status{};
  std::memcpy(status.Version, "1.50", 5);
  // The highest byte value must print as 255, neither as a character nor as -1.
  status.Result = 255;
  status.HighMonitor = 1;
  EXPECT_EQ(StatusJson(status, std::chrono::system_clock::time_point{}),
            "{\"time\":\"1970-01-01T00:00:00.000Z\",\"Running\":false,\"Warning\":false,\"Version\":\"1.50\","
            "\"Result\":255,\"TaskBar\":0,\"Style\":0,\"Iconic\":0,\"TopMost\":0,\"NoSave\":0,\"WarnDialog\":0,"
            "\"HighMonitor\":1}");
}

}  // namespace
