/*
 * Checks the text form of a driver's service record and the rules for the names inside it. One
 * fixture record and its exact text are compared in both directions; the text is then reordered,
 * cut and extended to show what the parser takes and refuses. A refused text gives an empty
 * result, with no partly filled record. The name, key and display-name rules are free functions,
 * tested directly without a record.
 */
#include "platform/services/service_record.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/services/service_manager.h"

namespace win {
namespace {

using namespace std::string_literals;

const ServiceRecord kQuentor{"QUENTOR", "VANTRELL 補助ﾃﾞﾊﾞｲｽﾄﾞﾗｲﾊﾞ", SERVICE_KERNEL_DRIVER,
                             SERVICE_AUTO_START, SERVICE_ERROR_NORMAL,
                             "SYSTEM32\\DRIVERS\\QUENTOR.SYS"};
// The writer's exact output, including the newline after the last line. A test below cuts at byte
// 13, the length of "Name=QUENTOR\n", so renaming the fixture moves that cut.
const std::string kQuentorText =
    "Name=QUENTOR\n"
    "DisplayName=VANTRELL 補助ﾃﾞﾊﾞｲｽﾄﾞﾗｲﾊﾞ\n"
    "Type=1\n"
    "Start=2\n"
    "ErrorControl=1\n"
    "ImagePath=SYSTEM32\\DRIVERS\\QUENTOR.SYS\n";

TEST(ServiceRecord, WritesTheKnownLayoutAndReadsItBack) {
  EXPECT_EQ(FormatServiceRecord(kQuentor), kQuentorText);
  EXPECT_EQ(ParseServiceRecord(kQuentorText), kQuentor);
}

TEST(ServiceRecord, ReadsKeysInAnyOrderAndSkipsUnknownOnes) {
  const std::string text =
      "ImagePath=SYSTEM32\\DRIVERS\\QUENTOR.SYS\nGroup=\nErrorControl=1\nStart=2\nType=1\n"
      "DisplayName=VANTRELL 補助ﾃﾞﾊﾞｲｽﾄﾞﾗｲﾊﾞ\nName=QUENTOR\n";
  EXPECT_EQ(ParseServiceRecord(text), kQuentor);
}

TEST(ServiceRecord, RefusesEveryDamagedForm) {
  // Dropping five bytes removes ".SYS" and the final newline; what is left still looks like a
  // path, so the missing newline must give the cut away. 4294967297 is 2^32 + 1 and would wrap to
  // the valid type 1 in 32 bits. The s suffix keeps the bytes after the NUL; a plain literal would
  // end there and be refused for its missing keys instead.
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"empty file", ""},
      {"cut off mid-line", kQuentorText.substr(0, kQuentorText.size() - 5)},
      {"cut off before the last line", kQuentorText.substr(0, kQuentorText.find("ImagePath"))},
      {"repeated key", kQuentorText + "Type=1\n"},
      {"line without '='", "Name=QUENTOR\nrubbish\n" + kQuentorText.substr(13)},
      {"number with a sign", "Name=QUENTOR\nDisplayName=x\nType=+1\nStart=2\nErrorControl=1\n"
                             "ImagePath=a\n"},
      {"number too large", "Name=QUENTOR\nDisplayName=x\nType=4294967297\nStart=2\n"
                           "ErrorControl=1\nImagePath=a\n"},
      {"not a driver", "Name=QUENTOR\nDisplayName=x\nType=16\nStart=2\nErrorControl=1\n"
                       "ImagePath=a\n"},
      {"start type out of range", "Name=QUENTOR\nDisplayName=x\nType=1\nStart=5\n"
                                  "ErrorControl=1\nImagePath=a\n"},
      {"escaping name", "Name=../QUENTOR\nDisplayName=x\nType=1\nStart=2\nErrorControl=1\n"
                        "ImagePath=a\n"},
      {"empty display name", "Name=QUENTOR\nDisplayName=\nType=1\nStart=2\nErrorControl=1\n"
                             "ImagePath=a\n"},
      {"invalid UTF-8", "Name=QUENTOR\nDisplayName=\xff\xfe\nType=1\nStart=2\nErrorControl=1\n"
                        "ImagePath=a\n"},
      {"Shift-JIS bytes", "Name=QUENTOR\nDisplayName=\x95\xe2\x8f\x95\nType=1\nStart=2\n"
                          "ErrorControl=1\nImagePath=a\n"},
      {"NUL in a value",
       "Name=QUENTOR\nDisplayName=a\0b\nType=1\nStart=2\nErrorControl=1\nImagePath=a\n"s},
  };
  for (const auto& c : cases) EXPECT_FALSE(ParseServiceRecord(c.text)) << c.what;
}

TEST(ServiceName, AcceptsOnlyNamesThatStayOneFileInTheDatabase) {
  const struct {
    std::string name;
    bool valid;
  } cases[] = {
      {"QUENTOR", true},           {"quentor", true},       {"Beep 2-x_y.z", true},
      {std::string(256, 'A'), true}, {"", false},             {std::string(257, 'A'), false},
      {".", false},                {"..", false},           {".hidden", false},
      {"../etc/passwd", false},    {"a/b", false},          {"a\\b", false},
      {"..\\..\\x", false},        {" lead", false},        {"tab\tname", false},
      {"line\nbreak", false},      {"補助", false},         {"del\x7f", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsValidServiceName(c.name), c.valid) << c.name;
}

// "QUENTOR" and "quentor" are both valid names, so the upper-cased key is what makes them one
// service.
TEST(ServiceName, KeyIgnoresCase) {
  EXPECT_EQ(ServiceKey("Quentor"), "QUENTOR");
  EXPECT_EQ(ServiceKey("a-b.c_9"), "A-B.C_9");
}

TEST(DisplayName, CountsCharactersNotBytes) {
  std::string katakana;
  // 256 characters are 768 bytes and still pass; one more character fails.
  for (int i = 0; i < 256; ++i) katakana += "ﾃ";  // three bytes each
  EXPECT_TRUE(IsValidDisplayName(katakana));
  EXPECT_FALSE(IsValidDisplayName(katakana + "ﾃ"));
  EXPECT_FALSE(IsValidDisplayName("a\x7f"));
  // These two bytes decode to U+0085, so control characters must be looked for after decoding, not
  // byte by byte.
  EXPECT_FALSE(IsValidDisplayName("\xc2\x85"));        // C1 control (NEL)
  EXPECT_FALSE(IsValidDisplayName("\xe0\x80\xaf"));    // overlong '/'
  EXPECT_FALSE(IsValidDisplayName("\xed\xa0\x80"));    // surrogate
}

}  // namespace
}  // namespace win
