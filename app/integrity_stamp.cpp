#include "app/integrity_stamp.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// The record of this program. Its marker is random bytes that no other data
// of the program holds; the stamp tool fails the build if that ever changes.
volatile IntegrityStamp gOwnStamp __attribute__((used)) = {
    {0x9e, 0x51, 0x4e, 0x54, 0x52, 0x2d, 0x53, 0x54, 0x41, 0x4d, 0x50, 0xc3, 0x7a, 0x1f, 0xe6, 0x08},
    1,
    0,
    0,
};

constexpr std::array<std::uint32_t, 256> MakeCrcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}
constexpr auto kCrcTable = MakeCrcTable();

constexpr std::size_t kCrcOffset = offsetof(IntegrityStamp, crc);
constexpr std::size_t kLengthOffset = offsetof(IntegrityStamp, length);

bool ReadWhole(const std::string& path, std::vector<unsigned char>& bytes, std::string& why) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    why = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  bytes.clear();
  unsigned char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      why = "cannot read " + path + ": " + std::strerror(errno);
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  ::close(fd);
  return true;
}

// The offset of the one record in bytes, or false with why.
bool FindRecord(const std::vector<unsigned char>& bytes, const unsigned char marker[16],
                std::size_t& offset, std::string& why) {
  std::size_t found = 0;
  for (std::size_t i = 0; i + sizeof(IntegrityStamp) <= bytes.size(); ++i) {
    if (bytes[i] == marker[0] && std::memcmp(&bytes[i], marker, 16) == 0) {
      if (found++ == 0) offset = i;
    }
  }
  if (found == 1) return true;
  why = found == 0 ? "no integrity stamp in the program file"
                   : "the integrity marker occurs more than once in the program file";
  return false;
}

std::uint32_t ChecksumWithFieldsZeroed(const std::vector<unsigned char>& bytes,
                                       std::size_t offset) {
  const std::size_t zeroFrom = offset + kCrcOffset;
  const std::size_t zeroTo = offset + sizeof(IntegrityStamp);
  const unsigned char zeros[sizeof(IntegrityStamp)] = {};
  std::uint32_t crc = Crc32(0, bytes.data(), zeroFrom);
  crc = Crc32(crc, zeros, zeroTo - zeroFrom);
  return Crc32(crc, bytes.data() + zeroTo, bytes.size() - zeroTo);
}

template <typename T>
T Load(const std::vector<unsigned char>& bytes, std::size_t at) {
  T value;
  std::memcpy(&value, &bytes[at], sizeof value);
  return value;
}

}  // namespace

void CopyOwnMarker(unsigned char marker[16]) {
  for (int i = 0; i < 16; ++i) marker[i] = gOwnStamp.marker[i];
}

std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
  crc = ~crc;
  for (std::size_t i = 0; i < size; ++i) crc = kCrcTable[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

bool StampFile(const std::string& path, const unsigned char marker[16], std::string& why) {
  std::vector<unsigned char> bytes;
  std::size_t offset = 0;
  if (!ReadWhole(path, bytes, why) || !FindRecord(bytes, marker, offset, why)) return false;
  const std::uint32_t crc = ChecksumWithFieldsZeroed(bytes, offset);
  const std::uint64_t length = bytes.size();
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) {
    why = "cannot open " + path + " for writing: " + std::strerror(errno);
    return false;
  }
  bool ok = ::pwrite(fd, &crc, sizeof crc, offset + kCrcOffset) == sizeof crc &&
            ::pwrite(fd, &length, sizeof length, offset + kLengthOffset) == sizeof length;
  if (!ok) why = "cannot write the stamp into " + path + ": " + std::strerror(errno);
  if (::close(fd) != 0 && ok) {
    why = "cannot write the stamp into " + path + ": " + std::strerror(errno);
    ok = false;
  }
  return ok;
}

bool VerifyFile(const std::string& path, const unsigned char marker[16], std::string& why) {
  std::vector<unsigned char> bytes;
  std::size_t offset = 0;
  if (!ReadWhole(path, bytes, why) || !FindRecord(bytes, marker, offset, why)) return false;
  const auto length = Load<std::uint64_t>(bytes, offset + kLengthOffset);
  if (length == 0) {
    why = "the program file carries no integrity stamp";
    return false;
  }
  if (length != bytes.size() ||
      Load<std::uint32_t>(bytes, offset + kCrcOffset) != ChecksumWithFieldsZeroed(bytes, offset)) {
    why = "the program file has been altered or damaged (checksum mismatch)";
    return false;
  }
  return true;
}

bool VerifyRunningProgram(std::string& why) {
  unsigned char marker[16];
  CopyOwnMarker(marker);
  return VerifyFile("/proc/self/exe", marker, why);
}
