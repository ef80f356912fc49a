// LoadSettings, SaveSettings and the start-up helpers against golden profile
// files: what the record holds afterwards and, byte for byte, what the
// profile file holds.
#include "monitor/settings.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "monitor/logfile.h"
#include "monitor/settings_keys.h"
#include "tests/platform/temp_folder.h"

namespace {

using testing_support::Exists;
using testing_support::ReadFile;
using testing_support::TempFolder;
using testing_support::WriteFile;

// Reads the expected file from the source tree, so the tests do not depend on the folder they are
// started in.
std::string Golden(const std::string& name) {
  return ReadFile(std::string(QUENTOR_SOURCE_DIR) + "/tests/monitor/golden/" + name);
}

// The value of a numeric field named by its key, as the record holds it.
long long FieldValue(const Settings& s, const char* key) {
  // Goes through the key table and the field's text form, so one function serves fields of
  // different integer types. An unknown key or a field without text fails the test but does not
  // stop it; -999999 then stands in for the value.
  const SettingKey* row = FindSettingKey(key);
  EXPECT_NE(row, nullptr) << key;
  const std::optional<std::string> text = row ? FormatSettingField(s, *row) : std::nullopt;
  EXPECT_TRUE(text.has_value()) << key;
  return text ? std::stoll(*text) : -999999;
}

// Declaration order matters here: path is built from dir, and profile from path. No profile file
// exists until a test writes or loads one, and each test gets its own folder.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir.Path().empty()); }
  void Load() { LoadSettings(s, profile, log); }

  TempFolder dir;
  std::string path = dir.File("QUENTOR.INI");
  win::PrivateProfile profile{path};
  LOGFILE log;
  Settings s;
};

// Starts without a profile file, so each value below is either a default held only in memory or a
// fix that was also written to the file.
TEST_F(SettingsTest, FirstRunWritesTheTenFixesAndNothingElse) {
  Load();
  EXPECT_EQ(ReadFile(path), Golden("first_run.ini"));
  struct Expect {
    const char* key;
    long long value;
  };
  const Expect values[] = {
      {"MonitorTimer", 60}, {"AnimeTimer", 300},  {"AddrLM75", 0xE800},  {"Port0LM75", 0x49},
      {"Port1LM75", 0x48},  {"PortLM78", 0x295},  {"DivisorFan1", 0xFF}, {"DivisorFan2", 0xFF},
      {"DivisorFan3", 2},   {"CPUTemp", 0},       {"PWRTemp", 0},        {"SYSTemp", 0},
      {"P5V", 0},           {"M5V", 300},         {"P12V", 200},         {"M12V", 450},
      {"WarnCPUTemp", 60},  {"WarnPWRTemp", 60},  {"WarnSYSTemp", 60},   {"WarnFan1", 0},
      {"MonitorWait", 0},   {"AnimeWait", 0},     {"RetryLM75", 0},      {"RetryLM78", 0},
      {"WarnDialog", 1},    {"HighMonitor", 0},   {"TopMost", 0},        {"NoSave", 0},
      {"AnimeDebug", 0},    {"MonitorDebug", 0},
  };
  for (const Expect& e : values) EXPECT_EQ(FieldValue(s, e.key), e.value) << e.key;
  EXPECT_STREQ(s.LogFile, "*");
  EXPECT_STREQ(s.TempMaxChar, "<");
  EXPECT_STREQ(s.TempMinChar, ">");
  // A second start finds nothing to fix.
  Load();
  EXPECT_EQ(ReadFile(path), Golden("first_run.ini"));
}

TEST_F(SettingsTest, EdgeCasesOfTheKeyTable) {
  WriteFile(path, Golden("edge_cases.ini"));
  // The name lies in a folder that does not exist, so a write to it would return -1. The 0
  // expected at the end can then only come from a log that the load has switched off.
  ASSERT_EQ(log.SetName(dir.File("none/log").c_str()), 0);  // would fail if it were written
  Load();
  EXPECT_EQ(ReadFile(path), Golden("edge_cases_loaded.ini"));
  EXPECT_EQ(s.Port0LM75, 0x49);     // low byte 0: fixed and written back
  EXPECT_EQ(s.Port1LM75, 0xFF);     // -1: switched off
  EXPECT_EQ(s.DivisorFan1, 200);    // arrives at the driver as -56
  EXPECT_EQ(static_cast<signed char>(s.DivisorFan1.load()), -56);
  EXPECT_EQ(s.CPUTemp, 0);          // -1 becomes 0 without a write
  EXPECT_EQ(s.PWRTemp, -2);
  EXPECT_EQ(s.SYSTemp, 3);
  EXPECT_STREQ(s.TempMaxChar, "A");
  EXPECT_STREQ(s.TempMinChar, "");
  // Only the low byte is kept: 256 is 0x100, which leaves 0. The result is not replaced by the
  // default of 60.
  EXPECT_EQ(s.WarnCPUTemp, 0);      // 256 keeps its low 8 bits
  EXPECT_STREQ(s.LogFile, "*history.log");
  EXPECT_EQ(log.Write("x"), 0);     // disabled
}

struct KeyCase {
  const char* line;       // replaces or adds the line of its key in first_run.ini
  const char* key;
  long long value;        // in the record afterwards
  const char* writeBack;  // the line the profile then holds, nullptr: file unchanged
  const char* text = nullptr;  // a text key: the record's text instead of value
};

TEST_F(SettingsTest, SingleKeys) {
  const KeyCase cases[] = {
      {"Port0LM75=0x149", "Port0LM75", 0x49, nullptr},
      {"Port1LM75=0xFF", "Port1LM75", 0xFF, nullptr},
      {"Port1LM75=0x200", "Port1LM75", 0x48, "Port1LM75=0x48"},
      {"PortLM78=0", "PortLM78", 0x295, "PortLM78=0x295"},
      {"AddrLM75=57344", "AddrLM75", 0xE000, nullptr},
      {"AnimeTimer=0", "AnimeTimer", 300, "AnimeTimer=300"},
      {"M12V=-1", "M12V", 450, "M12V=450"},
      {"M12V=-2", "M12V", -2, nullptr},
      {"CPUTemp=-2", "CPUTemp", -2, nullptr},
      {"CPUTemp=-1", "CPUTemp", 0, nullptr},
      {"DivisorFan3=0", "DivisorFan3", 0, nullptr},
      {"WarnSYSTemp=0x3C", "WarnSYSTemp", 60, nullptr},
      // Values that are not numbers read as the key's default.
      {"WarnCPUTemp=hot", "WarnCPUTemp", 60, nullptr},
      {"WarnDialog=", "WarnDialog", 1, nullptr},
      {"MonitorTimer=abc", "MonitorTimer", 60, "MonitorTimer=60"},
      {"DivisorFan1=4294967297", "DivisorFan1", 0xFF, nullptr},
      // MonitorTimer: 0 or less is fixed to 60; beyond 32-bit milliseconds it is limited.
      {"MonitorTimer=-5", "MonitorTimer", 60, "MonitorTimer=60"},
      {"MonitorTimer=1", "MonitorTimer", 1, nullptr},
      {"MonitorTimer=4294967", "MonitorTimer", 4294967, nullptr},
      {"MonitorTimer=5000000", "MonitorTimer", 4294967, nullptr},
      {"MonitorTimer=4294967295", "MonitorTimer", 60, "MonitorTimer=60"},  // reads as -1
      // Retries beyond 127 are limited to 127.
      {"RetryLM75=127", "RetryLM75", 127, nullptr},
      {"RetryLM75=128", "RetryLM75", 127, nullptr},
      {"RetryLM78=255", "RetryLM78", 127, nullptr},
      {"RetryLM78=-1", "RetryLM78", 127, nullptr},
      {"RetryLM78=259", "RetryLM78", 3, nullptr},
      // The alerts' keys: read as they stand (negative delays count as 0
      // where they are used), never written back.
      {"WarnNotify=1", "WarnNotify", 1, nullptr},
      {"WarnNotify=yes", "WarnNotify", 0, nullptr},
      {"WarnDelay=3", "WarnDelay", 3, nullptr},
      {"WarnDelay=-2", "WarnDelay", -2, nullptr},
      {"WarnDelay=soon", "WarnDelay", 0, nullptr},
      {"WarnHysteresis=2", "WarnHysteresis", 2, nullptr},
      {"WarnHysteresis=0x5", "WarnHysteresis", 5, nullptr},
      {"WarnHysteresis=warm", "WarnHysteresis", 0, nullptr},
      {"WarnCommand=logger -t quentor hot", "WarnCommand", 0, nullptr, "logger -t quentor hot"},
      // One pair of quotes around the whole value is dropped.
      {"WarnCommand=\"\"/opt/my tool\" \"--hot\"\"", "WarnCommand", 0, nullptr, "\"/opt/my tool\" \"--hot\""},
      {"WarnCommand=", "WarnCommand", 0, nullptr, ""},
  };
  for (const KeyCase& c : cases) {
    const std::string key = std::string(c.key) + "=";
    std::string before = Golden("first_run.ini");
    if (const auto at = before.find("\n" + key); at != std::string::npos) {
      before.replace(at + 1, before.find('\n', at + 1) - at - 1, c.line);
    } else {
      before += std::string(c.line) + "\n";
    }
    WriteFile(path, before);
    Settings fresh;
    LoadSettings(fresh, profile, log);
    if (c.text != nullptr) {
      const SettingKey* row = FindSettingKey(c.key);
      ASSERT_NE(row, nullptr) << c.key;
      EXPECT_EQ(FormatSettingField(fresh, *row), std::optional<std::string>(c.text)) << c.line;
    } else {
      EXPECT_EQ(FieldValue(fresh, c.key), c.value) << c.line;
    }
    std::string after = before;
    if (c.writeBack != nullptr) {
      const auto at = after.find(c.line);
      after.replace(at, std::string(c.line).size(), c.writeBack);
    }
    EXPECT_EQ(ReadFile(path), after) << c.line;
  }
}

TEST_F(SettingsTest, WaitsOfTheThreads) {
  // The largest number of seconds whose milliseconds fit in 32 bits: 4294967 * 1000 is 4294967000,
  // and one second more would pass 4294967295.
  s.MonitorTimer = 4294967;
  EXPECT_EQ(MonitorIntervalMs(s), 4294967000u);
  s.MonitorTimer = 0xFFFFFFFFu;  // never out of LoadSettings, still no overflow
  EXPECT_EQ(MonitorIntervalMs(s), 4294967000u);
  s.MonitorTimer = 60;
  EXPECT_EQ(MonitorIntervalMs(s), 60000u);
  // A negative wait must become 0; converted to unsigned as it stands, -1 would be a wait of about
  // 49 days.
  s.MonitorWait = -100;
  s.AnimeWait = -1;
  EXPECT_EQ(MonitorWaitMs(s), 0u);
  EXPECT_EQ(AnimeWaitMs(s), 0u);
  s.MonitorWait = 500;
  s.AnimeWait = 250;
  s.AnimeTimer = 300;
  EXPECT_EQ(MonitorWaitMs(s), 500u);
  EXPECT_EQ(AnimeWaitMs(s), 250u);
  // AnimeTimer is already in milliseconds and passes through as 300, whereas MonitorTimer counts
  // seconds and is multiplied by 1000.
  EXPECT_EQ(AnimeIntervalMs(s), 300u);
}

TEST_F(SettingsTest, MarkerCharacters) {
  struct Case {
    const char* value;
    const char* stored;
  };
  // The first byte tells the length: 0xE2 starts a character of three bytes and 0xF0 one of four.
  // With only one byte following 0xE2 the character is incomplete, so just that first byte is
  // stored.
  const Case cases[] = {
      {"ABC", "A"},
      {"\xE2\x89\xA6x", "\xE2\x89\xA6"},  // one whole UTF-8 character
      {"\xE2\x89", "\xE2"},               // a broken one: its first byte
      {"\xF0\x9F\x94\xA5!", "\xF0\x9F\x94\xA5"},
      {"", ""},
  };
  for (const Case& c : cases) {
    WriteFile(path, Golden("first_run.ini") + "TempMaxChar=" + c.value + "\n");
    Load();
    EXPECT_STREQ(s.TempMaxChar, c.stored) << c.value;
    // The other marker keeps its default, even next to a four-byte character.
    EXPECT_STREQ(s.TempMinChar, ">");
  }
}

TEST_F(SettingsTest, LogConfiguration) {
  const std::string logPath = dir.File("history.log");
  WriteFile(path, Golden("first_run.ini") + "LogFile=" + logPath + "\nLogDateTime=0\n");
  Load();
  EXPECT_STREQ(s.LogFile, logPath.c_str());
  ASSERT_EQ(log.Write("45.5 38.0"), 0);
  EXPECT_EQ(ReadFile(logPath), "45.5 38.0\n");

  // Present but empty: SetName fails, Enable follows: standard output.
  WriteFile(path, Golden("first_run.ini") + "LogFile=\nLogDateTime=4\n");
  Load();
  testing::internal::CaptureStdout();
  EXPECT_EQ(log.Write("to the terminal"), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "to the terminal\n");

  // 255 characters are taken; 256 are refused and the log is off.
  const std::string longest = dir.Path() + "/" + std::string(255 - dir.Path().size() - 1, 'n');
  ASSERT_EQ(longest.size(), 255u);
  WriteFile(path, Golden("first_run.ini") + "LogFile=" + longest + "\nLogDateTime=0\n");
  Load();
  EXPECT_EQ(std::string(s.LogFile), longest);
  ASSERT_EQ(log.Write("x"), 0);
  EXPECT_TRUE(Exists(longest));
  WriteFile(path, Golden("first_run.ini") + "LogFile=" + longest + "x\n");
  Load();
  EXPECT_STREQ(s.LogFile, "*");
  testing::internal::CaptureStdout();
  // Returns 0 with nothing on standard output, which tells a disabled log from one that merely has
  // no name, as in the empty case above.
  EXPECT_EQ(log.Write("y"), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_FALSE(Exists(longest + "x"));
  // The earlier log still holds only its first line, so the refused name did not leave the log
  // writing to the old file.
  EXPECT_EQ(ReadFile(longest), "x\n");
}

TEST_F(SettingsTest, NoSaveWritesOnlyNoSaveUnlessForced) {
  s.WarnDialog = 0;
  s.TaskBar = 1;
  s.Style = 1;
  s.TopMost = 1;
  s.HighMonitor = 1;
  s.NoSave = 1;  // switched on through the menu since the start
  const win::Rect normal{100, 200, 300, 400};

  // The file is put back before each save, so that the unforced and the forced save start from the
  // same content.
  WriteFile(path, Golden("nosave.ini"));
  EXPECT_TRUE(SaveSettings(s, profile, false, true, normal));
  EXPECT_EQ(ReadFile(path), Golden("nosave_closed.ini"));
  EXPECT_EQ(s.Iconic, 1);  // set in memory all the same
  // The rectangle is not taken over when the save is held back; Left would be 100 otherwise.
  EXPECT_EQ(s.Left, 0);

  WriteFile(path, Golden("nosave.ini"));
  // Same record and same NoSave, but forced through the third argument: now the placement is
  // stored in the record as well.
  EXPECT_TRUE(SaveSettings(s, profile, true, true, normal));
  EXPECT_EQ(ReadFile(path), Golden("nosave_saved.ini"));
  EXPECT_EQ(s.Left, 100);
  EXPECT_EQ(s.Bottom, 400);

  s.NoSave = 0;
  // Set to the opposite of what the next call passes, so the 0 found afterwards must come from the
  // save.
  s.Iconic = 1;
  WriteFile(path, Golden("nosave_saved.ini"));
  EXPECT_TRUE(SaveSettings(s, profile, false, false, normal));
  EXPECT_EQ(s.Iconic, 0);
  const std::string saved = ReadFile(path);
  EXPECT_NE(saved.find("NoSave=0\n"), std::string::npos);
  EXPECT_NE(saved.find("Iconic=0\n"), std::string::npos);
}

TEST_F(SettingsTest, NoSaveFromTheProfileLeavesTheFileAsItWas) {
  WriteFile(path, Golden("first_run.ini") + "NoSave=1\nTopMost=0\n");
  Load();
  s.TopMost = 1;  // toggled through the menu
  // NoSave=1 is the one key still written, and the file already holds it, so nothing changes. The
  // toggled TopMost stays in memory only.
  EXPECT_TRUE(SaveSettings(s, profile, false, false, win::Rect{1, 2, 3, 4}));
  EXPECT_EQ(ReadFile(path), Golden("first_run.ini") + "NoSave=1\nTopMost=0\n");
}

TEST_F(SettingsTest, FailedSaveIsReported) {
  win::PrivateProfile nowhere(dir.File("gone/QUENTOR.INI"));
  // The folder "gone" is never created, so the file cannot be written. Forcing the save keeps
  // NoSave from having a say in the result.
  EXPECT_FALSE(SaveSettings(s, nowhere, true, false, win::Rect{}));
}

TEST_F(SettingsTest, OutdatedProfileVersionIsReset) {
  WriteFile(path, Golden("old_version.ini"));
  EXPECT_FALSE(IsProfileVersionCurrent(profile));  // 1.5 is another version
  // The reset must leave a profile that passes the version check, or each start would reset it
  // again.
  EXPECT_TRUE(ResetWindowProfile(profile));
  EXPECT_EQ(ReadFile(path), Golden("old_version_reset.ini"));
  EXPECT_TRUE(IsProfileVersionCurrent(profile));
  win::PrivateProfile none(dir.File("absent.ini"));
  // A profile that does not exist counts as outdated, not as current.
  EXPECT_FALSE(IsProfileVersionCurrent(none));
}

TEST_F(SettingsTest, PlacementNetworkAndIdentityKeys) {
  // The order is left, top, right, bottom. With no profile to read, the four sides come from this
  // rectangle.
  const win::Rect current{10, 20, 110, 220};
  LoadWindowPlacement(s, profile, current);
  EXPECT_EQ(s.Top, 20);
  EXPECT_EQ(s.Left, 10);
  EXPECT_EQ(s.Right, 110);
  EXPECT_EQ(s.Bottom, 220);
  EXPECT_EQ(s.TaskBar, 1);
  EXPECT_EQ(s.Style, 1);
  EXPECT_EQ(s.Iconic, 0);
  LoadNetworkSettings(s, profile);
  EXPECT_EQ(s.Network, 0);
  EXPECT_EQ(s.NetworkIcon, 1);
  // The open server: every address, anyone, unlimited.
  EXPECT_EQ(s.NetworkBind, "");
  EXPECT_EQ(s.NetworkAllow, "*");
  EXPECT_EQ(s.NetworkControl, "*");
  EXPECT_EQ(s.NetworkRate, "0");
  EXPECT_FALSE(Exists(path));  // reading writes nothing

  WriteFile(path,
            "[QUENTOR]\nTop=5\nBottom=-7\nTaskBar=0\nIconic=1\nNetwork=1\nNetworkIcon=0\n"
            "networkbind = 127.0.0.1 \nNetworkAllow=10.0.0.0/8, 127.0.0.1\nNetworkControl=\n"
            "NetworkRate=not a rate\n");
  // Keys missing from the file still fall back to the current rectangle, so Left stays 10, while a
  // negative Bottom is taken as it is. The lower-case networkbind shows that the case of a key
  // does not matter.
  LoadWindowPlacement(s, profile, current);
  LoadNetworkSettings(s, profile);
  EXPECT_EQ(s.Top, 5);
  EXPECT_EQ(s.Left, 10);
  EXPECT_EQ(s.Bottom, -7);
  EXPECT_EQ(s.TaskBar, 0);
  EXPECT_EQ(s.Iconic, 1);
  EXPECT_EQ(s.Network, 1);
  EXPECT_EQ(s.NetworkIcon, 0);
  // Kept as written (trimmed): the server parses them and refuses a
  // malformed one rather than taking a default.
  EXPECT_EQ(s.NetworkBind, "127.0.0.1");
  EXPECT_EQ(s.NetworkAllow, "10.0.0.0/8, 127.0.0.1");
  // A key that is present but empty gives an empty text, not the default "*" of a missing key.
  EXPECT_EQ(s.NetworkControl, "");
  EXPECT_EQ(s.NetworkRate, "not a rate");

  const std::string before = ReadFile(path);
  EXPECT_TRUE(UpdateProfileText(profile, "LibLM75", "Ostrel LM75 library 1.3 Ostrel"));
  EXPECT_EQ(ReadFile(path), before + "LibLM75=Ostrel LM75 library 1.3 Ostrel\n");
  const std::string written = ReadFile(path);
  // The same text under a key that differs only in case finds the existing line, so no second one
  // is added.
  EXPECT_TRUE(UpdateProfileText(profile, "libLM75", "Ostrel LM75 library 1.3 Ostrel"));
  EXPECT_EQ(ReadFile(path), written);
  // A line break in the text would put a MonitorTimer line of its own into the profile, so the
  // update is refused and the file stays unchanged.
  EXPECT_FALSE(UpdateProfileText(profile, "OSType", "Linux\nMonitorTimer=1"));
  EXPECT_EQ(ReadFile(path), written);
}

}  // namespace
