/*
 * Moves the settings between the profile and the Settings record, mostly by walking the rows of
 * kSettingKeys. A row's stage decides which loader reads it, and the type of its field decides,
 * through std::visit, how the value is narrowed and stored. Only LoadSettings fixes values and
 * writes them back; SaveSettings has its own short list of keys. The functions at the end turn the
 * stored timers into waits that the worker threads can use while the window thread rewrites the
 * record.
 */
#include "monitor/settings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <variant>

#include "monitor/logfile.h"
#include "monitor/profile_folder.h"
#include "monitor/settings_keys.h"
#include "platform/system/translate.h"

namespace {

// Joins several lambdas into one callable, so that std::visit picks one by the type of the field.
// An alternative that no lambda accepts stops the build.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
// C++17 does not deduce the arguments of an aggregate template without this guide.
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

bool FixApplies(FixTest fix, int value) {
  switch (fix) {
    case FixTest::kNone: return false;
    case FixTest::kZero: return value == 0;
    case FixTest::kNotPositive: return value <= 0;
    // Tests what a byte field would keep: 0x100 is not zero, but would be stored as 0.
    case FixTest::kLowByteZero: return (value & 0xFF) == 0;
    case FixTest::kMinusOne: return value == -1;
  }
  return false;
}

void WriteBackFixed(win::PrivateProfile& profile, const SettingKey& row, int value) {
  switch (row.writeBack) {
    case WriteBack::kNone:
      break;
    case WriteBack::kDecimal:
      profile.WriteInt(kSettingsSection, row.key, value);
      break;
    case WriteBack::kHex: {
      char text[16];
      std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(value));
      profile.WriteString(kSettingsSection, row.key, text);
      break;
    }
  }
}

unsigned Limit(unsigned value, unsigned limit) { return (limit != 0 && value > limit) ? limit : value; }

// Byte fields are cut to the low byte before the limit applies: with a limit of 127, 200 is stored
// as 127, but 300 (0x12C) as 44. The text alternatives do nothing and are there because std::visit
// must cover them.
void StoreInt(Settings& s, const SettingKey& row, int value) {
  std::visit(Overloaded{
                 [](std::monostate) {},
                 [&](std::atomic<int> Settings::*f) { (s.*f).store(value); },
                 [&](std::atomic<unsigned> Settings::*f) {
                   (s.*f).store(Limit(static_cast<unsigned>(value), row.limit));
                 },
                 [&](std::atomic<unsigned char> Settings::*f) {
                   (s.*f).store(static_cast<unsigned char>(Limit(value & 0xFF, row.limit)));
                 },
                 [](char(Settings::*)[256]) {},
                 [](char(Settings::*)[5]) {},
                 [](std::string Settings::*) {},
             },
             row.field);
}

// Length of the UTF-8 character at the start of text, or 1 when it does not
// start with a whole, well-formed one (the byte alone is then taken).
std::size_t FirstCharacterLength(const std::string& text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = 1;
  // 0xC0, 0xC1 and bytes above 0xF4 never begin valid UTF-8, so they count as one byte, like
  // ASCII.
  if (lead >= 0xC2 && lead <= 0xDF) length = 2;
  else if (lead >= 0xE0 && lead <= 0xEF) length = 3;
  else if (lead >= 0xF0 && lead <= 0xF4) length = 4;
  // Must come before the loop, which would otherwise index past the end of a character cut short.
  if (length > text.size()) return 1;
  for (std::size_t i = 1; i < length; ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return 1;
  }
  return length;
}

// For the three text types the exact lambdas win over the generic one, which ignores a text meant
// for any other field.
void StoreText(Settings& s, const SettingKey& row, const std::string& text) {
  std::visit(Overloaded{
                 [](auto) {},
                 [&](char(Settings::*f)[256]) {
                   // A name that does not fit is refused rather than cut: a cut name
                   // would put the log into some other file. The log is then off.
                   const std::string& name = text.size() < sizeof(s.*f) ? text : std::string("*");
                   // The size test leaves room for the terminator copied here: 255 characters is
                   // the longest name kept.
                   std::memcpy(s.*f, name.c_str(), name.size() + 1);
                 },
                 [&](char(Settings::*f)[5]) {
                   // At most 4, so the terminator still fits in the fifth byte; an empty text
                   // leaves just the terminator.
                   const std::size_t n = text.empty() ? 0 : FirstCharacterLength(text);
                   std::memcpy(s.*f, text.data(), n);
                   (s.*f)[n] = '\0';
                 },
                 [&](std::string Settings::*f) { s.*f = text; },
             },
             row.field);
}

// The history log as LogFile and LogDateTime say.
void ConfigureLog(const Settings& s, const win::PrivateProfile& profile, LOGFILE& log) {
  // Only the first character counts. The default and a refused name both end here, and LogDateTime
  // is then not read.
  if (s.LogFile[0] == '*') {
    log.Disable();
    return;
  }
  log.SetName(s.LogFile);
  log.Enable();
  log.SetDateTime(ReadLogDateTime(profile));
}

// Reads one integer or text row with its default into the record.
void ReadRow(Settings& s, const win::PrivateProfile& profile, const SettingKey& row, int def) {
  // A null defText marks an integer row; an empty default text is still a text row.
  if (row.defText != nullptr) {
    StoreText(s, row, profile.GetString(kSettingsSection, row.key, row.defText));
  } else {
    StoreInt(s, row, profile.GetInt(kSettingsSection, row.key, def));
  }
}

}  // namespace

// The folder is examined only when the profile itself has no problem, so a profile that cannot be
// read is reported first.
std::string UnusableProfileNotice(const win::PrivateProfile& profile) {
  const std::string problem = profile.Problem();
  if (problem.empty()) {
    const std::string folder = ProfileFolderProblem(profile);
    if (folder.empty()) return folder;
    return win::Format(win::Tr("%s cannot be written: %s; the settings of this run are not kept"),
                       profile.Path().c_str(), folder.c_str());
  }
  return win::Format(win::Tr("%s: %s; not read: the settings are the defaults, and nothing is written to it"),
                     profile.Path().c_str(), problem.c_str());
}

unsigned char ReadLogDateTime(const win::PrivateProfile& profile) {
  // Looked up once; the pointer stays valid because the table is constant and static. The row is
  // used without a null check, so the key must stay in the table.
  static const SettingKey* const row = FindSettingKey("LogDateTime");
  return static_cast<unsigned char>(profile.GetInt(kSettingsSection, row->key, row->def));
}

void LoadSettings(Settings& s, win::PrivateProfile& profile, LOGFILE& log) {
  for (const SettingKey& row : kSettingKeys) {
    if (row.stage != SettingStage::kLoad) continue;
    // LogDateTime is the one load row without a field. It must stay after LogFile in the table, or
    // the log would be configured with the previous name.
    if (std::holds_alternative<std::monostate>(row.field)) {
      ConfigureLog(s, profile, log);  // LogDateTime
      continue;
    }
    if (row.defText != nullptr || row.fix == FixTest::kNone) {
      ReadRow(s, profile, row, row.def);
      continue;
    }
    // With no MonitorTimer in the profile, the default 0 fails kNotPositive, so 60 is written back
    // and stored.
    int value = profile.GetInt(kSettingsSection, row.key, row.def);
    if (FixApplies(row.fix, value)) {
      value = row.fixed;
      WriteBackFixed(profile, row, value);
    }
    StoreInt(s, row, value);
  }
}

bool SaveSettings(Settings& s, win::PrivateProfile& profile, bool force, bool iconic,
                  const std::optional<win::Rect>& normal) {
  // Goes out before the early return; otherwise switching NoSave on would not reach the profile
  // without force.
  bool ok = profile.WriteInt(kSettingsSection, "NoSave", s.NoSave);
  s.Iconic = iconic ? 1 : 0;
  if (s.NoSave != 0 && !force) return ok;
  if (normal) {
    s.Left = normal->left;
    s.Top = normal->top;
    s.Right = normal->right;
    s.Bottom = normal->bottom;
  }
  struct Key {
    const char* key;
    // A reference, since atomics cannot be copied; the value is read when it is written out.
    const std::atomic<int>& value;
    bool edge;  // of the window's rectangle: written only with normal
  };
  const Key keys[] = {
      {"WarnDialog", s.WarnDialog, false}, {"TaskBar", s.TaskBar, false},
      {"Top", s.Top, true},                {"Left", s.Left, true},
      {"Right", s.Right, true},            {"Bottom", s.Bottom, true},
      {"Style", s.Style, false},           {"Iconic", s.Iconic, false},
      {"TopMost", s.TopMost, false},       {"HighMonitor", s.HighMonitor, false},
  };
  for (const Key& k : keys) {
    if (k.edge && !normal) continue;
    // The write stands left of &&, so an earlier failure does not skip it.
    ok = profile.WriteInt(kSettingsSection, k.key, k.value) && ok;
  }
  return ok;
}

void LoadWindowPlacement(Settings& s, const win::PrivateProfile& profile, const win::Rect& current) {
  for (const SettingKey& row : kSettingKeys) {
    if (row.stage != SettingStage::kPlacement) continue;
    // Only the four edge rows have a defaultEdge: without a Top key, a current.top of 120 gives
    // 120.
    ReadRow(s, profile, row, row.defaultEdge != nullptr ? current.*row.defaultEdge : row.def);
  }
}

void LoadNetworkSettings(Settings& s, const win::PrivateProfile& profile) {
  for (const SettingKey& row : kSettingKeys) {
    // Rows without a field, such as Version, have no place in the record to load into.
    if (row.stage == SettingStage::kStartup && !std::holds_alternative<std::monostate>(row.field)) {
      ReadRow(s, profile, row, row.def);
    }
  }
}

// Compares text, not numbers: "1.5" is not current, and neither is a profile without the key.
bool IsProfileVersionCurrent(const win::PrivateProfile& profile) {
  const SettingKey* row = FindSettingKey("Version");
  return profile.GetString(kSettingsSection, row->key, row->defText) == kProfileVersion;
}

bool ResetWindowProfile(win::PrivateProfile& profile) {
  bool ok = profile.WriteString(kSettingsSection, "Version", kProfileVersion);
  // With the edges gone, LoadWindowPlacement falls back to the rectangle it is given.
  for (const char* key : {"Top", "Left", "Right", "Bottom"}) {
    ok = profile.RemoveKey(kSettingsSection, key) && ok;
  }
  ok = profile.WriteInt(kSettingsSection, "TaskBar", 1) && ok;
  ok = profile.WriteInt(kSettingsSection, "Style", 1) && ok;
  ok = profile.WriteInt(kSettingsSection, "Iconic", 0) && ok;
  return ok;
}

bool UpdateProfileText(win::PrivateProfile& profile, std::string_view key, std::string_view text) {
  // A missing key reads as "*", so a text of "*" is not written for it.
  if (profile.GetString(kSettingsSection, key, "*") == text) return true;
  return profile.WriteString(kSettingsSection, key, text);
}

win::DWORD MonitorIntervalMs(const Settings& s) {
  // Widened before multiplying: in 32 bits, 4294968 seconds would wrap round to 704 milliseconds.
  const unsigned long long ms = static_cast<unsigned long long>(s.MonitorTimer.load()) * 1000u;
  return static_cast<win::DWORD>(std::min<unsigned long long>(ms, 4294967000ull));
}

win::DWORD MonitorWaitMs(const Settings& s) {
  // Read once, so that the test and the result use the same value even if the window thread stores
  // another in between. Unchecked, -1 would become a wait of about 49 days.
  const int ms = s.MonitorWait;
  return ms < 0 ? 0 : static_cast<win::DWORD>(ms);
}

// LoadSettings replaces 0 by 300, so a loaded record does not make the animation thread spin.
win::DWORD AnimeIntervalMs(const Settings& s) { return s.AnimeTimer; }

win::DWORD AnimeWaitMs(const Settings& s) {
  const int ms = s.AnimeWait;
  return ms < 0 ? 0 : static_cast<win::DWORD>(ms);
}
