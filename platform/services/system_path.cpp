/*
 * Finds the regular file that a Windows-style relative path names in a case-sensitive folder tree.
 * The path is first split into components and refused if any is unacceptable; then a recursive
 * search tries the case variants of each component, backing out of folders that lead nowhere. The
 * search also notes whether it got as far as the last folder, which decides the error code
 * reported on failure.
 */
#include "platform/services/system_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/system/last_error.h"

namespace win {

namespace {

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

std::optional<std::vector<std::string_view>> SplitRelative(std::string_view path) {
  constexpr std::string_view kPrefix = "\\SystemRoot\\";
  // A path that is just the prefix keeps it and is refused below, because its leading '\' yields
  // an empty first component.
  if (path.size() > kPrefix.size() && EqualsIgnoringCase(path.substr(0, kPrefix.size()), kPrefix)) {
    path.remove_prefix(kPrefix.size());
  }
  if (path.empty() || path.find(':') != std::string_view::npos) return std::nullopt;
  std::vector<std::string_view> parts;
  while (true) {
    const std::size_t sep = path.find_first_of("\\/");
    const std::string_view part = path.substr(0, sep);
    // A leading, doubled or trailing separator gives an empty part, so "\A", "A\\B" and "A\" are
    // all refused.
    if (part.empty() || part == "." || part == "..") return std::nullopt;
    parts.push_back(part);
    if (sep == std::string_view::npos) return parts;
    path.remove_prefix(sep + 1);
  }
}

std::string Join(const std::string& folder, std::string_view name) {
  // Avoids a double slash: "/" and "system32" give "/system32", while "/srv" gives
  // "/srv/system32".
  return folder.empty() || folder.back() != '/' ? folder + "/" + std::string(name)
                                                : folder + std::string(name);
}

// The entries of folder that component names: an exact match first, then
// the other case-insensitive matches in byte order.
std::vector<std::string> Candidates(const std::string& folder, std::string_view component) {
  std::vector<std::string> names;
  struct stat st;
  // Looked up directly, so the exact spelling is found even in a folder that can be searched but
  // not listed.
  const bool exact = lstat(Join(folder, component).c_str(), &st) == 0;
  if (DIR* dir = opendir(folder.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      const std::string_view name = entry->d_name;
      // The exact spelling is left out here, as it is put in front after the sort and would
      // otherwise appear twice.
      if (name != component && EqualsIgnoringCase(name, component)) names.emplace_back(name);
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  if (exact) names.insert(names.begin(), std::string(component));
  return names;
}

// Depth-first over the case variants, so that a regular file is found
// whichever variant of a folder holds it. *reachedLast: some variant of the
// last folder exists.
std::optional<std::string> Find(const std::string& folder,
                                const std::vector<std::string_view>& parts, std::size_t index,
                                bool* reachedLast) {
  struct stat st;
  // Set before looking for the file, so it stays true when the search fails. With a single
  // component, the last folder is the root itself.
  if (index + 1 == parts.size() && stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    *reachedLast = true;
  }
  for (const std::string& name : Candidates(folder, parts[index])) {
    const std::string path = Join(folder, name);
    if (index + 1 == parts.size()) {
      // A folder or dangling link with a matching name does not end the search; the next variant
      // is tried.
      if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return path;
    } else if (auto found = Find(path, parts, index + 1, reachedLast)) {
      // A miss in one variant falls through to the next: if SYSTEM32 lacks the file, system32 is
      // still searched.
      return found;
    }
  }
  return std::nullopt;
}

}  // namespace

std::string SystemRoot() {
  const char* root = std::getenv("QUENTOR_SYSTEM_ROOT");
  return root && *root ? root : "/";
}

std::optional<std::string> ResolveSystemPath(const std::string& root, std::string_view windowsPath,
                                             DWORD* error) {
  *error = ERROR_PATH_NOT_FOUND;
  // The parts are views into windowsPath, so its characters must stay alive until Find returns.
  const auto parts = SplitRelative(windowsPath);
  if (!parts) return std::nullopt;
  bool reachedLast = false;
  // With system32/drivers present but no quentor.sys in it, reachedLast becomes true and the error
  // is ERROR_FILE_NOT_FOUND; without drivers it stays false.
  auto path = Find(root, *parts, 0, &reachedLast);
  if (!path) {
    *error = reachedLast ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    return std::nullopt;
  }
  *error = ERROR_SUCCESS;
  return path;
}

}  // namespace win
