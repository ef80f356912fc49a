/*
 * Reads and edits single entries of a profile file, keeping no contents between calls: every
 * operation reads the file again, so changes made by other processes are seen. Changes go through
 * EditFileAtomically, whose callback builds the new text from the contents just read there, not
 * from an earlier look.
 */
#include "platform/profile/profile.h"

#include <optional>
#include <utility>

#include "platform/profile/atomic_file.h"
#include "platform/profile/profile_text.h"
#include "platform/system/regular_file.h"

namespace win {

PrivateProfile::PrivateProfile(std::string path) : path_(std::move(path)) {}

// A missing file gives an empty string, because the getters then use their defaults and the first
// write creates it.
std::string PrivateProfile::Problem() const {
  const FileContents file = ReadRegularFile(path_);
  return file.status == FileReadStatus::kMissing ? std::string() : DescribeFileStatus(file);
}

// def stands in for a failed read as well as for an absent key; Problem() tells the two apart.
std::string PrivateProfile::GetString(std::string_view section, std::string_view key,
                                      std::string_view def) const {
  const FileContents file = ReadRegularFile(path_);
  if (file.status != FileReadStatus::kOk) return std::string(def);
  std::optional<std::string> value = FindProfileValue(file.text, section, key);
  return value ? std::move(*value) : std::string(def);
}

// The default also covers a value from which ParseProfileInt gets no number.
int PrivateProfile::GetInt(std::string_view section, std::string_view key, int def) const {
  const FileContents file = ReadRegularFile(path_);
  if (file.status != FileReadStatus::kOk) return def;
  const std::optional<std::string> value = FindProfileValue(file.text, section, key);
  if (!value) return def;
  return ParseProfileInt(*value).value_or(def);
}

bool PrivateProfile::WriteString(std::string_view section, std::string_view key,
                                 std::string_view value) {
  // Checked before the file is touched, so a refused entry neither creates nor rewrites it.
  if (!IsWritableProfileEntry(section, key, value)) return false;
  return EditFileAtomically(path_, [&](const std::string& current, bool) {
    return std::optional<std::string>(SetProfileValue(current, section, key, value));
  });
}

bool PrivateProfile::WriteInt(std::string_view section, std::string_view key, int value) {
  return WriteString(section, key, std::to_string(value));
}

bool PrivateProfile::RemoveKey(std::string_view section, std::string_view key) {
  // Nothing to remove: no write, and no file created.
  const FileContents file = ReadRegularFile(path_);
  if (file.status == FileReadStatus::kMissing) return true;
  // Other read failures go on to EditFileAtomically, which reads the file again and returns false
  // if it still cannot.
  if (file.status == FileReadStatus::kOk && !FindProfileValue(file.text, section, key)) return true;
  return EditFileAtomically(path_, [&](const std::string& current, bool exists) {
    // The file may have gone or changed since the look above.
    return exists ? std::optional<std::string>(RemoveProfileValue(current, section, key))
                  : std::optional<std::string>(current);
  });
}

}  // namespace win
