/*
 * Asks the system why a file could not be created beside the profile, without writing anything
 * itself. The checks run from existence to kind, permission and free space, and the first that
 * fails supplies the message.
 */
#include "monitor/profile_folder.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/profile/profile.h"
#include "platform/system/translate.h"

namespace {

// "/a/b.ini" gives "/a", "/b.ini" gives "/", and a bare "b.ini" gives ".", the current directory.
std::string Folder(const std::string& path) {
  const std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string Format(const char* format, const std::string& folder, const char* detail = "") {
  return win::Format(format, folder.c_str(), detail);
}

}  // namespace

std::string ProfileFolderProblem(const win::PrivateProfile& profile) {
  const std::string folder = Folder(profile.Path());
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) {
      return Format(win::Tr("the folder %s does not exist"), folder);
    }
    return Format(win::Tr("the folder %s cannot be reached (%s)"), folder, std::strerror(errno));
  }
  if (!S_ISDIR(st.st_mode)) return Format(win::Tr("%s is not a folder"), folder);
  // Creating or renaming an entry needs both write and search permission on the directory.
  if (::access(folder.c_str(), W_OK | X_OK) != 0) {
    return Format(win::Tr("the folder %s cannot be written (%s)"), folder, std::strerror(errno));
  }
  struct statvfs fs {};
  // A failing statvfs is not counted as a problem.
  if (::statvfs(folder.c_str(), &fs) == 0 && fs.f_bavail == 0) {
    return Format(win::Tr("no space is left on the device of %s"), folder);
  }
  return "";
}
