// The key table of the section QUENTOR: every key the monitor reads or
// writes, once, with where it lives in the settings record, its default, the
// fix LoadSettings applies and the write-back of the fixed value. LoadSettings
// walks the kLoad rows in order; start-up and the window read the others.
#pragma once

#include <array>
#include <atomic>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "monitor/settings.h"
#include "platform/win_types.h"

// Who reads the key.
enum class SettingStage {
  kLoad,       // LoadSettings (and so ReloadSettings)
  kPlacement,  // the window's initialisation (LoadWindowPlacement)
  kStartup,    // start-up of the monitor (version, identities, network)
};

// The value read that LoadSettings replaces by SettingKey::fixed.
enum class FixTest {
  kNone,
  kZero,         // the value is 0
  kNotPositive,  // the value is 0 or negative
  kLowByteZero,  // the low 8 bits are 0
  kMinusOne,     // the value is -1
};

enum class WriteBack {
  kNone,
  kDecimal,  // "%d"
  kHex,      // "0x%x"
};

// Where the value goes; monostate for keys not kept in the record (LogDateTime
// goes to the log, Version and the identity lines stay in the profile).
using SettingField =
    std::variant<std::monostate, std::atomic<int> Settings::*, std::atomic<unsigned> Settings::*,
                 std::atomic<unsigned char> Settings::*, char (Settings::*)[256],
                 char (Settings::*)[5], std::string Settings::*>;

struct SettingKey {
  const char* key;
  SettingField field;
  SettingStage stage;
  int def;              // default of an integer key
  const char* defText;  // default of a text key; nullptr for integer keys
  FixTest fix = FixTest::kNone;
  int fixed = 0;
  WriteBack writeBack = WriteBack::kNone;
  // Values above this (unsigned, after the low-byte cut of byte fields) are
  // kept as this in memory, never written; 0 for no limit.
  unsigned limit = 0;
  // Placement keys: the edge of the current window rectangle that is the default.
  int win::Rect::*defaultEdge = nullptr;
};

extern const std::array<SettingKey, 57> kSettingKeys;

// The row of a key (exact spelling), or nullptr.
const SettingKey* FindSettingKey(std::string_view key);

// The value the record holds for the row: decimal for numbers (byte fields
// as 0 to 255), the text itself for texts; nullopt for rows without a field.
std::optional<std::string> FormatSettingField(const Settings& s, const SettingKey& row);

// The same value in the form the profile holds it, so that "Key=value" can be
// pasted back: "0x%x" for the port and address rows (as LoadSettings writes
// them back), FormatSettingField for the others.
std::optional<std::string> FormatProfileValue(const Settings& s, const SettingKey& row);
