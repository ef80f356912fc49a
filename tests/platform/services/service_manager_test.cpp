/*
 * Exercises the Windows service control calls against a database kept as files, and checks them
 * from two sides: the result with GetLastError, and the files on disk. The fixture points two
 * environment variables into a temporary folder before a test body runs, so the database and the
 * system folder both lie there. A test registers a service with Create, then mostly works on it
 * through WithService, which opens and closes a handle around one call. State that must last from
 * call to call is therefore kept by the database or a driver host, not by the handle.
 */
#include "platform/services/service_manager.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/services/driver_host.h"
#include "tests/platform/nested_file.h"
#include "tests/platform/temp_folder.h"

namespace win {
namespace {

using testing_support::Exists;
using testing_support::ReadFile;
using testing_support::TempFolder;

// The name is not plain ASCII, so comparing the record byte for byte also shows that such text is
// stored unchanged.
constexpr const char* kDisplayName = "VANTRELL 補助ﾃﾞﾊﾞｲｽﾄﾞﾗｲﾊﾞ";
// Relative, with backslashes and in upper case, while PlaceImage makes
// windows/system32/drivers/quentor.sys. A start finds the image only by resolving the path under
// QUENTOR_SYSTEM_ROOT, turning the separators and ignoring case.
constexpr const char* kImage = "SYSTEM32\\DRIVERS\\QUENTOR.SYS";

// GoogleTest builds a new fixture object for every test, so dir_ and manager_ are not shared
// between tests. The environment variables belong to the process and are set afresh each time.
class ServiceManager : public ::testing::Test {
 protected:
  // Sets the two paths but makes neither folder: tests rely on the database being absent until an
  // all-access open, and on a start failing while there is no system folder. The last argument 1
  // replaces a value that an earlier test left.
  void SetUp() override {
    setenv("QUENTOR_SCM_ROOT", Root().c_str(), 1);
    setenv("QUENTOR_SYSTEM_ROOT", (dir_.File("windows")).c_str(), 1);
  }
  void TearDown() override {
    if (manager_) CloseServiceHandle(manager_);
  }

  std::string Root() const { return dir_.File("var/services"); }
  std::string Record(const char* key = "QUENTOR") const {
    return Root() + "/" + key + ".service";
  }
  void PlaceImage() const { PutNested(dir_, "windows/system32/drivers/quentor.sys", "MZ"); }

  // Opens the manager on first use and keeps it until TearDown. Opening it in SetUp would create
  // the database too early for the test that checks that read-only opens create nothing. A failed
  // open leaves null, and the next call tries again.
  SC_HANDLE Manager() {
    if (!manager_) manager_ = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    return manager_;
  }
  // Returns an open service handle that the caller must close, or null with the reason in
  // GetLastError. A name or image given by the test replaces the valid default, so a refusal can
  // be put down to that argument.
  SC_HANDLE Create(const char* name = "QUENTOR", const char* image = kImage) {
    return CreateServiceA(Manager(), name, kDisplayName, SERVICE_ALL_ACCESS, SERVICE_KERNEL_DRIVER,
                          SERVICE_AUTO_START, SERVICE_ERROR_NORMAL, image, nullptr, nullptr,
                          nullptr, nullptr, nullptr);
  }
  // Opens the service, runs op on it and closes it again, as queninst's steps do.
  template <typename Op>
  BOOL WithService(Op op, const char* name = "QUENTOR") {
    // When the open fails, op does not run, and the caller sees 0 with the error of the open.
    SC_HANDLE service = OpenServiceA(Manager(), name, SERVICE_ALL_ACCESS);
    if (!service) return 0;
    const BOOL result = op(service);
    // The close comes between op and the caller's check and may change the last error, so op's
    // error is saved here and put back afterwards. Without this, the GetLastError checks after
    // WithService could see the close instead of op.
    const DWORD error = GetLastError();
    EXPECT_TRUE(CloseServiceHandle(service));
    SetLastError(error);
    return result;
  }
  // Gives 0 when the service cannot be opened or queried. No real state has that value, since
  // SERVICE_STOPPED is 1, so a failure cannot pass for a state.
  DWORD State(const char* name = "QUENTOR") {
    SERVICE_STATUS status{};
    if (!WithService([&](SC_HANDLE s) { return QueryServiceStatus(s, &status); }, name)) return 0;
    return status.dwCurrentState;
  }

  TempFolder dir_;
  SC_HANDLE manager_ = nullptr;
};

TEST_F(ServiceManager, CreatesTheRootAndRegistersEveryAttribute) {
  ASSERT_NE(Manager(), nullptr);
  SC_HANDLE service = Create();
  ASSERT_NE(service, nullptr);
  EXPECT_TRUE(CloseServiceHandle(service));
  // The numbers are the constants passed by Create: kernel driver is 1, automatic start is 2 and
  // normal error control is 1. The order of the lines and the final line break are part of the
  // check.
  EXPECT_EQ(ReadFile(Record()),
            std::string("Name=QUENTOR\nDisplayName=") + kDisplayName +
                "\nType=1\nStart=2\nErrorControl=1\nImagePath=SYSTEM32\\DRIVERS\\QUENTOR.SYS\n");
  EXPECT_EQ(State(), SERVICE_STOPPED);
  // Nothing but the record is left in the database.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Root()), {}), 1);
}

TEST_F(ServiceManager, SecondCreateIsRefusedAndLeavesTheRecord) {
  // Registers the service and lets its handle go at once. If Create fails, the close gets null and
  // returns false, so this one assertion covers both steps.
  ASSERT_TRUE(CloseServiceHandle(Create()));
  const std::string before = ReadFile(Record());
  // The second spelling shows that names are compared without regard to case, even though the
  // record file is named QUENTOR.service.
  for (const char* name : {"QUENTOR", "quentor"}) {
    // Display name, type, start, error control and image all differ from the first registration,
    // so an overwritten record would show in the comparison below.
    EXPECT_EQ(CreateServiceA(Manager(), name, "other", SERVICE_ALL_ACCESS,
                             SERVICE_FILE_SYSTEM_DRIVER, SERVICE_DEMAND_START, SERVICE_ERROR_IGNORE,
                             "other.sys", nullptr, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SERVICE_EXISTS);
  }
  EXPECT_EQ(ReadFile(Record()), before);
}

TEST_F(ServiceManager, RefusesNamesThatWouldLeaveTheDatabase) {
  ASSERT_NE(Manager(), nullptr);
  for (const char* name : {"../QUENTOR", "..", "a/b", "..\\x", "", ".QUENTOR"}) {
    EXPECT_EQ(Create(name), nullptr) << name;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME) << name;
    EXPECT_EQ(OpenServiceA(Manager(), name, SERVICE_QUERY_STATUS), nullptr) << name;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME) << name;
  }
  // For a null name only the refusal is checked, not the error code.
  EXPECT_EQ(Create(nullptr), nullptr);
  // This is where the first name would lead if it were joined to the root unchecked:
  // var/services/../QUENTOR.service is var/QUENTOR.service.
  EXPECT_FALSE(Exists(dir_.File("var/QUENTOR.service")));
  EXPECT_TRUE(std::filesystem::is_empty(Root()));
}

TEST_F(ServiceManager, RefusesAttributesItCannotKeep) {
  ASSERT_NE(Manager(), nullptr);
  DWORD tag = 0;
  // Each row spoils one argument of an otherwise valid call. Start type 5 and error control 4 lie
  // just past the highest Windows values, 4 and 3. A record holds one attribute per line, so a
  // line break in the display name would split it. For the tag, asking for one with a non-null
  // pointer is enough to be refused.
  const struct {
    const char* what;
    DWORD type, start, errorControl;
    const char* display;
    const char* image;
    const char* group;
    DWORD* tag;
    const char* account;
  } cases[] = {
      {"service process", SERVICE_WIN32_OWN_PROCESS, 2, 1, "x", kImage, nullptr, nullptr, nullptr},
      {"start type", 1, 5, 1, "x", kImage, nullptr, nullptr, nullptr},
      {"error control", 1, 2, 4, "x", kImage, nullptr, nullptr, nullptr},
      {"line break", 1, 2, 1, "two\nlines", kImage, nullptr, nullptr, nullptr},
      {"no image", 1, 2, 1, "x", nullptr, nullptr, nullptr, nullptr},
      {"group", 1, 2, 1, "x", kImage, "Extended Base", nullptr, nullptr},
      {"tag", 1, 2, 1, "x", kImage, nullptr, &tag, nullptr},
      {"account", 1, 2, 1, "x", kImage, nullptr, nullptr, "\\Driver\\QUENTOR"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CreateServiceA(Manager(), "QUENTOR", c.display, SERVICE_ALL_ACCESS, c.type, c.start,
                             c.errorControl, c.image, c.group, c.tag, nullptr, c.account, nullptr),
              nullptr)
        << c.what;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << c.what;
  }
  EXPECT_FALSE(Exists(Record()));
}

TEST_F(ServiceManager, StartNeedsTheImageAndRunsTheServiceOnce) {
  ASSERT_TRUE(CloseServiceHandle(Create()));
  // Nothing has made the windows folder yet, so the folder part of the image path is what is
  // missing.
  EXPECT_FALSE(WithService([](SC_HANDLE s) { return StartServiceA(s, 0, nullptr); }));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  // Now the folders exist, in another case than the image path, but hold a different file. The
  // error changes from path to file, which shows that the folders were matched without regard to
  // case.
  PutNested(dir_, "windows/System32/Drivers/other.sys");
  EXPECT_FALSE(WithService([](SC_HANDLE s) { return StartServiceA(s, 0, nullptr); }));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(State(), SERVICE_STOPPED);

  // On a case-sensitive file system this adds system32/drivers beside System32/Drivers. Both match
  // the image path, so the search must not give up after looking in the one without the image.
  PlaceImage();
  EXPECT_TRUE(WithService([](SC_HANDLE s) { return StartServiceA(s, 0, nullptr); }));
  EXPECT_EQ(State(), SERVICE_RUNNING);
  EXPECT_FALSE(WithService([](SC_HANDLE s) { return StartServiceA(s, 0, nullptr); }));
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_ALREADY_RUNNING);
}

TEST_F(ServiceManager, StopReportsTheStateInTheStatusRecord) {
  PlaceImage();
  ASSERT_TRUE(CloseServiceHandle(Create()));
  SERVICE_STATUS status{};
  EXPECT_FALSE(WithService([&](SC_HANDLE s) { return ControlService(s, SERVICE_CONTROL_STOP, &status); }));
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_NOT_ACTIVE);
  // The failed stop still fills the record. It was zeroed before, so the state and the type can
  // only come from the call.
  EXPECT_EQ(status.dwCurrentState, SERVICE_STOPPED);
  EXPECT_EQ(status.dwServiceType, SERVICE_KERNEL_DRIVER);

  ASSERT_TRUE(WithService([](SC_HANDLE s) { return StartServiceA(s, 0, nullptr); }));
  EXPECT_TRUE(WithService([&](SC_HANDLE s) { return ControlService(s, SERVICE_CONTROL_INTERROGATE, &status); }));
  EXPECT_EQ(status.dwCurrentState, SERVICE_RUNNING);
  EXPECT_EQ(status.dwControlsAccepted, SERVICE_ACCEPT_STOP);
  // Windows leaves 128 to 255 to controls a service defines itself; here 200 is refused even
  // though the service is running.
  EXPECT_FALSE(WithService([&](SC_HANDLE s) { return ControlService(s, 200, &status); }));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_SERVICE_CONTROL);

  EXPECT_TRUE(WithService([&](SC_HANDLE s) { return ControlService(s, SERVICE_CONTROL_STOP, &status); }));
  EXPECT_EQ(status.dwCurrentState, SERVICE_STOPPED);
  EXPECT_EQ(status.dwControlsAccepted, 0u);
  EXPECT_EQ(State(), SERVICE_STOPPED);
}

// A driver that its host runs: the calls that find it running already (a
// start) or stopped already (a stop) fail as on Windows and do not start or
// stop it, but tell the host; an interrogation tells it nothing.
class RecordingHost : public DriverHost {
 public:
  // The comma operator runs the steps from left to right: note the call, change the flag, then
  // return the last value as the result.
  DWORD Start() override { return Note("Start"), running = true, ERROR_SUCCESS; }
  DWORD Stop() override { return Note("Stop"), running = false, ERROR_SUCCESS; }
  // Not noted in calls, so the expected texts do not depend on how often the state is asked for.
  bool Running() override { return running; }
  void StartWhileRunning() override { Note("StartWhileRunning"); }
  void StopWhileStopped() override { Note("StopWhileStopped"); }
  // The line break ends each name, so the text shows the order and number of calls, and Start
  // cannot be mistaken for the beginning of StartWhileRunning.
  void Note(const char* call) { calls += std::string(call) + "\n"; }
  bool running = false;
  std::string calls;
};

TEST_F(ServiceManager, AHostHearsOfAStartWhileRunningAndAStopWhileStopped) {
  const auto host = std::make_shared<RecordingHost>();
  // The test keeps its own shared pointer to the host, so it can read and clear calls while the
  // host is registered.
  SetDriverHost("QUENTOR", host);
  ASSERT_TRUE(CloseServiceHandle(Create()));
  SERVICE_STATUS status{};
  const auto stop = [&](SC_HANDLE s) { return ControlService(s, SERVICE_CONTROL_STOP, &status); };
  const auto start = [](SC_HANDLE s) { return StartServiceA(s, 0, nullptr); };

  EXPECT_FALSE(WithService([&](SC_HANDLE s) { return ControlService(s, SERVICE_CONTROL_INTERROGATE, &status); }));
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_NOT_ACTIVE);
  EXPECT_EQ(host->calls, "");
  EXPECT_FALSE(WithService(stop));
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_NOT_ACTIVE);
  EXPECT_EQ(status.dwCurrentState, SERVICE_STOPPED);
  EXPECT_EQ(host->calls, "StopWhileStopped\n");

  host->calls.clear();
  // No image was placed, yet the start succeeds: with a host set, the host runs the driver and the
  // image file is not needed.
  EXPECT_TRUE(WithService(start));
  EXPECT_FALSE(WithService(start));
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_ALREADY_RUNNING);
  EXPECT_EQ(host->calls, "Start\nStartWhileRunning\n");
  EXPECT_FALSE(Exists(Root() + "/QUENTOR.running")) << "the host's driver keeps no marker";

  host->calls.clear();
  EXPECT_TRUE(WithService(stop));
  EXPECT_EQ(host->calls, "Stop\n");
  // Other tests use the same service name and expect a start to depend on the image, so the host
  // is taken out again.
  SetDriverHost("QUENTOR", nullptr);
}

TEST_F(ServiceManager, DeleteOfARunningServiceWaitsForTheStop) {
  PlaceImage();
  ASSERT_TRUE(CloseServiceHandle(Create()));
  ASSERT_TRUE(WithService([](SC_HANDLE s) { return StartServiceA(s, 0, nullptr); }));
  // The delete succeeds but only marks the service. Until the stop, its name stays taken, a second
  // delete is refused and the state is still running.
  EXPECT_TRUE(WithService([](SC_HANDLE s) { return DeleteService(s); }));
  EXPECT_FALSE(WithService([](SC_HANDLE s) { return DeleteService(s); }));
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_MARKED_FOR_DELETE);
  EXPECT_EQ(Create(), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_MARKED_FOR_DELETE);
  EXPECT_EQ(State(), SERVICE_RUNNING);

  SERVICE_STATUS status{};
  // The stop completes the pending delete: the service can no longer be opened, and neither its
  // record nor any marker stays in the folder.
  EXPECT_TRUE(WithService([&](SC_HANDLE s) { return ControlService(s, SERVICE_CONTROL_STOP, &status); }));
  EXPECT_EQ(OpenServiceA(Manager(), "QUENTOR", SERVICE_QUERY_STATUS), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_DOES_NOT_EXIST);
  EXPECT_TRUE(std::filesystem::is_empty(Root()));
}

TEST_F(ServiceManager, DeleteOfAStoppedServiceRemovesItAtOnce) {
  ASSERT_TRUE(CloseServiceHandle(Create()));
  SC_HANDLE service = OpenServiceA(Manager(), "quentor", SERVICE_ALL_ACCESS);
  ASSERT_NE(service, nullptr);
  // The record goes at once, although this handle is still open.
  EXPECT_TRUE(DeleteService(service));
  EXPECT_FALSE(Exists(Record()));
  // The handle outlives the registration; using it fails quietly.
  EXPECT_FALSE(StartServiceA(service, 0, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_DOES_NOT_EXIST);
  EXPECT_FALSE(DeleteService(service));
  EXPECT_TRUE(CloseServiceHandle(service));
  // And the name is free again.
  EXPECT_TRUE(CloseServiceHandle(Create()));
}

TEST_F(ServiceManager, ADamagedRecordIsAMissingServiceAndIsSetAsideOnCreate) {
  ASSERT_TRUE(CloseServiceHandle(Create()));
  const std::string good = ReadFile(Record());
  // Among these are a record cut in half, a line of 70000 characters and the start of a binary
  // file. The last literal is split because E is a hexadecimal digit and would otherwise be read
  // as part of the \x7f escape.
  const std::string damaged[] = {good.substr(0, good.size() / 2), "",
                                 std::string(70000, 'x') + "\n", "\x7f" "ELF\x02\x01\x01"};
  for (const std::string& text : damaged) {
    PutNested(dir_, "var/services/QUENTOR.service", text);
    EXPECT_EQ(OpenServiceA(Manager(), "QUENTOR", SERVICE_QUERY_STATUS), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SERVICE_DOES_NOT_EXIST);
    ASSERT_NE(Manager(), nullptr);
    SC_HANDLE again = Create();
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(CloseServiceHandle(again));
    EXPECT_EQ(ReadFile(Record()), good);
    // The name of the set-aside file is the same in each round, so a later damaged record takes
    // the place of the earlier one.
    EXPECT_EQ(ReadFile(Record() + ".damaged"), text);
  }
}

TEST_F(ServiceManager, ARecordUnderAnotherNameIsNotTaken) {
  ASSERT_TRUE(CloseServiceHandle(Create()));
  // The copy is a whole, valid record, but its Name line still says QUENTOR, which does not agree
  // with the file name OTHER.service.
  std::filesystem::copy_file(Record(), Record("OTHER"));
  EXPECT_EQ(OpenServiceA(Manager(), "OTHER", SERVICE_QUERY_STATUS), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_DOES_NOT_EXIST);
}

TEST_F(ServiceManager, ReadingNeedsNoRightsChangingNeedsWriteAccess) {
  // Read-only opens work on a database that does not exist yet, and create nothing.
  SC_HANDLE reader = OpenSCManagerA(nullptr, SERVICES_ACTIVE_DATABASEA, SC_MANAGER_CONNECT);
  ASSERT_NE(reader, nullptr);
  EXPECT_FALSE(Exists(Root()));
  EXPECT_EQ(OpenServiceA(reader, "QUENTOR", SERVICE_QUERY_STATUS), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_DOES_NOT_EXIST);
  EXPECT_EQ(CreateServiceA(nullptr, "QUENTOR", "x", SERVICE_ALL_ACCESS, 1, 2, 1, kImage, nullptr,
                           nullptr, nullptr, nullptr, nullptr),
            nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(Exists(Root()));
  // All access creates the database: the parent folder is writable here.
  ASSERT_NE(Manager(), nullptr);
  EXPECT_TRUE(std::filesystem::is_directory(Root()));
  ASSERT_TRUE(CloseServiceHandle(Create()));

  // A handle opened for reading cannot be used to change anything.
  EXPECT_EQ(CreateServiceA(reader, "SECOND", "x", SERVICE_ALL_ACCESS, 1, 2, 1, kImage, nullptr,
                           nullptr, nullptr, nullptr, nullptr),
            nullptr);
  // SECOND is a free name and the attributes are valid, so the refusal comes from the rights of
  // the handle.
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  // The reader was opened before the database existed, yet it finds a service registered since.
  SC_HANDLE query = OpenServiceA(reader, "QUENTOR", GENERIC_READ);
  ASSERT_NE(query, nullptr);
  EXPECT_FALSE(DeleteService(query));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  // The image is missing too, but the error is about access: the rights are checked before the
  // file is looked for.
  EXPECT_FALSE(StartServiceA(query, 0, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  SERVICE_STATUS status{};
  EXPECT_TRUE(QueryServiceStatus(query, &status));
  EXPECT_TRUE(CloseServiceHandle(query));
  EXPECT_TRUE(CloseServiceHandle(reader));
}

TEST_F(ServiceManager, RefusesOtherMachinesAndDatabases) {
  EXPECT_EQ(OpenSCManagerA("\\\\server", nullptr, SC_MANAGER_CONNECT), nullptr);
  EXPECT_EQ(GetLastError(), RPC_S_SERVER_UNAVAILABLE);
  EXPECT_EQ(OpenSCManagerA(nullptr, "ServicesFailed", SC_MANAGER_CONNECT), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_DATABASE_DOES_NOT_EXIST);
  SC_HANDLE local = OpenSCManagerA("", nullptr, SC_MANAGER_CONNECT);
  EXPECT_NE(local, nullptr);
  EXPECT_TRUE(CloseServiceHandle(local));
}

TEST_F(ServiceManager, StaleAndForeignHandlesAreRefused) {
  SC_HANDLE service = Create();
  ASSERT_NE(service, nullptr);
  // A service handle is refused where a manager handle is needed, and two lines on the reverse, so
  // the kind of a handle is checked and not just whether it is open.
  EXPECT_EQ(OpenServiceA(service, "QUENTOR", SERVICE_ALL_ACCESS), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(StartServiceA(Manager(), 0, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_TRUE(CloseServiceHandle(service));
  // Once closed, a handle value is recognised as stale: a second close and a delete through it
  // fail with an error.
  EXPECT_FALSE(CloseServiceHandle(service));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(DeleteService(service));
  EXPECT_FALSE(CloseServiceHandle(nullptr));
  SERVICE_STATUS status{};
  EXPECT_FALSE(ControlService(nullptr, SERVICE_CONTROL_STOP, &status));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

}  // namespace
}  // namespace win
