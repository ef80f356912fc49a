// The integrity stamp on files made for the test: stamping, verifying, and
// every kind of change that verification must notice.
#include "app/integrity_stamp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/platform/temp_folder.h"

namespace {

using testing_support::ReadFile;
using testing_support::TempFolder;
using testing_support::WriteFile;

// A marker of the test's own (not the program's).
const unsigned char kMarker[16] = {0x11, 0xa7, 0x3c, 0x5e, 0x90, 0x02, 0xfd, 0x6b,
                                   0x48, 0xc1, 0x77, 0x2e, 0x05, 0xb9, 0xd4, 0x63};

// An unstamped record: the braces zero all fields, then only the marker and the format are filled
// in.
std::string Record() {
  IntegrityStamp stamp{};
  std::memcpy(stamp.marker, kMarker, sizeof kMarker);
  stamp.format = 1;
  return std::string(reinterpret_cast<const char*>(&stamp), sizeof stamp);
}

// The bytes around the record follow fixed patterns, so every call with the same sizes gives the
// same content and a test can rebuild the original to compare. By default the record starts at
// offset 5000.
std::string Program(size_t before = 5000, size_t after = 3000) {
  std::string bytes;
  for (size_t i = 0; i < before; ++i) bytes += static_cast<char>((i * 131) & 0xFF);
  bytes += Record();
  for (size_t i = 0; i < after; ++i) bytes += static_cast<char>((i * 17 + 3) & 0xFF);
  return bytes;
}

TEST(Crc32, StandardCheckValue) {
  // The first argument is the sum so far, 0 to begin with.
  EXPECT_EQ(Crc32(0, "123456789", 9), 0xCBF43926u);
  // Continuing over pieces gives the sum of the whole.
  EXPECT_EQ(Crc32(Crc32(0, "1234", 4), "56789", 5), 0xCBF43926u);
}

// The sum taken eight bytes at a time equals the textbook one, a bit at a
// time, for every length and start around the eight-byte steps.
TEST(Crc32, EqualsTheBitwiseSumForEveryLengthAndOffset) {
  auto bitwise = [](const unsigned char* p, size_t n) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
      crc ^= p[i];
      for (int k = 0; k < 8; ++k) crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    return ~crc;
  };
  unsigned char bytes[80];
  for (size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<unsigned char>(i * 167 + 13);
  for (size_t offset = 0; offset < 8; ++offset) {
    for (size_t n = 0; offset + n <= sizeof bytes; ++n) {
      ASSERT_EQ(Crc32(0, bytes + offset, n), bitwise(bytes + offset, n)) << offset << "+" << n;
    }
  }
}

class Integrity : public ::testing::Test {
 protected:
  std::string Stamped() {
    const std::string path = folder_.File("program");
    WriteFile(path, Program());
    std::string why;
    // ASSERT_TRUE returns without a value and so cannot stand in a function that returns a string;
    // a failed stamping is reported and the test goes on.
    EXPECT_TRUE(StampFile(path, kMarker, why)) << why;
    return path;
  }
  TempFolder folder_;
};

TEST_F(Integrity, AStampedFileVerifies) {
  const std::string path = Stamped();
  std::string why;
  EXPECT_TRUE(VerifyFile(path, kMarker, why)) << why;
  // Stamping changed only the checksum and length fields.
  const std::string stamped = ReadFile(path);
  const std::string original = Program();
  // Must end the test on a mismatch, because the loop below indexes both strings by one length.
  ASSERT_EQ(stamped.size(), original.size());
  size_t differing = 0;
  for (size_t i = 0; i < stamped.size(); ++i) differing += stamped[i] != original[i];
  EXPECT_GT(differing, 0u);
  // Four bytes of checksum and eight of length. It is an upper bound because a stamped byte may
  // equal the zero it replaces, as the high bytes of a small length do.
  EXPECT_LE(differing, 12u);
  // The 20 bytes are the marker (16) and the format (4), which come before the checksum.
  EXPECT_EQ(stamped.compare(0, 5000 + 20, original, 0, 5000 + 20), 0);
}

TEST_F(Integrity, EveryChangedByteIsNoticed) {
  const std::string path = Stamped();
  const std::string good = ReadFile(path);
  // Before the record, in the marker, in the checksum, in the length, after.
  for (size_t at : {size_t{0}, size_t{4999}, size_t{5000}, size_t{5020}, size_t{5024},
                    size_t{5031}, size_t{5032}, good.size() - 1}) {
    // Each round starts from the good file, so exactly one byte is wrong. With the record at 5000
    // the checksum starts at 5020, the length fills 5024 to 5031, and 5032 is the first byte after
    // the record.
    std::string bad = good;
    bad[at] ^= 0x01;
    WriteFile(path, bad);
    std::string why;
    EXPECT_FALSE(VerifyFile(path, kMarker, why)) << "byte " << at;
    EXPECT_FALSE(why.empty());
  }
}

TEST_F(Integrity, ALongerOrShorterFileIsNoticed) {
  const std::string path = Stamped();
  const std::string good = ReadFile(path);
  std::string why;
  // Adds a char, not a C string, so the file really grows by one zero byte.
  WriteFile(path, good + '\0');
  EXPECT_FALSE(VerifyFile(path, kMarker, why));
  WriteFile(path, good.substr(0, good.size() - 1));
  EXPECT_FALSE(VerifyFile(path, kMarker, why));
}

TEST_F(Integrity, AnUnstampedFileDoesNotVerify) {
  const std::string path = folder_.File("program");
  WriteFile(path, Program());
  std::string why;
  EXPECT_FALSE(VerifyFile(path, kMarker, why));
  // A file without a stamp has its own message, apart from that of a changed file.
  EXPECT_NE(why.find("no integrity stamp"), std::string::npos) << why;
}

TEST_F(Integrity, TheMarkerMustOccurExactlyOnce) {
  const std::string none = folder_.File("none");
  WriteFile(none, std::string(4096, 'x'));
  const std::string twice = folder_.File("twice");
  WriteFile(twice, Program() + Record());
  std::string why;
  EXPECT_FALSE(StampFile(none, kMarker, why));
  EXPECT_FALSE(StampFile(twice, kMarker, why));
  // why now holds the message of the last call, the stamping of the file with two records.
  EXPECT_NE(why.find("more than once"), std::string::npos) << why;
  EXPECT_FALSE(VerifyFile(twice, kMarker, why));
}

TEST_F(Integrity, AMissingFileIsAnErrorNotACrash) {
  std::string why;
  EXPECT_FALSE(VerifyFile(folder_.File("absent"), kMarker, why));
  EXPECT_NE(why.find("cannot open"), std::string::npos) << why;
  EXPECT_FALSE(StampFile(folder_.File("absent"), kMarker, why));
}

// The file is read in pieces of 64 KiB: a record whose marker or fields
// straddle the end of a piece is found, zeroed and summed as anywhere else.
TEST_F(Integrity, ARecordAcrossTwoPiecesIsSummedAsAnywhere) {
  constexpr size_t kPiece = 1 << 16;
  for (size_t before : {kPiece - 8, kPiece - 16, kPiece - 22, kPiece - 30, kPiece - 32, kPiece}) {
    SCOPED_TRACE(before);
    const std::string path = folder_.File("program");
    const std::string original = Program(before, 70000);
    WriteFile(path, original);
    std::string why;
    ASSERT_TRUE(StampFile(path, kMarker, why)) << why;
    ASSERT_TRUE(VerifyFile(path, kMarker, why)) << why;
    // The stamp is the sum of the unstamped file, whose fields are zero.
    const std::string stamped = ReadFile(path);
    IntegrityStamp record{};
    std::memcpy(&record, stamped.data() + before, sizeof record);
    EXPECT_EQ(record.crc, Crc32(0, original.data(), original.size()));
    EXPECT_EQ(record.length, original.size());
    std::string bad = stamped;
    bad[before + 24] ^= 0x10;  // the length field
    WriteFile(path, bad);
    EXPECT_FALSE(VerifyFile(path, kMarker, why));
  }
}

// Bytes that this process has read so far (rchar of /proc/self/io).
long long BytesRead() {
  const std::string io = ReadFile("/proc/self/io");
  const size_t at = io.find("rchar: ");
  return at == std::string::npos ? -1 : std::stoll(io.substr(at + 7));
}

// Start-up checks its program file in one pass: the bytes read for a check
// are the file's length once (the Windows stand-in read it twice).
TEST_F(Integrity, TheCheckReadsTheFileOnce) {
  const std::string path = folder_.File("program");
  WriteFile(path, Program(3 << 20, 1 << 20));
  std::string why;
  ASSERT_TRUE(StampFile(path, kMarker, why)) << why;
  const long long size = static_cast<long long>(ReadFile(path).size());
  const long long before = BytesRead();
  ASSERT_GE(before, 0);
  ASSERT_TRUE(VerifyFile(path, kMarker, why)) << why;
  const long long read = BytesRead() - before;
  EXPECT_GE(read, size);
  EXPECT_LT(read, size + size / 8) << "read " << read << " bytes of a file of " << size;
}

// The test program carries the record but was never stamped.
TEST(OwnProgram, AnUnstampedProgramIsRefused) {
  std::string why;
  EXPECT_FALSE(VerifyRunningProgram(why));
  EXPECT_FALSE(why.empty());
}

}  // namespace
