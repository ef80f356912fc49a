/*
 * Takes the folder part of the path that /proc/self/exe links to.
 */
#include "platform/system/program_folder.h"

#include <unistd.h>

#include <climits>

namespace win {

std::string ProgramFolder() {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  // readlink writes no terminating null, so n alone gives the length.
  const std::string file(path, static_cast<std::size_t>(n));
  const std::string::size_type slash = file.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : file.substr(0, slash);
}

}  // namespace win
