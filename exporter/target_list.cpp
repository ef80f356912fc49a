/*
 * Turns the text of a targets list into accepted entries and error messages, and joins two lists.
 * ParseTargetList cuts the text into lines and lets ValidTarget decide which become targets and
 * which become messages. Nothing is kept between calls, and duplicates are matched by exact text,
 * so one host written with and without a port stays two entries.
 */
#include "exporter/target_list.h"
#include "platform/system/translate.h"

#include <algorithm>
#include <cctype>

#include "platform/system/number_text.h"

namespace exporter {

namespace {

constexpr std::size_t kMaxHostLength = 253;  // the longest DNS name

bool HostChar(unsigned char c) { return std::isalnum(c) != 0 || c == '.' || c == '-' || c == '_'; }

}  // namespace

bool ValidTarget(std::string_view text) {
  std::string_view host = text;
  const std::size_t colon = text.find(':');
  // The first colon splits the text; without one the whole text is the host.
  if (colon != std::string_view::npos) {
    host = text.substr(0, colon);
    const std::string_view port = text.substr(colon + 1);
    // The text is the target's label: the port rule (at most five digits)
    // keeps one monitor from having many names.
    if (!win::ParsePort(port)) return false;
  }
  return !host.empty() && host.size() <= kMaxHostLength &&
         std::all_of(host.begin(), host.end(), [](char c) { return HostChar(static_cast<unsigned char>(c)); });
}

TargetListParse ParseTargetList(std::string_view content) {
  TargetListParse out;
  int number = 0;
  while (!content.empty()) {
    const std::size_t end = content.find('\n');
    const std::string_view line = win::Trim(content.substr(0, end));
    // Without a further newline the whole rest is consumed, so the loop ends on an unterminated
    // last line too.
    content.remove_prefix(end == std::string_view::npos ? content.size() : end + 1);
    ++number;
    if (line.empty() || line.front() == '#') continue;
    if (!ValidTarget(line)) {
      std::string shown(line.substr(0, 80));
      for (char& c : shown) {
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f) c = '?';
      }
      out.errors.push_back(win::Format(win::Tr("line %d: not HOST[:PORT] (PORT 1 to 65535): %s"), number, shown.c_str()));
      continue;
    }
    // A linear search that keeps the order of first appearance.
    if (std::find(out.targets.begin(), out.targets.end(), line) == out.targets.end()) {
      out.targets.emplace_back(line);
    }
  }
  return out;
}

std::vector<std::string> MergeTargets(const std::vector<std::string>& first,
                                      const std::vector<std::string>& second) {
  std::vector<std::string> out = first;
  for (const std::string& t : second) {
    if (std::find(out.begin(), out.end(), t) == out.end()) out.push_back(t);
  }
  return out;
}

}  // namespace exporter
