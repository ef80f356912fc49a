/*
 * Checks how a Windows driver path is turned into a real file below a root folder. Small trees are
 * built in temporary folders, and ResolveSystemPath must return the path as spelled on disk or an
 * empty result with an error code. Components match without regard to case, in a fixed order of
 * preference, and the search can go back to another spelling of a folder. The root itself comes
 * from SystemRoot, which reads an environment variable.
 */
#include "platform/services/system_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "platform/system/last_error.h"
#include "tests/platform/nested_file.h"
#include "tests/platform/temp_folder.h"

namespace win {
namespace {

using testing_support::Exists;
using testing_support::ReadFile;
using testing_support::TempFolder;

TEST(SystemPath, FindsEachComponentWithoutRegardToCase) {
  TempFolder root;
  PutNested(root, "system32/drivers/quentor.sys");
  // A second folder that differs only in case, so the search must leave one match and try the
  // next. This needs a case-sensitive file system.
  PutNested(root, "System32/Other/x.sys");
  const struct {
    const char* windowsPath;
    std::string found;
  } cases[] = {
      {"SYSTEM32\\DRIVERS\\QUENTOR.SYS", "/system32/drivers/quentor.sys"},
      {"system32\\drivers\\quentor.sys", "/system32/drivers/quentor.sys"},
      {"System32/Drivers/Quentor.Sys", "/system32/drivers/quentor.sys"},
      {"\\SystemRoot\\System32\\drivers\\QUENTOR.SYS", "/system32/drivers/quentor.sys"},
      {"\\systemroot\\System32\\drivers\\QUENTOR.SYS", "/system32/drivers/quentor.sys"},
      // System32 is tried first ('S' < 's') but holds no drivers folder.
      {"System32\\OTHER\\X.SYS", "/System32/Other/x.sys"},
  };
  for (const auto& c : cases) {
    // A start value that is no expected result: success must write ERROR_SUCCESS, not leave the
    // variable alone.
    DWORD error = 99;
    EXPECT_EQ(ResolveSystemPath(root.Path(), c.windowsPath, &error), root.Path() + c.found)
        << c.windowsPath;
    EXPECT_EQ(error, ERROR_SUCCESS);
  }
}

TEST(SystemPath, PrefersTheExactSpellingThenByteOrder) {
  TempFolder root;
  PutNested(root, "Drv/b.sys");
  PutNested(root, "DRV/a.sys");
  PutNested(root, "Drv/c.sys");
  PutNested(root, "DRV/c.sys");
  // For drv\c.sys neither folder is spelled exactly, so byte order decides: 'R' (0x52) comes
  // before 'r' (0x72). A fixed order keeps the result independent of how the folder happens to be
  // listed.
  const struct {
    const char* windowsPath;
    const char* found;
  } cases[] = {
      {"drv\\b.sys", "Drv/b.sys"},  // only one variant holds it
      {"drv\\A.SYS", "DRV/a.sys"},
      {"drv\\c.sys", "DRV/c.sys"},  // "DRV" sorts before "Drv"
      {"Drv\\c.sys", "Drv/c.sys"},  // the exact spelling comes first
  };
  for (const auto& c : cases) {
    DWORD error = 0;
    EXPECT_EQ(ResolveSystemPath(root.Path(), c.windowsPath, &error), root.File(c.found))
        << c.windowsPath;
  }
}

TEST(SystemPath, RefusesEveryPathThatCouldLeaveTheRoot) {
  TempFolder base;
  // This file exists beside the root and quentor.sys exists inside it, so the refusals must come
  // from the form of the path, not from a file that is absent.
  PutNested(base, "outside.sys");
  PutNested(base, "root/system32/drivers/quentor.sys");
  const std::string root = base.File("root");
  const char* refused[] = {
      "..\\outside.sys",     "system32\\..\\..\\outside.sys", ".\\system32\\drivers\\quentor.sys",
      "\\outside.sys",       "/outside.sys",                  "C:\\outside.sys",
      "system32\\\\drivers\\quentor.sys", "system32\\drivers\\",  "",
      "\\SystemRoot\\",      "system32\\drivers\\quentor.sys:stream",
  };
  for (const char* path : refused) {
    DWORD error = 0;
    EXPECT_EQ(ResolveSystemPath(root, path, &error), std::nullopt) << path;
    EXPECT_EQ(error, ERROR_PATH_NOT_FOUND) << path;
  }
}

TEST(SystemPath, TellsAMissingFileFromAMissingFolder) {
  TempFolder root;
  PutNested(root, "system32/drivers/other.sys");
  PutNested(root, "system32/drivers/quentor.sys/inside");  // a folder, not an image
  // A failure at the last component is a missing file, also when a folder has that name. A failure
  // at an earlier one is a missing path, also when a plain file stands there.
  const struct {
    const char* path;
    DWORD error;
  } cases[] = {
      {"system32\\drivers\\absent.sys", ERROR_FILE_NOT_FOUND},
      {"system32\\drivers\\quentor.sys", ERROR_FILE_NOT_FOUND},
      {"system32\\nowhere\\quentor.sys", ERROR_PATH_NOT_FOUND},
      {"system32\\drivers\\other.sys\\x", ERROR_PATH_NOT_FOUND},
  };
  for (const auto& c : cases) {
    DWORD error = 0;
    EXPECT_EQ(ResolveSystemPath(root.Path(), c.path, &error), std::nullopt) << c.path;
    EXPECT_EQ(error, c.error) << c.path;
  }
}

TEST(SystemPath, FollowsASymbolicLinkToTheImage) {
  TempFolder root;
  PutNested(root, "store/quentor-1.50.sys");
  // Creates the drivers folder, as symlink makes no parent folders.
  PutNested(root, "system32/drivers/.keep");
  ASSERT_EQ(symlink((root.File("store/quentor-1.50.sys")).c_str(),
                    (root.File("system32/drivers/QUENTOR.SYS")).c_str()),
            0);
  DWORD error = 0;
  // The result is the link's own path, not that of its target.
  EXPECT_EQ(ResolveSystemPath(root.Path(), "SYSTEM32\\DRIVERS\\QUENTOR.SYS", &error),
            root.File("system32/drivers/QUENTOR.SYS"));
}

TEST(SystemPath, RootDefaultsToTheFileSystemRoot) {
  // Clears a value inherited from the shell that runs the tests.
  unsetenv("QUENTOR_SYSTEM_ROOT");
  EXPECT_EQ(SystemRoot(), "/");
  setenv("QUENTOR_SYSTEM_ROOT", "/srv/win", 1);
  EXPECT_EQ(SystemRoot(), "/srv/win");
  unsetenv("QUENTOR_SYSTEM_ROOT");
  DWORD error = 0;
  // Joining to the root "/" must not double the slash.
  EXPECT_EQ(ResolveSystemPath("/", "PROC\\SELF\\STATUS", &error), "/proc/self/status");
}

}  // namespace
}  // namespace win
