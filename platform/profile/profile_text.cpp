#include "platform/profile/profile_text.h"

#include "platform/system/number_text.h"

#include <cstdint>

namespace win {
namespace {


char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

enum class LineKind { kBlank, kComment, kSection, kKey, kOther };

// One line of the file: [begin, contentEnd) is its text, [contentEnd, end)
// its line end ("\n", "\r\n" or nothing for a last line without one).
struct Line {
  std::size_t begin = 0;
  std::size_t textBegin = 0;  // after a byte order mark on the first line
  std::size_t contentEnd = 0;
  std::size_t end = 0;
  LineKind kind = LineKind::kOther;
  std::string_view name;   // section name or key, trimmed
  std::string_view value;  // key value, trimmed
};

Line ClassifyLine(std::string_view text, std::size_t begin, bool firstLine) {
  Line line;
  line.begin = begin;
  const auto nl = text.find('\n', begin);
  line.end = (nl == std::string_view::npos) ? text.size() : nl + 1;
  line.contentEnd = (nl == std::string_view::npos) ? text.size() : nl;
  // Without nl > begin an empty first line would read the byte before the text. For "k=1\r\n" at
  // offset 0, nl is 4, end is 5 and contentEnd is 3.
  if (nl != std::string_view::npos && nl > begin && text[nl - 1] == '\r') --line.contentEnd;

  std::string_view content = text.substr(begin, line.contentEnd - begin);
  line.textBegin = begin;
  if (firstLine && content.starts_with("\xEF\xBB\xBF")) {
    content.remove_prefix(3);
    line.textBegin += 3;
  }
  const std::string_view trimmed = Trim(content);
  if (trimmed.empty()) {
    line.kind = LineKind::kBlank;
  } else if (trimmed.front() == ';' || trimmed.front() == '#') {
    line.kind = LineKind::kComment;
  } else if (trimmed.front() == '[') {
    // The last ']' closes the header, so text after it is ignored: "[a] x" names a. A '[' line
    // with no ']' stays kOther and therefore does not end the section before it.
    const auto close = trimmed.rfind(']');
    if (close != std::string_view::npos) {
      line.kind = LineKind::kSection;
      line.name = Trim(trimmed.substr(1, close - 1));
    }
  } else if (const auto eq = trimmed.find('='); eq != std::string_view::npos) {
    const std::string_view key = Trim(trimmed.substr(0, eq));
    // A line such as "=x" has no key and stays kOther, so a key line's name is never empty.
    if (!key.empty()) {
      line.kind = LineKind::kKey;
      line.name = key;
      line.value = Trim(trimmed.substr(eq + 1));
    }
  }
  return line;
}

// What the edits need to know about one section of the file.
struct SectionScan {
  bool found = false;
  Line header;
  bool hasKey = false;
  Line lastKey;  // last key line of the section
  bool keyFound = false;
  Line key;  // first line of the key asked for
};

// Walks the file up to the end of the first section named section.
SectionScan ScanSection(std::string_view text, std::string_view section, std::string_view key) {
  SectionScan scan;
  bool inside = false;
  for (std::size_t pos = 0; pos < text.size();) {
    const Line line = ClassifyLine(text, pos, pos == 0);
    // The line holds at least one byte because pos was below the size, so the walk always moves
    // on.
    pos = line.end;
    if (line.kind == LineKind::kSection) {
      if (inside) break;  // the first section of the name is the one that counts
      if (EqualNoCase(line.name, section)) {
        inside = true;
        scan.found = true;
        scan.header = line;
      }
    } else if (inside && line.kind == LineKind::kKey) {
      scan.hasKey = true;
      scan.lastKey = line;
      // A repeated key still moves lastKey on, but the first match is kept as the line that reads
      // and edits use.
      if (!scan.keyFound && EqualNoCase(line.name, key)) {
        scan.keyFound = true;
        scan.key = line;
      }
    }
  }
  return scan;
}

std::string_view LineEndOf(std::string_view text) {
  const auto nl = text.find('\n');
  if (nl != std::string_view::npos && nl > 0 && text[nl - 1] == '\r') return "\r\n";
  return "\n";
}

std::string Unquote(std::string_view v) {
  // The size check keeps a value that is a single quote character as it is. Only the outer pair
  // goes: ''a'' becomes 'a'.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
    v = v.substr(1, v.size() - 2);
  }
  return std::string(v);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Start of the last line of a text that ends in a line end.
std::size_t StartOfLastLine(std::string_view text) {
  if (text.size() < 2) return 0;
  // Searching from size - 2 passes over the final '\n'. For "a\nb\n" the search starts at 2, finds
  // the break at 1 and gives 2.
  const auto nl = text.rfind('\n', text.size() - 2);
  return nl == std::string_view::npos ? 0 : nl + 1;
}

bool HasAny(std::string_view s, std::string_view chars) {
  return s.find_first_of(chars) != std::string_view::npos;
}

}  // namespace

std::optional<std::string> FindProfileValue(std::string_view text, std::string_view section,
                                             std::string_view key) {
  section = Trim(section);
  key = Trim(key);
  if (key.empty()) return std::nullopt;
  const SectionScan scan = ScanSection(text, section, key);
  if (!scan.keyFound) return std::nullopt;
  return Unquote(scan.key.value);
}

std::optional<int> ParseProfileInt(std::string_view value) {
  constexpr std::uint64_t kLimit = 0x100000000ull;  // anything at or above is out of range
  value = Trim(value);
  std::size_t i = 0;
  bool negative = false;
  if (i < value.size() && (value[i] == '-' || value[i] == '+')) {
    negative = value[i] == '-';
    ++i;
  }
  unsigned base = 10;
  if (i + 2 < value.size() && value[i] == '0' && (value[i + 1] == 'x' || value[i + 1] == 'X') &&
      HexDigit(value[i + 2]) >= 0) {
    base = 16;
    i += 2;
  }
  std::uint64_t n = 0;
  std::size_t digits = 0;
  for (; i < value.size(); ++i) {
    const int d = HexDigit(value[i]);
    if (d < 0 || static_cast<unsigned>(d) >= base) break;
    if (n < kLimit) n = n * base + static_cast<unsigned>(d);
    ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (negative) {
    if (n > 0x80000000ull) return std::nullopt;
    return static_cast<int>(-static_cast<std::int64_t>(n));
  }
  if (n >= kLimit) return std::nullopt;
  return static_cast<int>(static_cast<std::uint32_t>(n));
}

bool IsWritableProfileEntry(std::string_view section, std::string_view key, std::string_view value) {
  using namespace std::string_view_literals;
  // The sv suffix keeps the NUL in the set; a plain literal would end before it.
  const std::string_view breaks = "\r\n\0"sv;
  section = Trim(section);
  key = Trim(key);
  if (section.empty() || HasAny(section, breaks) || HasAny(section, "]")) return false;
  if (key.empty() || HasAny(key, breaks) || HasAny(key, "=")) return false;
  // With such a first character the line would be read back as a header or a comment, not as a
  // key.
  if (key.front() == '[' || key.front() == ';' || key.front() == '#') return false;
  return !HasAny(value, breaks);
}

std::string SetProfileValue(std::string_view text, std::string_view section, std::string_view key,
                            std::string_view value) {
  section = Trim(section);
  key = Trim(key);
  const std::string_view eol = LineEndOf(text);
  const SectionScan scan = ScanSection(text, section, key);
  std::string out;
  out.reserve(text.size() + key.size() + value.size() + section.size() + 8);

  if (scan.keyFound) {
    // Starting at textBegin keeps a byte order mark, but not indentation or blanks around '=': "
    // Key = 1" set to 2 becomes "Key=2". Copying on from contentEnd keeps the line's own line end.
    out.append(text.substr(0, scan.key.textBegin));
    out.append(scan.key.name).append("=").append(value);
    out.append(text.substr(scan.key.contentEnd));
    return out;
  }
  if (scan.found) {
    // Comments and empty lines after the last key stay below the new line, so it does not drift
    // towards the next header.
    const Line& after = scan.hasKey ? scan.lastKey : scan.header;
    out.append(text.substr(0, after.end));
    if (after.end == after.contentEnd) out.append(eol);  // that line ended the file without a line end
    out.append(key).append("=").append(value).append(eol);
    out.append(text.substr(after.end));
    return out;
  }
  out.append(text);
  if (!out.empty()) {
    if (out.back() != '\n') out.append(eol);
    // An empty line is added only when the text does not already end in a blank one.
    if (ClassifyLine(out, StartOfLastLine(out), false).kind != LineKind::kBlank) out.append(eol);
  }
  out.append("[").append(section).append("]").append(eol);
  out.append(key).append("=").append(value).append(eol);
  return out;
}

std::string RemoveProfileValue(std::string_view text, std::string_view section,
                               std::string_view key) {
  section = Trim(section);
  key = Trim(key);
  const SectionScan scan = key.empty() ? SectionScan{} : ScanSection(text, section, key);
  if (!scan.keyFound) return std::string(text);
  // Cutting from textBegin to end takes the line end along and leaves a byte order mark in place.
  std::string out(text.substr(0, scan.key.textBegin));
  out.append(text.substr(scan.key.end));
  return out;
}

}  // namespace win
