// The module loader: Windows names beside the caller, and only a module's own exports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sockets/module_loader.h"

namespace {

TEST(ModuleLoaderTest, WindowsNamesMapToLibrariesBesideTheCaller) {
  EXPECT_EQ(win::ModuleFilePath("WSOCK32.DLL", "/opt/q/lib"), "/opt/q/lib/libwsock32.so");
  EXPECT_EQ(win::ModuleFilePath("wsock32.dll", "/opt/q/lib"), "/opt/q/lib/libwsock32.so");
  EXPECT_EQ(win::ModuleFilePath("WSOCK32", "/x"), "/x/libwsock32.so");
  EXPECT_EQ(win::ModuleFilePath("/abs/path/libfoo.so", "/x"), "/abs/path/libfoo.so");
}

TEST(ModuleLoaderTest, TheCallersPrivateFolderComesFirstThenItsOwnFolder) {
  using Paths = std::vector<std::string>;
  EXPECT_EQ(win::ModuleFileCandidates("WSOCK32.DLL", "/usr/lib/x86_64-linux-gnu"),
            (Paths{"/usr/lib/x86_64-linux-gnu/quentor/libwsock32.so",
                   "/usr/lib/x86_64-linux-gnu/libwsock32.so"}));
  EXPECT_EQ(win::ModuleFileCandidates("/abs/libfoo.so", "/x"), (Paths{"/abs/libfoo.so"}));
}

TEST(ModuleLoaderTest, NoSearchBeyondTheCallersFolder) {
  // This program's folder holds no libwsock32.so; the build's lib folder
  // (on its run path) must not be searched.
  EXPECT_EQ(win::LoadLibraryA("WSOCK32.DLL"), nullptr);
  EXPECT_EQ(win::LoadLibraryA(""), nullptr);
  EXPECT_EQ(win::LoadLibraryA(nullptr), nullptr);
  EXPECT_EQ(win::GetProcAddress(nullptr, "socket"), nullptr);
  EXPECT_FALSE(win::FreeLibrary(nullptr));
}

TEST(ModuleLoaderTest, GetProcAddressFindsOnlyTheModulesOwnNames) {
  const std::string path = std::string(QUENTOR_NOSETSOCKOPT_DIR) + "/libwsock32.so";
  win::HMODULE m = win::LoadLibraryA(path.c_str());
  ASSERT_NE(m, nullptr);
  EXPECT_NE(win::GetProcAddress(m, "socket"), nullptr);
  EXPECT_NE(win::GetProcAddress(m, "WSAStartup"), nullptr);
  EXPECT_NE(win::GetProcAddress(m, "__WSAFDIsSet"), nullptr);
  // The C library defines setsockopt and printf; this module does not.
  EXPECT_EQ(win::GetProcAddress(m, "setsockopt"), nullptr);
  EXPECT_EQ(win::GetProcAddress(m, "printf"), nullptr);
  EXPECT_TRUE(win::FreeLibrary(m));

  win::HMODULE full = win::LoadLibraryA((std::string(QUENTOR_LIB_DIR) + "/libwsock32.so").c_str());
  ASSERT_NE(full, nullptr);
  EXPECT_NE(win::GetProcAddress(full, "setsockopt"), nullptr);
  EXPECT_TRUE(win::FreeLibrary(full));
}

}  // namespace
