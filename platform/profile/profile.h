// Interface of the platform layer: code above the layer may include this header.
// Private profile file (the GetPrivateProfileString / WritePrivateProfileString
// family of Windows), as the monitor's settings use it.
//
// Reading: sections and keys are matched without regard to ASCII case; the
// first section of a name is the one that counts, and in it the first line of
// a key wins. Values are trimmed of blanks and tabs, and one pair of matching
// quotes around a value is removed. An absent key, an absent file and a file
// that cannot be read all give the caller's default; so does a file that is
// not a regular file (a FIFO, a device, a folder: never opened in a way that
// could block) or is larger than 1 MiB, and every write to such a file fails,
// so nothing is written over it. Every read opens and reads the file again,
// so that edits made by the user or by another process while the program
// runs are seen by the next read.
//
// Writing: a write changes only the line of its key (or adds one line, or a
// section header and one line); every other byte of the file stays as it was,
// comments and lines that are neither section nor key included. A new key goes
// after the last key of its section, a new section to the end of the file. The
// file is replaced atomically: a temporary file in the same folder is written
// and flushed to disk, renamed over the profile, and the folder is flushed, so
// that a crash at any moment leaves the old or the new file, never a mixture.
// The file's permission bits are kept; a symbolic link is followed and its
// target replaced. Temporary files left behind by a crashed writer are never
// read and are removed by the next write. Writers in several threads or
// processes are serialised by a lock on the folder, so no update is lost.
//
// A write that fails (unreadable existing file, full disk, no right) returns
// false and leaves the file as it was. A section, key or value that would
// change the file's structure (a line break in any of them, a ']' in a
// section, a '=' in a key, a key that begins with '[', ';' or '#') is refused
// in the same way.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace win {

class PrivateProfile {
 public:
  explicit PrivateProfile(std::string path);

  const std::string& Path() const { return path_; }

  // Why the file cannot be used, in a few words for a message ("not a regular
  // file", "larger than 1 MiB", "permission denied"); empty when it can be
  // read or is missing (a first start expects no file).
  std::string Problem() const;

  // The trimmed value of the key, or def when the key is absent.
  std::string GetString(std::string_view section, std::string_view key,
                        std::string_view def) const;

  // The value read as an integer (see ParseProfileInt in profile_text.h):
  // decimal with an optional sign, or hexadecimal with 0x; reading stops at
  // the first character that is not a digit. Values from -2^31 to 2^32-1 are
  // taken as their 32-bit pattern (4294967295 and 0xFFFFFFFF read as -1, as
  // the UINT result of Windows gives them). An absent key, an empty value, a
  // value that does not begin with a number and a value outside that range
  // all give def.
  int GetInt(std::string_view section, std::string_view key, int def) const;

  // Writes key=value; false on failure (the file is then unchanged).
  bool WriteString(std::string_view section, std::string_view key, std::string_view value);
  // Writes the value in decimal.
  bool WriteInt(std::string_view section, std::string_view key, int value);
  // Removes the key's line (the first one, as reads see it). Removing an
  // absent key, or a key of an absent file, succeeds without touching the file.
  bool RemoveKey(std::string_view section, std::string_view key);

  // A batch of writes: from BeginBatch on, the file is read once and kept,
  // reads see it with the batch's writes, and the writes go to the file only
  // at CommitBatch, in one atomic replacement that applies them in their
  // order to the file as it is then (what another program wrote meanwhile
  // stays, unless the batch writes the same key). A start-up that writes a
  // dozen keys so costs one replacement, not a dozen. A write that would be
  // refused alone (a structural character, a file that is no regular file)
  // is refused in the batch too; a failure of the file itself shows at the
  // commit, which then leaves the file as it was. Without a batch, every
  // read and write goes to the file as described above.
  void BeginBatch();
  // False when the replacement failed. Nothing to write: true, no write.
  bool CommitBatch();
  bool Batching() const { return batch_ != nullptr; }

 private:
  struct Batch;
  struct BatchDeleter {
    void operator()(Batch* batch) const;
  };
  // The text reads use: the batch's, else the file's (nullopt when it has
  // none to give: missing, unreadable, no regular file).
  std::optional<std::string> Text() const;

  std::string path_;
  std::unique_ptr<Batch, BatchDeleter> batch_;
};

// The profile of the monitor: $XDG_CONFIG_HOME/quentor/QUENTOR.INI, or
// ~/.config/quentor/QUENTOR.INI when XDG_CONFIG_HOME is unset, empty or not an
// absolute path. The folder (and its parents) is created with mode 0700 when
// missing; if that fails the path is returned all the same and writes to it
// then fail.
std::string DefaultProfilePath();

}  // namespace win
