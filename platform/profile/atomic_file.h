// Internal to platform/profile/: not for code outside this subsystem.
// Crash-safe replacement of small files that are rewritten as a whole (the
// private profile); they are read with ReadRegularFile.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/system/regular_file.h"

namespace win {

// The suffix of temporary files: "<name>.tmp.<pid>.<n>" beside the file.
inline constexpr const char* kTempFileInfix = ".tmp.";

// Read-modify-write of one file under an exclusive lock on its folder:
// reads the file, calls edit(current, exists) for the new contents, and when
// these differ from the current ones writes them to a new temporary file in
// the same folder (permission bits of the old file, or 0666 less the umask for
// a new one), fsyncs it, renames it over the file and fsyncs the folder. A
// symbolic link at path is followed. Leftover temporary files of the same name
// are removed first. edit returns nullopt to refuse (nothing is written).
// Returns false when the file cannot be read (other than missing: also when it
// is not a regular file or is too large), edit refuses, or any step of the
// write fails; the file is then unchanged.
bool EditFileAtomically(const std::string& path,
                        const std::function<std::optional<std::string>(const std::string& current,
                                                                       bool exists)>& edit);

}  // namespace win
