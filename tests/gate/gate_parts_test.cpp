// The gate's parts as pure code: its configuration, /proc/ioports and the
// allow-list built from both, the request parser's guarded groups, and the
// SMBus lock between connections.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "gate/allow_list.h"
#include "gate/gate_config.h"
#include "gate/ioports.h"
#include "gate/lock_arbiter.h"
#include "gate/request_stream.h"

namespace {

using namespace gate;

TEST(GateConfig, KeysRangesAndTheirLimits) {
  const struct {
    const char* text;
    bool ok;
    std::vector<PortRange> allow;
    const char* error;
  } cases[] = {
      {"", true, {{0x295, 0x296}, {0xE800, 0xE80F}}, ""},
      {"# only a comment\n\n", true, {{0x295, 0x296}, {0xE800, 0xE80F}}, ""},
      {"allow = 0x290-0x291\nallow=59392 - 59407 # decimal\n", true, {{0x290, 0x291}, {0xE800, 0xE80F}}, ""},
      {"allow = 0x2A0\n", true, {{0x2A0, 0x2A0}}, ""},
      {"allow = 0x290-0x2a0\n", false, {}, "line 1: range 0x290-0x2a0 spans more than 16 ports"},
      {"allow = 0x10000\n", false, {}, "line 1: not a port or FIRST-LAST range"},
      {"allow = -1\n", false, {}, "line 1: not a port or FIRST-LAST range"},
      // Read as octal elsewhere (0661 is 0x1b1): refused, as NetworkAllow
      // refuses "010.0.0.1".
      {"allow = 0661-0662\n", false, {}, "line 1: not a port or FIRST-LAST range (decimal without"},
      {"allow = 00\n", false, {}, "line 1: not a port"},
      {"allow = 0\nallow = 0x0295-0x0296\n", true, {{0, 0}, {0x295, 0x296}}, ""},
      {"allow = 0x\n", false, {}, "line 1: not a port"},
      {"allow = 65536\n", false, {}, "line 1: not a port"},
      {"allow = 661-662\n", true, {{661, 662}}, ""},
      {"allow 0x295\n", false, {}, "line 1: expected key = value"},
      {"bus = disk\n", false, {}, "line 1: bus must be devport or sim:FILE"},
      {"group =\n", false, {}, "line 1: group needs a name"},
      {"lock-hold-limit = 0\n", false, {}, "line 1: lock-hold-limit must be 1 to 3600 seconds"},
      {"lock-hold-limit = 3601\n", false, {}, "line 1: lock-hold-limit must be"},
      {"lock-hold-limit = 010\n", false, {}, "line 1: lock-hold-limit must be"},
  };
  for (const auto& c : cases) {
    GateConfig config;
    std::string error;
    EXPECT_EQ(ParseGateConfig(c.text, config, error), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(config.allow, c.allow) << c.text;
    } else {
      EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " -> " << error;
    }
  }
  std::string many;
  for (int i = 0; i < 17; ++i) many += "allow = " + std::to_string(0x300 + 2 * i) + "\n";
  GateConfig config;
  std::string error;
  EXPECT_FALSE(ParseGateConfig(many, config, error));
  EXPECT_EQ(error, "line 17: more than 16 ranges");
}

TEST(GateConfig, BusAndGroup) {
  GateConfig config;
  std::string error;
  EXPECT_EQ(config.user, "quengate");
  ASSERT_TRUE(ParseGateConfig("bus = sim:/tmp/board.ini\ngroup = wheel\nioports = /run/x\n"
                              "user = daemon\n",
                              config, error))
      << error;
  EXPECT_EQ(config.user, "daemon");
  EXPECT_EQ(config.lockHoldSeconds, 10u);
  ASSERT_TRUE(ParseGateConfig("lock-hold-limit = 3600\n", config, error)) << error;
  EXPECT_EQ(config.lockHoldSeconds, 3600u);
  EXPECT_EQ(config.bus, "sim:/tmp/board.ini");
  EXPECT_EQ(config.group, "wheel");
  EXPECT_EQ(config.ioports, "/run/x");
}

TEST(Ioports, DriversAreToldFromTheContainersThatHoldThem) {
  const std::vector<IoRegion> regions = ParseIoports(
      "0000-0cf7 : PCI Bus 0000:00\n"
      "  0290-0297 : pnp 00:05\n"
      "    0295-0296 : lm78\n"
      "0d00-ffff : PCI Bus 0000:00\n"
      "  e800-e80f : 0000:00:07.3\n"
      "    e800-e807 : piix4_smbus\n"
      "  f000-f0ff : ACPI PM1a_EVT_BLK\n"
      "garbage line\n"
      "  zzzz-0001 : broken\n");
  // Nine lines go in and seven regions come out: the line without a range and the one whose start
  // isn't hexadecimal are dropped without failing the rest.
  ASSERT_EQ(regions.size(), 7u);
  EXPECT_EQ(DriverHolding(regions, {0x295, 0x296}), "lm78");
  // Overlap is enough: the driver has only e800-e807 of the 16 ports asked about.
  EXPECT_EQ(DriverHolding(regions, {0xE800, 0xE80F}), "piix4_smbus");
  EXPECT_EQ(DriverHolding(regions, {0xE808, 0xE80F}), "") << "inside the PCI device only";
  // The ACPI block overlaps this range but doesn't count as a driver.
  EXPECT_EQ(DriverHolding(regions, {0xF000, 0xF00F}), "");
  // The pnp device covers these ports, but lm78 starts only at 0x295.
  EXPECT_EQ(DriverHolding(regions, {0x290, 0x291}), "");
}

// Every way a driver's region can meet the LM78's pair 0x295-0x296: the
// it87 driver's 0290-0297 starts before the pair and covers it, others start
// or end inside it or equal it; regions beside it do not count.
TEST(Ioports, ADriverRegionThatMeetsTheRangeInAnyWayHoldsIt) {
  const struct {
    const char* line;
    const char* holder;
  } cases[] = {
      {"0290-0297 : it87\n", "it87"},
      {"  0290-029f : pnp 00:0a\n    0290-0297 : it87\n", "it87"},
      {"0200-02ff : w83781d\n", "w83781d"},
      {"0295-0296 : lm78\n", "lm78"},
      {"0296-029a : nct6775\n", "nct6775"},
      {"0290-0295 : f71882fg\n", "f71882fg"},
      {"0295-0295 : one\n", "one"},
      {"0290-0294 : before\n0297-029f : after\n", ""},
      {"0290-0297 : pnp 00:0a\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(DriverHolding(ParseIoports(c.line), {0x295, 0x296}), c.holder);
  }
}

TEST(Ioports, AViewWithoutAddressesIsToldApart) {
  // The kernel shows readers without the privilege every address as zero, so a table of nothing
  // but 0000-0000 tells nothing about who holds what.
  EXPECT_TRUE(AddressesHidden(ParseIoports("0000-0000 : PCI Bus 0000:00\n  0000-0000 : piix4_smbus\n")));
  // One real address is enough to trust the table, even with a 0000-0000 entry beside it.
  EXPECT_FALSE(AddressesHidden(ParseIoports("0000-0cf7 : PCI Bus 0000:00\n  0000-0000 : x\n")));
  EXPECT_FALSE(AddressesHidden({})) << "an empty table hides nothing";
}

TEST(AllowList, ServesTheConfiguredRangesBarThoseADriverHolds) {
  GateConfig config;
  std::string error;
  ASSERT_TRUE(ParseGateConfig("allow = 0x295-0x296\nallow = 0xE800-0xE80F\nallow = 0x2a0-0x2a1\n"
                              "serve-despite-driver = 0x2a0-0x2a1\n",
                              config, error));
  const std::vector<IoRegion> regions =
      ParseIoports("e800-e807 : piix4_smbus\n02a0-02a1 : it87\n");
  std::vector<std::string> warnings;
  const AllowList allow(config, regions, warnings);
  EXPECT_EQ(allow.State(0x295), PortState::kServed);
  EXPECT_EQ(allow.State(0x294), PortState::kNotAllowed);
  EXPECT_EQ(allow.State(0x297), PortState::kNotAllowed);
  // 0xE80F lies outside the driver's own e800-e807, yet a configured range is refused as a whole
  // once a driver holds part of it.
  EXPECT_EQ(allow.State(0xE80F), PortState::kHeldByDriver);
  EXPECT_EQ(allow.State(0x2A1), PortState::kServed);
  // Only the range served despite its driver warns; the refused one appears in the welcome text
  // instead.
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("0x2a0-0x2a1 although the kernel driver it87"), std::string::npos);
  // Lines follow the order of the configuration, not the port numbers: 0x2a0 comes last here.
  EXPECT_EQ(allow.WelcomeText("/etc/q.conf"),
            "config /etc/q.conf\nserve 0x295 0x296\nrefuse 0xe800 0xe80f piix4_smbus\n"
            "serve 0x2a0 0x2a1\n");
}

// Until a connection waits for the lock (false after a generous limit), so
// that what ends the wait comes while it waits, not before it begins.
bool UntilWaiting(const LockArbiter& lock) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (lock.Waiters() == 0) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

TEST(LockArbiter, OneOwnerRecursiveAndAbandonedWhenItsConnectionEnds) {
  LockArbiter lock;
  EXPECT_EQ(lock.Acquire(1, 0), kLockObtained);
  EXPECT_EQ(lock.Acquire(1, 0), kLockObtained) << "recursive";
  EXPECT_EQ(lock.Acquire(2, 0), kLockTimeout);
  lock.Release(2);  // not the owner: nothing
  lock.Release(1);
  EXPECT_EQ(lock.Acquire(2, 0), kLockTimeout) << "one level still held";
  lock.Release(1);
  EXPECT_EQ(lock.Acquire(2, 0), kLockObtained);
  lock.Release(2);

  // A waiter gets it when the owner's connection ends, and is told so; the
  // one after that is not.
  ASSERT_EQ(lock.Acquire(1, 0), kLockObtained);
  LockResult waited = kLockFailed;
  std::thread waiter([&] { waited = lock.Acquire(2, 0xFFFFFFFFu); });
  ASSERT_TRUE(UntilWaiting(lock)) << "the waiter waits";
  lock.Abandon(1);
  waiter.join();
  EXPECT_EQ(waited, kLockAbandoned);
  lock.Release(2);
  EXPECT_EQ(lock.Acquire(3, 0), kLockObtained);
  lock.Abandon(2);  // not the owner: nothing
  EXPECT_EQ(lock.Owner(), 3u);

  // Stop wakes every waiter.
  std::thread stopped([&] { waited = lock.Acquire(4, 0xFFFFFFFFu); });
  ASSERT_TRUE(UntilWaiting(lock)) << "the waiter waits";
  lock.Stop();
  stopped.join();
  EXPECT_EQ(waited, kLockFailed);
}

// A holder over the hold limit keeps the lock until somebody waits for it;
// then it is taken back: the waiter obtains it as abandoned and the holder's
// connection is shut down. A holder within the limit keeps it.
TEST(LockArbiter, AHolderOverTheHoldLimitLosesTheLockAndItsConnection) {
  LockArbiter lock(std::chrono::milliseconds(200));
  int holder[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, holder), 0);
  ASSERT_EQ(lock.Acquire(1, 0, holder[0]), kLockObtained);
  EXPECT_EQ(lock.Acquire(2, 0), kLockTimeout) << "within the limit";
  // A waiter longer than the rest of the limit gets it when the limit ends.
  EXPECT_EQ(lock.Acquire(2, 0xFFFFFFFFu), kLockAbandoned);
  EXPECT_EQ(lock.Owner(), 2u);
  char byte = 0;
  EXPECT_EQ(::recv(holder[1], &byte, 1, 0), 0) << "the holder's connection is shut down";
  lock.Release(1);  // the former holder's unlock does nothing
  EXPECT_EQ(lock.Owner(), 2u);
  lock.Release(2);
  ::close(holder[0]);
  ::close(holder[1]);

  // A waiter whose wait ends first times out and leaves the holder be.
  LockArbiter patient(std::chrono::milliseconds(60000));
  ASSERT_EQ(patient.Acquire(1, 0), kLockObtained);
  EXPECT_EQ(patient.Acquire(2, 50), kLockTimeout);
  EXPECT_EQ(patient.Owner(), 1u);
}

// A guarded read and the reads and writes it guards: the parser marks the
// guarded ones and ends the connection on a group that is empty, too long,
// without a mask, or holds anything but reads and writes.
TEST(RequestStream, AGuardedGroupHoldsReadsAndWritesOnly) {
  const Record hello{kHello, 0, kVersion, kMagic};
  const Record read{kRead, 0, 0x296, 0};
  const Record write{kWrite, 0x27, 0x295, 0};
  const Record lock{kLock, 0, 0, 10};
  const auto guard = [](std::uint8_t mask, std::uint32_t n) { return Record{kReadIf, mask, 0xE800, n}; };
  struct Case {
    const char* what;
    std::vector<Record> records;
    std::vector<bool> guarded;  // per request parsed; the stream breaks after them when shorter
  } cases[] = {
      {"a full group, then a lock", {hello, guard(2, 3), read, read, write, lock},
       {false, false, true, true, true, false}},
      {"a group of one, then a read", {hello, guard(4, 1), write, read}, {false, false, true, false}},
      {"the largest group", {hello, guard(1, kMaxGuarded), read, read, read, read, read},
       {false, false, true, true, true, true, false}},
      {"no mask", {hello, guard(0, 1), read}, {false}},
      {"no records", {hello, guard(2, 0), read}, {false}},
      {"too many records", {hello, guard(2, kMaxGuarded + 1), read}, {false}},
      {"a lock inside", {hello, guard(2, 2), read, lock}, {false, false, true}},
      {"a pause inside", {hello, guard(2, 1), Record{kPause, 0, 0, 5}}, {false, false}},
      {"a guard inside", {hello, guard(2, 2), guard(2, 1), read}, {false, false}},
      {"a hello inside", {hello, guard(2, 1), hello}, {false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> bytes(c.records.size() * kRecordSize);
    std::memcpy(bytes.data(), c.records.data(), bytes.size());
    RequestStream stream;
    std::size_t offset = 0;
    std::vector<bool> guarded;
    Request request;
    std::string why;
    Parse result = Parse::kRequest;
    while ((result = stream.Next(bytes.data(), bytes.size(), offset, request, why)) == Parse::kRequest) {
      guarded.push_back(request.guarded);
      if (request.type == kReadIf) {
        EXPECT_EQ(request.guards, c.records[guarded.size() - 1].arg);
      }
    }
    EXPECT_EQ(guarded, c.guarded);
    const bool whole = c.guarded.size() == c.records.size();
    EXPECT_EQ(result, whole ? Parse::kIncomplete : Parse::kMalformed) << why;
  }
}

// Every field a record's type does not use must be zero, the hello's
// included: a record that does not follow the layout ends the connection.
TEST(RequestStream, StrayFieldsEndTheConnection) {
  const Record hello{kHello, 0, kVersion, kMagic};
  const struct {
    const char* what;
    Record record;
    bool accepted;
  } cases[] = {
      {"a read", {kRead, 0, 0x296, 0}, true},
      {"a read with an argument", {kRead, 0, 0x296, 1}, false},
      {"a read with a high argument bit", {kRead, 0, 0x296, 0x80000000u}, false},
      {"a read with a value", {kRead, 1, 0x296, 0}, false},
      {"a write", {kWrite, 0xFF, 0x295, 0}, true},
      {"a write with an argument", {kWrite, 0x20, 0x295, 7}, false},
      {"a lock", {kLock, 0, 0, 3000}, true},
      {"a lock with a port", {kLock, 0, 0x295, 3000}, false},
      {"a lock with a value", {kLock, 1, 0, 3000}, false},
      {"a pause", {kPause, 0, 0, kMaxPauseMs}, true},
      {"a pause too long", {kPause, 0, 0, kMaxPauseMs + 1}, false},
      {"a pause with a port", {kPause, 0, 0xE800, 5}, false},
      {"an unlock", {kUnlock, 0, 0, 0}, true},
      {"an unlock with an argument", {kUnlock, 0, 0, 1}, false},
      {"an unknown type", {0x7F, 0, 0, 0}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Record records[] = {hello, c.record};
    std::uint8_t bytes[sizeof records];
    std::memcpy(bytes, records, sizeof bytes);
    RequestStream stream;
    std::size_t offset = 0;
    Request request;
    std::string why;
    ASSERT_EQ(stream.Next(bytes, sizeof bytes, offset, request, why), Parse::kRequest);
    EXPECT_EQ(stream.Next(bytes, sizeof bytes, offset, request, why),
              c.accepted ? Parse::kRequest : Parse::kMalformed)
        << why;
  }

  // The hello itself: its value field is unused too.
  const struct {
    const char* what;
    Record hello;
    const char* why;
  } hellos[] = {
      {"a value", {kHello, 1, kVersion, kMagic}, "hello with stray fields"},
      {"another version", {kHello, 0, kVersion + 1, kMagic}, "hello of another protocol version"},
      {"no magic", {kHello, 0, kVersion, 0}, "hello without the protocol's magic"},
  };
  for (const auto& h : hellos) {
    SCOPED_TRACE(h.what);
    std::uint8_t bytes[kRecordSize];
    std::memcpy(bytes, &h.hello, sizeof bytes);
    RequestStream stream;
    std::size_t offset = 0;
    Request request;
    std::string why;
    EXPECT_EQ(stream.Next(bytes, sizeof bytes, offset, request, why), Parse::kMalformed);
    EXPECT_EQ(why.rfind(h.why, 0), 0u) << why;
  }
}

}  // namespace
