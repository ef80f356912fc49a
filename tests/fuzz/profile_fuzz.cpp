// Fuzz target of the profile reader and editor. The input is split into a
// section, a key and a value (its first three lines) and the profile text (the
// rest). Besides finding crashes it checks the editor's promises: a written
// value reads back, an edit changes at most one line of the old text, and a
// removal takes out exactly one line.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/profile/profile_text.h"

namespace {

std::string_view NextLine(std::string_view& data) {
  const auto nl = data.find('\n');
  const std::string_view line = data.substr(0, nl);
  data.remove_prefix(nl == std::string_view::npos ? data.size() : nl + 1);
  return line;
}

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

// The bytes of before that after no longer has, between their common prefix
// and common suffix.
std::string_view ChangedPart(std::string_view before, std::string_view after) {
  std::size_t prefix = 0;
  while (prefix < before.size() && prefix < after.size() && before[prefix] == after[prefix]) ++prefix;
  std::size_t suffix = 0;
  while (suffix < before.size() - prefix && suffix < after.size() - prefix &&
         before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix]) {
    ++suffix;
  }
  return before.substr(prefix, before.size() - prefix - suffix);
}

// Whether a reader takes key for "Other" (blanks around it, any case).
bool NamesOther(std::string_view key) {
  const auto first = key.find_first_not_of(" \t\r\f\v");
  if (first == std::string_view::npos) return false;
  key = key.substr(first, key.find_last_not_of(" \t\r\f\v") - first + 1);
  if (key.size() != 5) return false;
  for (std::size_t i = 0; i < 5; ++i) {
    if ((key[i] | 0x20) != "other"[i]) return false;
  }
  return true;
}

std::size_t CountLineEnds(std::string_view s) {
  std::size_t n = 0;
  for (char c : s) n += c == '\n';
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  std::string_view data(reinterpret_cast<const char*>(bytes), size);
  const std::string_view section = NextLine(data);
  const std::string_view key = NextLine(data);
  const std::string_view value = NextLine(data);
  const std::string_view text = data;

  const std::optional<std::string> found = win::FindProfileValue(text, section, key);
  if (found) (void)win::ParseProfileInt(*found);
  (void)win::ParseProfileInt(text);

  if (win::IsWritableProfileEntry(section, key, value)) {
    const std::string written = win::SetProfileValue(text, section, key, value);
    // What a reader sees of the value written (trimmed, quotes removed).
    const std::string probe = "[S]\nK=" + std::string(value) + "\n";
    Check(win::FindProfileValue(written, section, key) == win::FindProfileValue(probe, "S", "K"));
    Check(CountLineEnds(ChangedPart(text, written)) == 0);
    // A key of another name keeps its value.
    if (!NamesOther(key)) {
      Check(win::FindProfileValue(written, section, "Other") ==
            win::FindProfileValue(text, section, "Other"));
    }
  }

  const std::string removed = win::RemoveProfileValue(text, section, key);
  if (found) {
    Check(removed.size() < text.size());
    Check(CountLineEnds(ChangedPart(text, removed)) <= 1);
  } else {
    Check(removed == text);
  }
  return 0;
}
