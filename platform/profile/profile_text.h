// Internal to platform/profile/: not for code outside this subsystem.
// The text operations behind PrivateProfile: pure functions on the whole file
// contents, with no file access (they are what the fuzz target exercises).
// Line ends may be "\n" or "\r\n"; a UTF-8 byte order mark at the start is
// ignored. Lines: "[name]" a section header (blanks around name ignored),
// "key=value" a key line, a line whose first non-blank character is ';' or '#'
// a comment; any other line is kept and otherwise ignored. Key lines before
// the first section belong to no section and are never found.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace win {

// The value of the key in the first section named section (ASCII case
// ignored), trimmed and with one pair of matching quotes removed; nullopt when
// the section or the key is absent.
std::optional<std::string> FindProfileValue(std::string_view text, std::string_view section,
                                             std::string_view key);

// The integer of a profile value (already trimmed or not): optional blanks,
// an optional sign, then decimal digits, or "0x"/"0X" and hexadecimal digits;
// the number ends at the first other character. nullopt when no digit starts
// the value or the number lies outside -2^31 .. 2^32-1; values above 2^31-1
// give their 32-bit two's-complement pattern.
std::optional<int> ParseProfileInt(std::string_view value);

// True when section, key and value can be written without changing the
// structure of the file (see profile.h).
bool IsWritableProfileEntry(std::string_view section, std::string_view key, std::string_view value);

// The text with key=value set: the key's line replaced (its spelling of the
// key kept), or a line added after the last key line of the section (right
// after the header when it has none), or "[section]" and the line appended at
// the end of the file, after an empty line when the file has text. New lines
// take the line end of the file's first line ("\n" for an empty file). Every
// other byte is kept. The entry must satisfy IsWritableProfileEntry.
std::string SetProfileValue(std::string_view text, std::string_view section, std::string_view key,
                            std::string_view value);

// The text without the key's first line in the first section of that name;
// the text unchanged when there is no such line.
std::string RemoveProfileValue(std::string_view text, std::string_view section,
                               std::string_view key);

}  // namespace win
