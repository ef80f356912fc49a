#include "exporter/target_list.h"
#include "platform/system/translate.h"

#include <algorithm>
#include <cctype>

namespace exporter {

namespace {

constexpr std::size_t kMaxHostLength = 253;  // the longest DNS name

bool HostChar(unsigned char c) { return std::isalnum(c) != 0 || c == '.' || c == '-' || c == '_'; }

bool ValidPort(std::string_view digits) {
  if (digits.empty() || digits.size() > 5) return false;
  unsigned long value = 0;
  for (unsigned char c : digits) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return value >= 1 && value <= 65535;
}

std::string_view Trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

bool ValidTarget(std::string_view text) {
  std::string_view host = text;
  const std::size_t colon = text.find(':');
  if (colon != std::string_view::npos) {
    host = text.substr(0, colon);
    if (!ValidPort(text.substr(colon + 1))) return false;
  }
  return !host.empty() && host.size() <= kMaxHostLength &&
         std::all_of(host.begin(), host.end(), [](char c) { return HostChar(static_cast<unsigned char>(c)); });
}

TargetListParse ParseTargetList(std::string_view content) {
  TargetListParse out;
  int number = 0;
  while (!content.empty()) {
    const std::size_t end = content.find('\n');
    const std::string_view line = Trim(content.substr(0, end));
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
