// A host program written from the public header and docs/network.md alone:
// it loads libquenlink.so with dlopen, binds the mangled names and keeps the
// QUENLINK object in storage of its own. The POSIX socket headers sit beside
// the public header.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <link.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <thread>
#include <chrono>

#include "plugin/quenlink.h"
#include "tests/plugin/fake_monitor.h"
#include "tests/platform/temp_folder.h"

namespace {

struct QuenlinkApi {
  void* library = nullptr;
  void (*construct)(QUENLINK*) = nullptr;
  void (*destruct)(QUENLINK*) = nullptr;
  int (*create)(QUENLINK*, const char*) = nullptr;
  void (*destroy)(QUENLINK*) = nullptr;
  int (*get)(QUENLINK*, LMDATA&, unsigned int) = nullptr;
  int (*test)(QUENLINK*, LMSTATUS&, unsigned int) = nullptr;
  int (*loadDll)() = nullptr;
  unsigned int (*loadCount)() = nullptr;
  HINSTANCE (*dllHandle)() = nullptr;

  template <typename Fn>
  bool Bind(Fn& fn, const char* name) {
    fn = reinterpret_cast<Fn>(dlsym(library, name));
    return fn != nullptr;
  }
  bool Load(const std::string& path) {
    library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return false;
    return Bind(construct, "_ZN8QUENLINKC1Ev") && Bind(destruct, "_ZN8QUENLINKD1Ev") &&
           Bind(create, "_ZN8QUENLINK6CreateEPKc") && Bind(destroy, "_ZN8QUENLINK7DestroyEv") &&
           Bind(get, "_ZN8QUENLINK3GetER6LMDATAj") && Bind(test, "_ZN8QUENLINK4TestER8LMSTATUSj") &&
           Bind(loadDll, "_Z15WS32LIB_LoadDLLv") && Bind(loadCount, "_Z20WS32LIB_GetLoadCountv") &&
           Bind(dllHandle, "_Z20WS32LIB_GetDLLHandlev");
  }
  ~QuenlinkApi() {
    if (library != nullptr) dlclose(library);
  }
};

TEST(QuenlinkHostTest, DlopenedLibraryFetchesTheReadings) {
  FakeMonitor monitor([](UdpPeer& self, const Datagram& req) {
    if (req.bytes == Bytes{1}) {
      LMDATA d{};
      std::memcpy(d.CPU, "45.5", 4);
      std::memcpy(d.Fan1, "4560", 4);
      Bytes b(sizeof d);
      std::memcpy(b.data(), &d, sizeof d);
      self.SendTo(req.fromPort, b);
    }
  });
  monitor.Serve();
  QuenlinkApi api;
  ASSERT_TRUE(api.Load(std::string(QUENTOR_LIB_DIR) + "/libquenlink.so")) << dlerror();
  alignas(QUENLINK) unsigned char storage[sizeof(QUENLINK)];
  QUENLINK* link = reinterpret_cast<QUENLINK*>(storage);
  api.construct(link);
  const std::string host = "127.0.0.1:" + std::to_string(monitor.Port());
  ASSERT_EQ(api.create(link, host.c_str()), 1);
  LMDATA data;
  ASSERT_EQ(api.get(link, data, 5000), 1);
  EXPECT_STREQ(data.CPU, "45.5");
  EXPECT_STREQ(data.Fan1, "4560");
  EXPECT_STREQ(data.PWR, "");
  api.destroy(link);
  EXPECT_EQ(api.loadCount(), 0u);
  api.destruct(link);
}

TEST(QuenlinkHostTest, SocketLibraryWithoutSetsockoptDoesNotLoad) {
  // This copy of libquenlink.so lies beside a libwsock32.so that lacks
  // setsockopt, a name the plug-in never calls.
  QuenlinkApi api;
  ASSERT_TRUE(api.Load(std::string(QUENTOR_NOSETSOCKOPT_DIR) + "/libquenlink.so")) << dlerror();
  EXPECT_EQ(api.loadDll(), -1);
  EXPECT_EQ(api.loadCount(), 0u);
  EXPECT_EQ(api.dllHandle(), nullptr);
  alignas(QUENLINK) unsigned char storage[sizeof(QUENLINK)];
  QUENLINK* link = reinterpret_cast<QUENLINK*>(storage);
  api.construct(link);
  EXPECT_EQ(api.create(link, "127.0.0.1"), 0);
  LMSTATUS status;
  EXPECT_EQ(api.test(link, status, 100), 0);
  api.destroy(link);
  api.destruct(link);
  EXPECT_EQ(api.loadCount(), 0u);
}

// Where the socket library refuses the receive time-out, a command waits
// before it reads; with time-out 0 that wait has no limit either.
TEST(QuenlinkHostTest, TimeOutZeroWaitsWithoutLimitWhereTheReceiveTimeOutIsRefused) {
  const std::string dir = QUENTOR_NORCVTIMEO_DIR;
  {  // the library beside this copy does refuse it
    void* wsock = dlopen((dir + "/libwsock32.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(wsock, nullptr) << dlerror();
    auto startup = reinterpret_cast<int (*)(unsigned short, void*)>(dlsym(wsock, "WSAStartup"));
    auto cleanup = reinterpret_cast<int (*)()>(dlsym(wsock, "WSACleanup"));
    auto makeSocket = reinterpret_cast<unsigned (*)(int, int, int)>(dlsym(wsock, "socket"));
    auto setOption = reinterpret_cast<int (*)(unsigned, int, int, const char*, int)>(dlsym(wsock, "setsockopt"));
    auto closeSocket = reinterpret_cast<int (*)(unsigned)>(dlsym(wsock, "closesocket"));
    ASSERT_TRUE(startup && cleanup && makeSocket && setOption && closeSocket);
    alignas(8) unsigned char wsaData[512];
    ASSERT_EQ(startup(0x0101, wsaData), 0);
    const unsigned s = makeSocket(2 /* AF_INET */, 2 /* SOCK_DGRAM */, 17);
    const unsigned ms = 100;
    EXPECT_EQ(setOption(s, 0xffff, 0x1006 /* SO_RCVTIMEO */, reinterpret_cast<const char*>(&ms), sizeof ms), -1);
    closeSocket(s);
    cleanup();
    dlclose(wsock);
  }
  FakeMonitor monitor([](UdpPeer& self, const Datagram& req) {
    // Slower than a finite wait that could stand in for "no limit" (a
    // second or two), so only an unlimited wait sees the answer.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    self.SendTo(req.fromPort, Bytes(sizeof(LMSTATUS), 0x61));
  });
  monitor.Serve();
  QuenlinkApi api;
  ASSERT_TRUE(api.Load(dir + "/libquenlink.so")) << dlerror();
  alignas(QUENLINK) unsigned char storage[sizeof(QUENLINK)];
  QUENLINK* link = reinterpret_cast<QUENLINK*>(storage);
  api.construct(link);
  const std::string host = "127.0.0.1:" + std::to_string(monitor.Port());
  ASSERT_EQ(api.create(link, host.c_str()), 1);
  LMSTATUS status;
  EXPECT_EQ(api.test(link, status, 0), 1) << "time-out 0: no limit";
  EXPECT_EQ(status.Result, 0x61);
  api.destroy(link);
  api.destruct(link);
  EXPECT_EQ(api.loadCount(), 0u);
}

void UnloadSocketLibrary(QuenlinkApi& api) {
  void (*unload)() = nullptr;
  ASSERT_TRUE(api.Bind(unload, "_Z17WS32LIB_UnloadDLLv"));
  unload();
  EXPECT_EQ(api.loadCount(), 0u);
}

// The installed layout: libquenlink.so in the library folder, libwsock32.so
// in its private folder quentor/ below it, found from where the plug-in was
// loaded; a libwsock32.so beside the plug-in comes second.
TEST(QuenlinkHostTest, TheSocketLibraryComesFromThePrivateFolderBelowThePlugIn) {
  namespace fs = std::filesystem;
  testing_support::TempFolder root;
  const fs::path lib = fs::path(root.Path()) / "lib";
  fs::create_directories(lib / "quentor");
  fs::copy_file(fs::path(QUENTOR_LIB_DIR) / "libquenlink.so", lib / "libquenlink.so.1");
  fs::copy_file(fs::path(QUENTOR_LIB_DIR) / "libwsock32.so", lib / "quentor" / "libwsock32.so");
  // Beside it, the build that lacks setsockopt: loading it would fail.
  fs::copy_file(fs::path(QUENTOR_NOSETSOCKOPT_DIR) / "libwsock32.so", lib / "libwsock32.so");

  QuenlinkApi api;
  ASSERT_TRUE(api.Load((lib / "libquenlink.so.1").string())) << dlerror();
  ASSERT_EQ(api.loadDll(), 0);
  link_map* loaded = nullptr;
  ASSERT_EQ(dlinfo(api.dllHandle(), RTLD_DI_LINKMAP, &loaded), 0);
  EXPECT_EQ(std::string(loaded->l_name), (lib / "quentor" / "libwsock32.so").string());
  UnloadSocketLibrary(api);

  // Without the private folder the plug-in falls back to its own folder.
  QuenlinkApi alone;
  const fs::path other = fs::path(root.Path()) / "other";
  fs::create_directories(other);
  fs::copy_file(fs::path(QUENTOR_LIB_DIR) / "libquenlink.so", other / "libquenlink.so.1");
  fs::copy_file(fs::path(QUENTOR_LIB_DIR) / "libwsock32.so", other / "libwsock32.so");
  ASSERT_TRUE(alone.Load((other / "libquenlink.so.1").string())) << dlerror();
  ASSERT_EQ(alone.loadDll(), 0);
  ASSERT_EQ(dlinfo(alone.dllHandle(), RTLD_DI_LINKMAP, &loaded), 0);
  EXPECT_EQ(std::string(loaded->l_name), (other / "libwsock32.so").string());
  UnloadSocketLibrary(alone);
}

TEST(QuenlinkHostTest, ANameWithThreeAddressesOpensTowardsTheLast) {
  // Beside this copy, "monitor.test" looks up as 127.0.0.3, 127.0.0.2 and
  // 127.0.0.1; the monitor listens on 127.0.0.1 only.
  FakeMonitor monitor([](UdpPeer& self, const Datagram& req) {
    self.SendTo(req.fromPort, Filled(sizeof(LMSTATUS), 0x33));
  });
  monitor.Serve();
  QuenlinkApi api;
  ASSERT_TRUE(api.Load(std::string(QUENTOR_THREE_ADDRESSES_DIR) + "/libquenlink.so")) << dlerror();
  alignas(QUENLINK) unsigned char storage[sizeof(QUENLINK)];
  QUENLINK* link = reinterpret_cast<QUENLINK*>(storage);
  api.construct(link);
  const std::string host = "monitor.test:" + std::to_string(monitor.Port());
  ASSERT_EQ(api.create(link, host.c_str()), 1);
  LMSTATUS status;
  ASSERT_EQ(api.test(link, status, 5000), 1);
  EXPECT_EQ(0, std::memcmp(&status, Filled(sizeof(LMSTATUS), 0x33).data(), sizeof status));
  EXPECT_EQ(monitor.Requests(), 1);
  api.destroy(link);
  EXPECT_EQ(api.create(link, "unknown.test"), 0);
  api.destroy(link);  // a failed Create keeps its load until Destroy
  api.destruct(link);
  EXPECT_EQ(api.loadCount(), 0u);
}

}  // namespace
