/*
 * Turns the text of the configuration file into settings, on top of a GateConfig that already
 * holds the defaults. LoadGateConfig reads the file and checks its owner and mode; ParseGateConfig
 * then walks the lines, strips comments and hands each key and value to ApplyLine, which checks a
 * value before storing it. The first bad line ends the walk, and its reason gains the line number
 * and then the path on the way out. Ranges served despite a driver are compared with the allow
 * ranges only after the last line.
 */
#include "gate/gate_config.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "platform/system/number_text.h"
#include "platform/system/regular_file.h"
#include "platform/system/translate.h"

namespace gate {
namespace {

// A configuration of a few lines; a larger file is no configuration of ours.
constexpr std::size_t kMaxConfigBytes = 64 * 1024;

using win::Trim;

// 0x hexadecimal, or decimal by the rule of every text that other tools read
// too (win::ParseDecimalText): "0661" is refused, not read as 661.
bool ParsePort(std::string_view text, std::uint16_t& port) {
  text = Trim(text);
  std::optional<unsigned long> value;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    value = win::ParseNumber(text, 0xFFFF);
  } else if (const std::optional<unsigned> decimal = win::ParseDecimalText(text, 5, 0xFFFF)) {
    value = *decimal;
  }
  if (value) port = static_cast<std::uint16_t>(*value);
  return value.has_value();
}

// A single port is parsed twice, into both ends, so "0x295" becomes 0x295-0x295. ParsePort trims
// each half, so blanks around the dash do no harm. On false the range may be half filled;
// ApplyLine passes a local one and drops it.
bool ParseRange(std::string_view text, PortRange& range, std::string& why) {
  const std::size_t dash = text.find('-');
  const bool ok = dash == std::string_view::npos
                      ? ParsePort(text, range.first) && ParsePort(text, range.last)
                      : ParsePort(text.substr(0, dash), range.first) &&
                            ParsePort(text.substr(dash + 1), range.last);
  if (!ok) {
    why = win::Format(win::Tr("not a port or FIRST-LAST range (decimal without leading zeros, or 0x "
                              "hexadecimal): \"%s\""),
                      std::string(text).c_str());
    return false;
  }
  if (range.last < range.first) {
    why = win::Format(win::Tr("range ends before it begins: \"%s\""), std::string(text).c_str());
    return false;
  }
  // The 16-bit ends are widened to int before the sum, so 0x0-0xFFFF counts 65536 ports and cannot
  // wrap to 0. Both ends count: 0xE800-0xE80F is 16 ports and passes, 0xE800-0xE810 is 17 and
  // fails.
  if (range.last - range.first + 1 > kMaxRangePorts) {
    why = win::Format(win::Tr("range %s spans more than %u ports"), FormatPortRange(range).c_str(),
                      static_cast<unsigned>(kMaxRangePorts));
    return false;
  }
  return true;
}

bool UnknownKey(std::string_view key, std::string& why) {
  why = win::Format(win::Tr("unknown key \"%s\""), std::string(key).c_str());
  return false;
}

bool ApplyLine(std::string_view key, std::string_view value, bool& allowSeen, GateConfig& config,
               std::string& why) {
  if (std::find(std::begin(kGateConfigKeys), std::end(kGateConfigKeys), key) == std::end(kGateConfigKeys)) {
    return UnknownKey(key, why);
  }
  if (key == "bus") {
    // The size test refuses a bare "sim:" with no file name after it; whether the file exists is
    // not looked at here.
    if (value != "devport" && (value.substr(0, 4) != "sim:" || value.size() == 4)) {
      why = win::Tr("bus must be devport or sim:FILE");
      return false;
    }
    config.bus = std::string(value);
    return true;
  }
  if (key == "lock-hold-limit") {
    const std::optional<unsigned> seconds = win::ParseDecimalText(value, 4, kMaxLockHoldSeconds);
    if (!seconds || *seconds == 0) {
      why = win::Format(win::Tr("lock-hold-limit must be 1 to %u seconds"), kMaxLockHoldSeconds);
      return false;
    }
    config.lockHoldSeconds = *seconds;
    return true;
  }
  // Keys whose value is one word of text.
  const struct {
    const char* key;
    std::string GateConfig::*field;
    // Only marked for translation here; win::Tr translates it when the message is needed.
    const char* what;
  } texts[] = {{"group", &GateConfig::group, win::TrNoop("group needs a name")},
               {"user", &GateConfig::user, win::TrNoop("user needs a name")},
               {"ioports", &GateConfig::ioports, win::TrNoop("ioports needs a file")}};
  for (const auto& t : texts) {
    if (key != t.key) continue;
    if (value.empty()) {
      why = win::Tr(t.what);
      return false;
    }
    config.*t.field = std::string(value);
    return true;
  }
  if (key == "allow" || key == "serve-despite-driver") {
    PortRange range;
    if (!ParseRange(value, range, why)) return false;
    std::vector<PortRange>& list = key == "allow" ? config.allow : config.despiteDriver;
    // The first allow line with a valid range drops the built-in ranges before the count below, so
    // they take none of the 16 places; later allow lines add to the list. serve-despite-driver has
    // a list and a count of its own.
    if (key == "allow" && !allowSeen) {
      list.clear();
      allowSeen = true;
    }
    if (list.size() >= kMaxRanges) {
      why = win::Format(win::Tr("more than %u ranges"), static_cast<unsigned>(kMaxRanges));
      return false;
    }
    list.push_back(range);
    return true;
  }
  return UnknownKey(key, why);  // a key of the list that nothing here reads
}

}  // namespace

std::string FormatPortRange(const PortRange& range) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%x-0x%x", range.first, range.last);
  return text;
}

std::vector<PortRange> GateConfig::DefaultAllowList() { return {{0x295, 0x296}, {0xE800, 0xE80F}}; }

bool ParseGateConfig(std::string_view text, GateConfig& config, std::string& error) {
  bool allowSeen = false;
  int number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++number;
    // The cut comes at the first '#' wherever it stands, so "bus = sim:a#b" sets the bus to sim:a.
    if (const std::size_t hash = line.find('#'); hash != std::string_view::npos) {
      line = line.substr(0, hash);
    }
    line = Trim(line);
    if (line.empty()) continue;
    // Only the first '=' splits the line, so a value may contain more of them.
    const std::size_t eq = line.find('=');
    std::string why;
    if (eq == std::string_view::npos) {
      why = win::Tr("expected key = value");
    } else if (ApplyLine(Trim(line.substr(0, eq)), Trim(line.substr(eq + 1)), allowSeen, config,
                         why)) {
      continue;
    }
    error = win::Format(win::Tr("line %d: %s"), number, why.c_str());
    return false;
  }
  // Checked only now because an allow line may follow the serve-despite-driver line it belongs to.
  // The range must equal an allow range, not just lie inside one: with 0x295-0x296 allowed, 0x295
  // alone is refused.
  for (const PortRange& r : config.despiteDriver) {
    bool allowed = false;
    for (const PortRange& a : config.allow) allowed = allowed || a == r;
    if (!allowed) {
      error = win::Format(win::Tr("serve-despite-driver %s is not one of the allow ranges"), FormatPortRange(r).c_str());
      return false;
    }
  }
  return true;
}

bool LoadGateConfig(const std::string& path, bool mustExist, GateConfig& config,
                    std::string& error) {
  const win::FileContents file = win::ReadRegularFile(path, kMaxConfigBytes);
  if (file.status == win::FileReadStatus::kMissing && !mustExist) return true;
  if (file.status != win::FileReadStatus::kOk) {
    error = path + ": " +
            (file.status == win::FileReadStatus::kTooLarge ? std::string(win::Tr("too large"))
                                                            : win::DescribeFileStatus(file));
    return false;
  }
  // Tested before parsing, so that a file others could change leaves config as it was. Mode 0644
  // passes; 0664 fails on the group's write bit.
  if ((file.owner != 0 && file.owner != geteuid()) || (file.mode & (S_IWGRP | S_IWOTH))) {
    error = win::Format(win::Tr("%s: must belong to root and be writable by nobody else"), path.c_str());
    return false;
  }
  if (!ParseGateConfig(file.text, config, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

}  // namespace gate
