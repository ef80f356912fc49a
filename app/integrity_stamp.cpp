#include "app/integrity_stamp.h"
#include "platform/system/translate.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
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

// The program file is read in pieces of this size, twice (find the record,
// then sum), so that checking a program of several megabytes costs its
// start-up no more memory than one piece.
constexpr std::size_t kPiece = 1 << 16;

class OpenFile {
 public:
  OpenFile(const std::string& path, int flags) : path_(path), fd_(::open(path.c_str(), flags | O_CLOEXEC)) {}
  ~OpenFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

  bool Ok(std::string& why, const char* what = "") const {
    if (fd_ >= 0) return true;
    why = win::Format(win::Tr("cannot open %s%s: %s"), path_.c_str(), what, std::strerror(errno));
    return false;
  }
  int Fd() const { return fd_; }

  // Calls piece(offset, bytes, count) for the whole file in order; the file's
  // length in size. False, with why, on a read error.
  template <typename Piece>
  bool ForEachPiece(Piece piece, std::uint64_t& size, std::string& why) const {
    std::vector<unsigned char> buffer(kPiece);
    size = 0;
    for (;;) {
      const ssize_t n = ::pread(fd_, buffer.data(), buffer.size(), static_cast<off_t>(size));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        why = win::Format(win::Tr("cannot read %s: %s"), path_.c_str(), std::strerror(errno));
        return false;
      }
      if (n == 0) return true;
      piece(size, buffer.data(), static_cast<std::size_t>(n));
      size += static_cast<std::uint64_t>(n);
    }
  }

 private:
  std::string path_;
  int fd_;
};

// The offset of the one record in the file, and the file's length; false
// with why.
bool FindRecord(const OpenFile& file, const unsigned char marker[16], std::uint64_t& offset,
                std::uint64_t& size, std::string& why) {
  constexpr std::size_t kCarry = 15;  // a marker may begin in one piece and end in the next
  std::vector<unsigned char> window;
  std::vector<std::uint64_t> starts;
  const bool read = file.ForEachPiece(
      [&](std::uint64_t at, const unsigned char* bytes, std::size_t n) {
        const std::uint64_t base = at - window.size();
        window.insert(window.end(), bytes, bytes + n);
        for (std::size_t i = 0; i + 16 <= window.size(); ++i) {
          if (window[i] == marker[0] && std::memcmp(&window[i], marker, 16) == 0) starts.push_back(base + i);
        }
        const std::size_t keep = window.size() < kCarry ? window.size() : kCarry;
        window.erase(window.begin(), window.end() - static_cast<std::ptrdiff_t>(keep));
      },
      size, why);
  if (!read) return false;
  std::size_t found = 0;
  for (std::uint64_t start : starts) {
    if (start + sizeof(IntegrityStamp) > size) continue;  // no whole record there
    if (found++ == 0) offset = start;
  }
  if (found == 1) return true;
  why = found == 0 ? win::Tr("no integrity stamp in the program file")
                   : win::Tr("the integrity marker occurs more than once in the program file");
  return false;
}

// The checksum of the file with the checksum and length fields zeroed;
// nothing, with why, on a read error.
std::optional<std::uint32_t> ChecksumWithFieldsZeroed(const OpenFile& file, std::uint64_t offset,
                                                      std::string& why) {
  const std::uint64_t zeroFrom = offset + kCrcOffset;
  const std::uint64_t zeroTo = offset + sizeof(IntegrityStamp);
  const unsigned char zeros[sizeof(IntegrityStamp)] = {};
  std::uint32_t crc = 0;
  std::uint64_t size = 0;
  const bool read = file.ForEachPiece(
      [&](std::uint64_t at, const unsigned char* bytes, std::size_t n) {
        const std::uint64_t end = at + n;
        if (end <= zeroFrom || at >= zeroTo) {
          crc = Crc32(crc, bytes, n);
          return;
        }
        const std::uint64_t from = at > zeroFrom ? at : zeroFrom;
        const std::uint64_t to = end < zeroTo ? end : zeroTo;
        crc = Crc32(crc, bytes, static_cast<std::size_t>(from - at));
        crc = Crc32(crc, zeros, static_cast<std::size_t>(to - from));
        crc = Crc32(crc, bytes + (to - at), static_cast<std::size_t>(end - to));
      },
      size, why);
  if (!read) return std::nullopt;
  return crc;
}

template <typename T>
bool Load(const OpenFile& file, std::uint64_t at, T& value) {
  return ::pread(file.Fd(), &value, sizeof value, static_cast<off_t>(at)) == static_cast<ssize_t>(sizeof value);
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
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
  std::optional<std::uint32_t> crc;
  {
    const OpenFile file(path, O_RDONLY);
    if (!file.Ok(why) || !FindRecord(file, marker, offset, length, why)) return false;
    crc = ChecksumWithFieldsZeroed(file, offset, why);
    if (!crc) return false;
  }
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) {
    why = "cannot open " + path + " for writing: " + std::strerror(errno);
    return false;
  }
  bool ok = ::pwrite(fd, &*crc, sizeof *crc, static_cast<off_t>(offset + kCrcOffset)) == sizeof *crc &&
            ::pwrite(fd, &length, sizeof length, static_cast<off_t>(offset + kLengthOffset)) == sizeof length;
  if (!ok) why = "cannot write the stamp into " + path + ": " + std::strerror(errno);
  if (::close(fd) != 0 && ok) {
    why = "cannot write the stamp into " + path + ": " + std::strerror(errno);
    ok = false;
  }
  return ok;
}

bool VerifyFile(const std::string& path, const unsigned char marker[16], std::string& why) {
  const OpenFile file(path, O_RDONLY);
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  if (!file.Ok(why) || !FindRecord(file, marker, offset, size, why)) return false;
  std::uint64_t length = 0;
  std::uint32_t stored = 0;
  if (!Load(file, offset + kLengthOffset, length) || !Load(file, offset + kCrcOffset, stored)) {
    why = win::Format(win::Tr("cannot read %s: %s"), path.c_str(), std::strerror(errno));
    return false;
  }
  if (length == 0) {
    why = win::Tr("the program file carries no integrity stamp");
    return false;
  }
  const std::optional<std::uint32_t> crc = ChecksumWithFieldsZeroed(file, offset, why);
  if (!crc) return false;
  if (length != size || stored != *crc) {
    why = win::Tr("the program file has been altered or damaged (checksum mismatch)");
    return false;
  }
  return true;
}

bool VerifyRunningProgram(std::string& why) {
  unsigned char marker[16];
  CopyOwnMarker(marker);
  return VerifyFile("/proc/self/exe", marker, why);
}
