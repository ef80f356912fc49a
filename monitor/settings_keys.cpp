#include "monitor/settings_keys.h"

#include <cstdio>
#include <type_traits>

#include "net/access_keys.h"

namespace {

using S = Settings;
constexpr auto kLoad = SettingStage::kLoad;
constexpr auto kPlacement = SettingStage::kPlacement;
constexpr auto kStartup = SettingStage::kStartup;
// Value-initialised, the variant holds its first alternative, std::monostate, which the readers
// test for.
constexpr SettingField kNoField{};

// An integer key without fix: key, field, stage, default.
constexpr SettingKey Int(const char* key, SettingField field, SettingStage stage, int def) {
  // The nullptr for defText is what makes ReadRow treat the row as a number.
  return SettingKey{key, field, stage, def, nullptr};
}
// An integer key that LoadSettings fixes.
constexpr SettingKey Fixed(const char* key, SettingField field, int def, FixTest fix, int fixed,
                           WriteBack writeBack, unsigned limit = 0) {
  // The stage is set to kLoad here because LoadSettings alone tests fix; on a row of another stage
  // it would have no effect.
  return SettingKey{key, field, kLoad, def, nullptr, fix, fixed, writeBack, limit};
}
// An integer key that is capped in memory but never fixed or written back: a RetryLM75 of 200 is
// held as 127 and the profile keeps 200.
constexpr SettingKey Limited(const char* key, SettingField field, int def, unsigned limit) {
  return SettingKey{key, field, kLoad, def, nullptr, FixTest::kNone, 0, WriteBack::kNone, limit};
}
// def must not be nullptr, or the row would be read as an integer with default 0.
constexpr SettingKey Text(const char* key, SettingField field, SettingStage stage, const char* def) {
  return SettingKey{key, field, stage, 0, def};
}
constexpr SettingKey Edge(const char* key, SettingField field, int win::Rect::*edge) {
  // The values are positional and must follow the member order of SettingKey. The def of 0 is not
  // used, since LoadWindowPlacement takes the default from the edge.
  return SettingKey{key,  field, kPlacement, 0, nullptr, FixTest::kNone, 0, WriteBack::kNone,
                    0,    edge};
}

// The largest MonitorTimer whose interval in milliseconds fits in 32 bits.
constexpr unsigned kMaxMonitorTimer = 4294967;
// RetryLM75 and RetryLM78 beyond this would only lengthen every cycle.
constexpr unsigned kMaxRetry = 127;

}  // namespace

// Rows of LoadSettings in its reading order (which is also the order of the
// write-backs of a first run), then the keys of the window and of start-up.
const std::array<SettingKey, 57> kSettingKeys = {{
    Fixed("MonitorTimer", &S::MonitorTimer, 0, FixTest::kNotPositive, 60, WriteBack::kDecimal,
          kMaxMonitorTimer),
    Fixed("AnimeTimer", &S::AnimeTimer, 0, FixTest::kZero, 300, WriteBack::kDecimal),
    Fixed("AddrLM75", &S::AddrLM75, 0, FixTest::kZero, 0xE800, WriteBack::kHex),
    Fixed("Port0LM75", &S::Port0LM75, 0, FixTest::kLowByteZero, 0x49, WriteBack::kHex),
    Fixed("Port1LM75", &S::Port1LM75, 0, FixTest::kLowByteZero, 0x48, WriteBack::kHex),
    Fixed("PortLM78", &S::PortLM78, 0, FixTest::kZero, 0x295, WriteBack::kHex),
    Int("DivisorFan1", &S::DivisorFan1, kLoad, -1),
    Int("DivisorFan2", &S::DivisorFan2, kLoad, -1),
    Int("DivisorFan3", &S::DivisorFan3, kLoad, 2),
    Fixed("CPUTemp", &S::CPUTemp, -1, FixTest::kMinusOne, 0, WriteBack::kNone),
    Fixed("PWRTemp", &S::PWRTemp, -1, FixTest::kMinusOne, 0, WriteBack::kNone),
    Fixed("SYSTemp", &S::SYSTemp, -1, FixTest::kMinusOne, 0, WriteBack::kNone),
    Fixed("P5V", &S::P5V, -1, FixTest::kMinusOne, 0, WriteBack::kDecimal),
    Fixed("M5V", &S::M5V, -1, FixTest::kMinusOne, 300, WriteBack::kDecimal),
    Fixed("P12V", &S::P12V, -1, FixTest::kMinusOne, 200, WriteBack::kDecimal),
    Fixed("M12V", &S::M12V, -1, FixTest::kMinusOne, 450, WriteBack::kDecimal),
    Int("WarnCPUTemp", &S::WarnCPUTemp, kLoad, 60),
    Int("WarnPWRTemp", &S::WarnPWRTemp, kLoad, 60),
    Int("WarnSYSTemp", &S::WarnSYSTemp, kLoad, 60),
    Int("WarnFan1", &S::WarnFan1, kLoad, 0),
    Int("WarnFan2", &S::WarnFan2, kLoad, 0),
    Int("WarnFan3", &S::WarnFan3, kLoad, 0),
    Text("LogFile", &S::LogFile, kLoad, "*"),
    Int("LogDateTime", kNoField, kLoad, 3),  // read by the log configuration, when the log is on
    Int("MonitorWait", &S::MonitorWait, kLoad, 0),
    Int("AnimeWait", &S::AnimeWait, kLoad, 0),
    Limited("RetryLM75", &S::RetryLM75, 0, kMaxRetry),
    Limited("RetryLM78", &S::RetryLM78, 0, kMaxRetry),
    Int("WarnDialog", &S::WarnDialog, kLoad, 1),
    Text("TempMaxChar", &S::TempMaxChar, kLoad, "<"),
    Text("TempMinChar", &S::TempMinChar, kLoad, ">"),
    Int("HighMonitor", &S::HighMonitor, kLoad, 0),
    Int("TopMost", &S::TopMost, kLoad, 0),
    Int("NoSave", &S::NoSave, kLoad, 0),
    Int("AnimeDebug", &S::AnimeDebug, kLoad, 0),
    Int("MonitorDebug", &S::MonitorDebug, kLoad, 0),
    // How a warning reaches a person beyond the box (monitor/warning_alerts.h),
    // and when a temperature condition begins and ends (monitor/warning_filter.h).
    // The defaults keep the box alone and the check of every single cycle.
    Int("WarnNotify", &S::WarnNotify, kLoad, 0),
    Text("WarnCommand", &S::WarnCommand, kLoad, ""),
    Int("WarnDelay", &S::WarnDelay, kLoad, 0),
    Int("WarnHysteresis", &S::WarnHysteresis, kLoad, 0),
    // The window's placement, read in this order when the window is set up.
    Edge("Top", &S::Top, &win::Rect::top),
    Edge("Left", &S::Left, &win::Rect::left),
    Edge("Right", &S::Right, &win::Rect::right),
    Edge("Bottom", &S::Bottom, &win::Rect::bottom),
    Int("TaskBar", &S::TaskBar, kPlacement, 1),
    Int("Style", &S::Style, kPlacement, 1),
    Int("Iconic", &S::Iconic, kPlacement, 0),
    // Start-up.
    Text("Version", kNoField, kStartup, "0.00"),
    Text("OSType", kNoField, kStartup, "*"),
    Text("LibLM75", kNoField, kStartup, "*"),
    Text("LibLM78", kNoField, kStartup, "*"),
    Int("Network", &S::Network, kStartup, 0),
    Int("NetworkIcon", &S::NetworkIcon, kStartup, 1),
    // Who may talk to the status server: defaults are the open server.
    Text(kNetworkBindKey, &S::NetworkBind, kStartup, ""),
    Text(kNetworkAllowKey, &S::NetworkAllow, kStartup, "*"),
    Text(kNetworkControlKey, &S::NetworkControl, kStartup, "*"),
    Text(kNetworkRateKey, &S::NetworkRate, kStartup, "0"),
}};

// A linear search that respects case, so "network" does not find "Network". The pointer leads into
// the constant table and stays valid as long as that does.
const SettingKey* FindSettingKey(std::string_view key) {
  for (const SettingKey& row : kSettingKeys) {
    if (key == row.key) return &row;
  }
  return nullptr;
}

std::optional<std::string> FormatSettingField(const Settings& s, const SettingKey& row) {
  // The lambda is instantiated for each alternative, and the branches need if constexpr because
  // s.*field does not compile for std::monostate. Taking field by value makes F the plain pointer
  // type that the is_same tests compare with.
  return std::visit(
      [&](auto field) -> std::optional<std::string> {
        using F = decltype(field);
        if constexpr (std::is_same_v<F, std::monostate>) {
          return std::nullopt;
        } else if constexpr (std::is_same_v<F, char (Settings::*)[256]> ||
                             std::is_same_v<F, char (Settings::*)[5]> ||
                             std::is_same_v<F, std::string Settings::*>) {
          // The char arrays are read up to their terminator, which StoreText puts there.
          return std::string(s.*field);
        } else {
          // A byte is promoted to int and so printed as a number, not as a character: 0x49 gives
          // "73".
          return std::to_string((s.*field).load());
        }
      },
      row.field);
}

std::optional<std::string> FormatProfileValue(const Settings& s, const SettingKey& row) {
  std::optional<std::string> text = FormatSettingField(s, row);
  // The write-back form decides, whether or not a fix was ever applied; fieldless rows leave here
  // as nullopt.
  if (!text || row.writeBack != WriteBack::kHex) return text;
  char hex[16];
  // Goes back from the decimal text: "73" becomes 0x49. long long holds the whole range of both
  // int and unsigned, and a negative int wraps, so -1 gives 0xffffffff. A kHex row must have a
  // numeric field, or std::stoll would meet other text.
  std::snprintf(hex, sizeof hex, "0x%x", static_cast<unsigned>(std::stoll(*text)));
  return std::string(hex);
}
