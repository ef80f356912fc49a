// Interface of the platform layer: code above the layer may include this header.
// Files that must be regular files: the profile, a scenario; and the history
// log, which may also be a character device (/dev/null). A name given by a
// user may be a FIFO (whose open or read waits for a peer for ever), a device
// (/dev/zero never ends) or a folder; these are refused where they do not
// belong, and no open made here ever blocks.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace win {

enum class FileReadStatus {
  kOk,
  kMissing,     // no such file (or a missing folder on the way)
  kNotRegular,  // a folder, FIFO, device or socket
  kTooLarge,    // longer than the bound of the read
  kError,       // it exists but cannot be read (no right, I/O error)
};

struct FileContents {
  FileReadStatus status = FileReadStatus::kError;
  int error = 0;     // errno of kError (and of kMissing)
  std::string text;  // the contents when status is kOk, else empty
  unsigned owner = 0;  // the file's uid and mode bits, when status is kOk
  unsigned mode = 0;
};

// The largest file that is read whole (a profile, a scenario): 1 MiB.
inline constexpr std::size_t kMaxWholeFileBytes = std::size_t{1} << 20;

// Reads the file name (relative to the folder dirfd, or AT_FDCWD) whole when
// it is a regular file of at most maxBytes bytes.
FileContents ReadRegularFileAt(int dirfd, const std::string& name,
                               std::size_t maxBytes = kMaxWholeFileBytes);
FileContents ReadRegularFile(const std::string& path, std::size_t maxBytes = kMaxWholeFileBytes);

// Why a read did not give the contents, in a few words for a message
// ("not a regular file", "larger than 1 MiB", "permission denied"); empty
// for kOk.
std::string DescribeFileStatus(const FileContents& file);

// Writes all of data to fd, going on after short writes and EINTR; false
// when a write fails or makes no progress.
bool WriteAll(int fd, std::string_view data);

enum class AppendResult {
  kOk,
  kCannotOpen,   // no such folder, no right, a folder, a FIFO without a reader, ...
  kNotRegular,   // a FIFO with a reader, a socket, a block device: nothing written
  kWriteFailed,  // the write or the close failed (full disk, I/O error)
};

// Appends data as one piece to the regular file at path, creating the file
// (0666 less the umask) when it is missing, or writes it to the character
// device at path (/dev/null, /dev/stdout, a terminal) as a file stream would,
// waiting for the device if it must; the file is opened and closed by the
// call, and the open never blocks. A FIFO (whose open or write could wait
// for a reader for ever), a folder, a socket and a block device are refused.
// A write to a regular file that fails part-way (a full disk) is undone: the
// file is cut back to its length before the call, so that it never holds
// part of the piece. Not serialised against other writers of the file.
AppendResult AppendToFile(const std::string& path, std::string_view data);

}  // namespace win
