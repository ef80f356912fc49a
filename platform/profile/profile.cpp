#include "platform/profile/profile.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "platform/profile/atomic_file.h"
#include "platform/profile/profile_text.h"
#include "platform/system/regular_file.h"

namespace win {

// The file as the batch began (status and text) with the batch's writes
// applied, and the writes themselves for the commit.
struct PrivateProfile::Batch {
  struct Edit {
    std::string section;
    std::string key;
    std::optional<std::string> value;  // nullopt: remove the key
  };
  FileContents file;
  std::vector<Edit> edits;
};

void PrivateProfile::BatchDeleter::operator()(Batch* batch) const { delete batch; }

PrivateProfile::PrivateProfile(std::string path) : path_(std::move(path)) {}

// A missing file gives an empty string, because the getters then use their defaults and the first
// write creates it.
std::string PrivateProfile::Problem() const {
  const FileContents file = ReadRegularFile(path_);
  return file.status == FileReadStatus::kMissing ? std::string() : DescribeFileStatus(file);
}

std::optional<std::string> PrivateProfile::Text() const {
  FileContents read;
  const FileContents& file = batch_ ? batch_->file : (read = ReadRegularFile(path_));
  if (file.status != FileReadStatus::kOk) return std::nullopt;
  return file.text;
}

std::string PrivateProfile::GetString(std::string_view section, std::string_view key,
                                      std::string_view def) const {
  const std::optional<std::string> text = Text();
  if (!text) return std::string(def);
  std::optional<std::string> value = FindProfileValue(*text, section, key);
  return value ? std::move(*value) : std::string(def);
}

int PrivateProfile::GetInt(std::string_view section, std::string_view key, int def) const {
  const std::optional<std::string> text = Text();
  if (!text) return def;
  const std::optional<std::string> value = FindProfileValue(*text, section, key);
  if (!value) return def;
  return ParseProfileInt(*value).value_or(def);
}

bool PrivateProfile::WriteString(std::string_view section, std::string_view key,
                                 std::string_view value) {
  if (!IsWritableProfileEntry(section, key, value)) return false;
  if (batch_) {
    // A file that cannot be read (other than missing) is never written over.
    FileContents& file = batch_->file;
    if (file.status != FileReadStatus::kOk && file.status != FileReadStatus::kMissing) return false;
    file.text = SetProfileValue(file.status == FileReadStatus::kOk ? file.text : "", section, key,
                                value);
    file.status = FileReadStatus::kOk;
    batch_->edits.push_back({std::string(section), std::string(key), std::string(value)});
    return true;
  }
  return EditFileAtomically(path_, [&](const std::string& current, bool) {
    return std::optional<std::string>(SetProfileValue(current, section, key, value));
  });
}

bool PrivateProfile::WriteInt(std::string_view section, std::string_view key, int value) {
  return WriteString(section, key, std::to_string(value));
}

bool PrivateProfile::RemoveKey(std::string_view section, std::string_view key) {
  // Nothing to remove: no write, and no file created.
  if (batch_) {
    FileContents& file = batch_->file;
    if (file.status == FileReadStatus::kMissing) return true;
    if (file.status != FileReadStatus::kOk) return false;
    if (!FindProfileValue(file.text, section, key)) return true;
    file.text = RemoveProfileValue(file.text, section, key);
    batch_->edits.push_back({std::string(section), std::string(key), std::nullopt});
    return true;
  }
  const FileContents file = ReadRegularFile(path_);
  if (file.status == FileReadStatus::kMissing) return true;
  if (file.status == FileReadStatus::kOk && !FindProfileValue(file.text, section, key)) return true;
  return EditFileAtomically(path_, [&](const std::string& current, bool exists) {
    // The file may have gone or changed since the look above.
    return exists ? std::optional<std::string>(RemoveProfileValue(current, section, key))
                  : std::optional<std::string>(current);
  });
}

void PrivateProfile::BeginBatch() {
  if (batch_) return;
  batch_.reset(new Batch{ReadRegularFile(path_), {}});
}

bool PrivateProfile::CommitBatch() {
  if (!batch_) return true;
  const std::unique_ptr<Batch, BatchDeleter> batch = std::move(batch_);
  if (batch->edits.empty()) return true;
  const bool sets = std::any_of(batch->edits.begin(), batch->edits.end(),
                                [](const Batch::Edit& edit) { return edit.value.has_value(); });
  // Removals alone on a file that has gone since: nothing to remove, no file made.
  if (!sets && ReadRegularFile(path_).status == FileReadStatus::kMissing) return true;
  return EditFileAtomically(path_, [&](const std::string& current, bool exists) {
    (void)exists;
    std::string text = current;
    for (const Batch::Edit& edit : batch->edits) {
      text = edit.value ? SetProfileValue(text, edit.section, edit.key, *edit.value)
                        : RemoveProfileValue(text, edit.section, edit.key);
    }
    return std::optional<std::string>(std::move(text));
  });
}

}  // namespace win
