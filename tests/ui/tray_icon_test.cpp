// TrayIcon and AnimatedTrayIcon on the headless backend, which records every
// notification-area call: what each operation sends, and that nothing is sent
// by an object that is not set up.
#include "ui/tray_icon.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/window/headless/headless_backend.h"
#include "ui/animated_tray_icon.h"
#include "ui/resources.h"

namespace {

// No window stands behind this value. The tests compare it with what comes out in the records and
// never read through it.
win::HWND FakeWindow() { return reinterpret_cast<win::HWND>(0x1234); }

// A null handle gives 0, so an empty slot shows up as a failed comparison and not as a read
// through null.
int ResourceOf(win::HICON icon) { return icon == nullptr ? 0 : icon->resource; }

// Every test starts with a fresh backend, so its call history is empty and the counts below are
// exact. A test drives the icon object, then reads back what reached the notification area.
class TrayIconTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto backend = std::make_unique<win::HeadlessBackend>();
    // The raw pointer has to be taken before the move, which leaves the unique_ptr empty.
    shell_ = backend.get();
    win::SetBackend(std::move(backend));
  }
  // Returns a copy: calls made after it do not appear in a vector already taken.
  std::vector<win::NotifyCall> Calls() const { return shell_->NotifyHistory(); }

  // Not owned; it points into the backend handed to win::SetBackend and is good only while that
  // backend is installed.
  win::HeadlessBackend* shell_ = nullptr;
};

// Setup fills the record and sends nothing. The message and tip flags are absent because they come
// with SetMessage and SetTip.
TEST_F(TrayIconTest, SetupPreparesTheRecordWithTheIconFlagOnly) {
  TrayIcon icon;
  EXPECT_EQ(icon.Created(), 0);
  ASSERT_EQ(icon.Setup(QuentorResources(), FakeWindow(), 77, 3), 1);
  EXPECT_EQ(icon.Created(), 1);
  EXPECT_EQ(icon.Id(), 77u);
  EXPECT_EQ(icon.Capacity(), 3);
  EXPECT_EQ(icon.Loaded(), 0);
  const win::NOTIFYICONDATA& r = icon.Record();
  EXPECT_EQ(r.cbSize, sizeof(win::NOTIFYICONDATA));
  EXPECT_EQ(r.hWnd, FakeWindow());
  EXPECT_EQ(r.uID, 77u);
  EXPECT_EQ(r.uFlags, win::NIF_ICON);
  EXPECT_EQ(r.uCallbackMessage, 0u);
  EXPECT_STREQ(r.szTip, "");

  // A second Setup changes nothing and succeeds.
  EXPECT_EQ(icon.Setup(QuentorResources(), nullptr, 5, 9), 1);
  // The second call's 5 and 9 would show here if Setup overwrote a record in use.
  EXPECT_EQ(icon.Id(), 77u);
  EXPECT_EQ(icon.Capacity(), 3);
  EXPECT_TRUE(Calls().empty());
}

TEST_F(TrayIconTest, IdZeroIsReplacedByAClockId) {
  TrayIcon a, b;
  ASSERT_EQ(a.Setup(QuentorResources(), FakeWindow(), 0, 1), 1);
  ASSERT_EQ(b.Setup(QuentorResources(), FakeWindow(), 0, 1), 1);
  // Milliseconds in the low half; ids made one after the other differ.
  EXPECT_LT(a.Id() & 0xFFFFu, 1000u);
  // The shell tells icons apart by window and id, so two icons on one window must not share an id.
  EXPECT_NE(a.Id(), b.Id());
  EXPECT_EQ(a.Record().uID, a.Id());
}

// All four rows agree with max(now, last) + 50. With now 1000 and last 1050, the later value is
// 1050 and the id's time is 1100.
TEST(TrayIconMakeId, TheTimeOfAnIdIs50MsAfterTheCallOrAfterTheLastId) {
  struct {
    long long now, last, id;
  } cases[] = {
      {1000, 0, 1050},     // the first: 50 ms from now, as after a wait of 50 ms
      {1000, 1050, 1100},  // made at once after it: 50 ms after the last one
      {1070, 1050, 1120},  // the call came before the last id's time
      {5000, 1100, 5050},  // long after: 50 ms from now again
  };
  for (const auto& c : cases) EXPECT_EQ(TrayIcon::IdTimeMs(c.now, c.last), c.id) << c.now << " " << c.last;
}

TEST(TrayIconMakeId, TwoIdsMadeOneAfterTheOtherAreAtLeast50MsApart) {
  const win::UINT a = TrayIcon::MakeId();
  const win::UINT b = TrayIcon::MakeId();
  // Turns the two ids back into a distance in milliseconds. The mask lets the seconds wrap from
  // 0xFFFF to 0 and still count as 1, and the millisecond part may be negative: 5 s 980 ms to 6 s
  // 30 ms gives 1000 + 30 - 980 = 50.
  const long long ms = static_cast<long long>(((b >> 16) - (a >> 16)) & 0xFFFFu) * 1000 + static_cast<long long>(b & 0xFFFFu) -
                       static_cast<long long>(a & 0xFFFFu);
  EXPECT_GE(ms, 50);
}

TEST(TrayIconMakeId, SecondsInTheHighHalfMillisecondsInTheLow) {
  EXPECT_EQ(TrayIcon::MakeIdFrom(0, 0), 0u);
  EXPECT_EQ(TrayIcon::MakeIdFrom(1, 999), 0x000103E7u);
  // Only the low 16 bits of the seconds fit: 0x12345 becomes 0x2345, and 678 is 0x2A6. The same id
  // can therefore come back after 65536 seconds, a little over 18 hours.
  EXPECT_EQ(TrayIcon::MakeIdFrom(0x12345, 678), 0x234502A6u);
  EXPECT_EQ(TrayIcon::MakeIdFrom(1766000000, 5), 0x05800005u);  // 1766000000 = 0x69430580
  // A seconds count wider than 32 bits is cut the same way, here down to 7.
  EXPECT_EQ(TrayIcon::MakeIdFrom(0x100000007LL, 0), 0x00070000u);
}

// The capacity of -1 is what makes Setup fail. Each operation is then called once to show that it
// checks for this state itself.
TEST_F(TrayIconTest, FailedSetupLeavesEveryOperationWithoutEffect) {
  TrayIcon icon;
  EXPECT_EQ(icon.Setup(QuentorResources(), FakeWindow(), 1, -1), 0);
  EXPECT_EQ(icon.Created(), 0);
  icon.SetMessage(0x8083);
  icon.SetTip("tip");
  icon.AddIcon(IDI_HEAT0);
  EXPECT_EQ(icon.LoadIconImage(IDI_HEAT0, 0, 16, 16), nullptr);
  icon.ShowIcon(0);
  icon.ChangeIcon(0);
  EXPECT_EQ(icon.RemoveIcon(), 0);
  icon.Release();
  EXPECT_EQ(icon.Loaded(), 0);
  // SetMessage and SetTip would have left their flags here if they wrote to a record that was not
  // set up.
  EXPECT_EQ(icon.Record().uFlags, 0u);
  EXPECT_TRUE(Calls().empty());
}

// A failed load keeps its slot so that the icons added later keep their numbers; callers and
// sequences name pictures by slot number.
TEST_F(TrayIconTest, AddIconFillsSlotsInOrderUpToTheCapacity) {
  TrayIcon icon;
  ASSERT_EQ(icon.Setup(QuentorResources(), FakeWindow(), 1, 3), 1);
  icon.AddIcon(IDI_HEAT0);
  icon.AddIcon(999);  // no such resource: the slot stays empty but counts
  icon.AddIcon(IDI_STOPPED);
  icon.AddIcon(IDI_HEAT3);  // beyond the capacity
  EXPECT_EQ(icon.Loaded(), 3);
  EXPECT_EQ(ResourceOf(icon.Picture(0)), IDI_HEAT0);
  EXPECT_EQ(icon.Picture(1), nullptr);
  EXPECT_EQ(ResourceOf(icon.Picture(2)), IDI_STOPPED);
  ASSERT_NE(icon.Picture(0), nullptr);
  EXPECT_EQ(icon.Picture(0)->width, 16);
  EXPECT_EQ(icon.Picture(0)->height, 16);
  // A slot number past the end gives null and no read beyond the three slots.
  EXPECT_EQ(icon.Picture(3), nullptr);
}

// ShowIcon sends an add and ChangeIcon a modify. Of the four calls only the two with a slot inside
// the capacity reach the shell.
TEST_F(TrayIconTest, ShowAndChangeSendTheSlotWithTipAndMessage) {
  TrayIcon icon;
  ASSERT_EQ(icon.Setup(QuentorResources(), FakeWindow(), 9, 2), 1);
  icon.AddIcon(IDI_NETWORK);
  icon.AddIcon(999);
  icon.SetMessage(0x8083);
  icon.SetTip("VANTRELL NETWORK");
  icon.ShowIcon(0);
  icon.ChangeIcon(1);
  icon.ChangeIcon(2);   // beyond the capacity: nothing
  icon.ShowIcon(-1);    // nothing either
  const auto calls = Calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].message, win::NIM_ADD);
  EXPECT_EQ(calls[0].data.uFlags, win::NIF_ICON | win::NIF_MESSAGE | win::NIF_TIP);
  EXPECT_EQ(calls[0].data.uCallbackMessage, 0x8083u);
  EXPECT_EQ(calls[0].data.uID, 9u);
  EXPECT_EQ(calls[0].data.hWnd, FakeWindow());
  EXPECT_STREQ(calls[0].data.szTip, "VANTRELL NETWORK");
  EXPECT_EQ(calls[0].iconResource, IDI_NETWORK);
  EXPECT_EQ(calls[1].message, win::NIM_MODIFY);
  // An empty slot within the capacity is still sent, with a null icon; only a slot number out of
  // range suppresses the call.
  EXPECT_EQ(calls[1].data.hIcon, nullptr);  // the slot whose load failed
}

// The limit counts bytes, not characters. Sixty letters and the three-byte sign make exactly 63,
// so the sign stays and the x after it is dropped.
TEST_F(TrayIconTest, TipIsCutTo63BytesAtACharacterBoundary) {
  TrayIcon icon;
  ASSERT_EQ(icon.Setup(QuentorResources(), FakeWindow(), 1, 1), 1);
  struct {
    std::string text;
    std::string tip;
  } cases[] = {
      {std::string(63, 'a'), std::string(63, 'a')},
      {std::string(64, 'b'), std::string(63, 'b')},
      {std::string(200, 'c'), std::string(63, 'c')},
      // "℃" is three bytes: 61 + 3 does not fit, so the tip ends before it.
      {std::string(61, 'd') + "℃", std::string(61, 'd')},
      {std::string(60, 'e') + "℃x", std::string(60, 'e') + "℃"},
      {"45.5℃/38.0℃/30.0℃", "45.5℃/38.0℃/30.0℃"},
      {"", ""},
  };
  for (const auto& c : cases) {
    icon.SetTip(c.text);
    EXPECT_EQ(std::string(icon.Record().szTip), c.tip) << c.text;
    // Byte 63 stays zero even when all 63 bytes before it are used, so the tip is always
    // terminated.
    EXPECT_EQ(icon.Record().szTip[63], '\0');
  }
  // A shorter tip after a longer one leaves no rest of the old one.
  icon.SetTip(std::string(63, 'z'));
  icon.SetTip("ab");
  // memcmp looks past the terminator, where a string comparison would miss leftover z's.
  EXPECT_EQ(std::memcmp(icon.Record().szTip, "ab\0\0\0", 5), 0);
  EXPECT_EQ(icon.Record().uFlags, win::NIF_ICON | win::NIF_TIP);
}

TEST_F(TrayIconTest, RemoveAndReleaseDeleteTheIconAndClearTheObject) {
  {
    // The inner scope runs the destructor before the calls are read, so the count of four also
    // shows that a released object sends no further delete.
    TrayIcon icon;
    ASSERT_EQ(icon.Setup(QuentorResources(), FakeWindow(), 4, 2), 1);
    icon.AddIcon(IDI_HEAT0);
    icon.ShowIcon(0);
    EXPECT_EQ(icon.RemoveIcon(), 1);
    EXPECT_TRUE(shell_->NotifyIcons().empty());
    EXPECT_EQ(icon.RemoveIcon(), 0);  // the shell's answer: no such icon
    icon.Release();
    EXPECT_EQ(icon.Created(), 0);
    EXPECT_EQ(icon.Id(), 0u);
    EXPECT_EQ(icon.Capacity(), 0);
    EXPECT_EQ(icon.Loaded(), 0);
    EXPECT_EQ(icon.Record().cbSize, 0u);
    icon.ShowIcon(0);  // released: nothing
  }
  const auto calls = Calls();
  ASSERT_EQ(calls.size(), 4u);  // add, delete, delete, and the delete of Release
  for (std::size_t i = 1; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i].message, win::NIM_DELETE);
    EXPECT_EQ(calls[i].data.hIcon, nullptr);
    // The id is still 4 in the last call, so Release has to send its delete before it clears the
    // record.
    EXPECT_EQ(calls[i].data.uID, 4u);
  }
}

TEST_F(TrayIconTest, DestructorRemovesAShownIcon) {
  {
    TrayIcon icon;
    ASSERT_EQ(icon.Setup(QuentorResources(), FakeWindow(), 6, 1), 1);
    icon.AddIcon(IDI_NETWORK);
    icon.ShowIcon(0);
  }
  // The scope has ended, so the second call can only come from the destructor; ok tells that the
  // icon was still there to delete.
  const auto calls = Calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].message, win::NIM_DELETE);
  EXPECT_EQ(calls[1].data.uID, 6u);
  EXPECT_TRUE(calls[1].ok);
  EXPECT_TRUE(shell_->NotifyIcons().empty());
}

TEST_F(TrayIconTest, SequenceRunsInTurnAndStartsAgain) {
  AnimatedTrayIcon icon;
  EXPECT_EQ(icon.SequenceSet(), 0);
  ASSERT_EQ(icon.Setup(QuentorResources(), FakeWindow(), 1, 5), 1);
  for (int r : {IDI_HEAT0, IDI_HEAT1, IDI_HEAT2, IDI_HEAT3, IDI_STOPPED}) icon.AddIcon(r);
  icon.NextFrame();  // no sequence yet: nothing
  EXPECT_TRUE(Calls().empty());

  const int sequence[] = {0, 1, 2, 3, 1};
  EXPECT_EQ(icon.SetSequence(sequence, 5), 1);
  // Seven steps through five entries show slots 0, 1, 2, 3, 1 and then 0, 1 again. The position is
  // left at 7 mod 5 = 2, the entry due next.
  for (int i = 0; i < 7; ++i) icon.NextFrame();
  const auto calls = Calls();
  ASSERT_EQ(calls.size(), 7u);
  const int expected[] = {IDI_HEAT0, IDI_HEAT1, IDI_HEAT2, IDI_HEAT3,
                          IDI_HEAT1, IDI_HEAT0, IDI_HEAT1};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(calls[i].message, win::NIM_MODIFY);
    EXPECT_EQ(calls[i].iconResource, expected[i]) << "frame " << i;
  }
  EXPECT_EQ(icon.Position(), 2);
}

TEST_F(TrayIconTest, SetSequenceCopiesAndRefusesAnEmptyOne) {
  AnimatedTrayIcon icon;
  ASSERT_EQ(icon.Setup(QuentorResources(), FakeWindow(), 1, 5), 1);
  for (int r : {IDI_HEAT0, IDI_HEAT1, IDI_HEAT2, IDI_HEAT3, IDI_STOPPED}) icon.AddIcon(r);
  int slots[] = {4, 3};
  ASSERT_EQ(icon.SetSequence(slots, 2), 1);
  // If the object read the caller's array, the next frame would show slot 0 and not slot 4, which
  // holds IDI_STOPPED.
  slots[0] = 0;  // the object keeps its own copy
  icon.NextFrame();
  // A refused sequence also drops the one set before, so the following NextFrame sends nothing.
  EXPECT_EQ(icon.SetSequence(slots, 0), 0);
  EXPECT_EQ(icon.SequenceSet(), 0);
  icon.NextFrame();  // no sequence: nothing
  EXPECT_EQ(icon.SetSequence(nullptr, 3), 0);
  const auto calls = Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].iconResource, IDI_STOPPED);
}

}  // namespace
