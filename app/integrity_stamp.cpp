#include "app/integrity_stamp.h"
#include "platform/system/translate.h"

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

// CRC-32 tables for slicing by 8: table[0] is the usual one (reflected
// polynomial 0xEDB88320); table[k][n] is the CRC of byte n followed by k zero
// bytes, so that eight bytes are folded in with eight look-ups and no
// dependency between them. Four times the speed of a byte at a time: the
// check of a program file of a megabyte at every start.
constexpr std::array<std::array<std::uint32_t, 256>, 8> MakeCrcTables() {
  std::array<std::array<std::uint32_t, 256>, 8> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[0][n] = c;
  }
  for (std::size_t k = 1; k < 8; ++k) {
    for (std::uint32_t n = 0; n < 256; ++n) {
      const std::uint32_t c = table[k - 1][n];
      table[k][n] = table[0][c & 0xFF] ^ (c >> 8);
    }
  }
  return table;
}
constexpr auto kCrcTables = MakeCrcTables();

// After 16 marker bytes and 4 of format, the checksum lies at 20 and the length at 24 of the
// record's 32 bytes.
constexpr std::size_t kCrcOffset = offsetof(IntegrityStamp, crc);
constexpr std::size_t kLengthOffset = offsetof(IntegrityStamp, length);

// The program file is read once, in pieces of this size, so that checking a
// program of several megabytes costs its start-up no more memory than one
// piece.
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

// What one pass over the program file finds.
struct Scan {
  std::uint64_t offset = 0;  // of the one record
  std::uint64_t size = 0;    // the file's length
  std::uint32_t crc = 0;     // of the file with the record's checksum and length zeroed
  std::uint32_t storedCrc = 0;
  std::uint64_t storedLength = 0;
};

// Finds the record and sums the file in the same pass: a marker is seen
// whole before the record's checksum and length fields (which follow its 16
// bytes after the format) reach the sum, so the first marker's fields are
// zeroed as they pass and their stored values kept. A second marker, or none
// with a whole record behind it, fails the check anyway. False with why.
bool ScanFile(const OpenFile& file, const unsigned char marker[16], Scan& scan, std::string& why) {
  constexpr std::size_t kCarry = 15;  // a marker may begin in one piece and end in the next
  std::vector<unsigned char> window;
  std::vector<std::uint64_t> starts;
  unsigned char fields[sizeof(IntegrityStamp) - kCrcOffset] = {};
  const unsigned char zeros[sizeof fields] = {};
  std::uint32_t crc = 0;
  const bool read = file.ForEachPiece(
      [&](std::uint64_t at, const unsigned char* bytes, std::size_t n) {
        const std::uint64_t base = at - window.size();
        window.insert(window.end(), bytes, bytes + n);
        for (std::size_t i = 0; i + 16 <= window.size(); ++i) {
          if (window[i] == marker[0] && std::memcmp(&window[i], marker, 16) == 0) starts.push_back(base + i);
        }
        const std::size_t keep = window.size() < kCarry ? window.size() : kCarry;
        window.erase(window.begin(), window.end() - static_cast<std::ptrdiff_t>(keep));

        const std::uint64_t end = at + n;
        const std::uint64_t zeroFrom = starts.empty() ? end : starts.front() + kCrcOffset;
        const std::uint64_t zeroTo = zeroFrom + sizeof fields;
        if (end <= zeroFrom || at >= zeroTo) {
          crc = Crc32(crc, bytes, n);
          return;
        }
        const std::uint64_t from = at > zeroFrom ? at : zeroFrom;
        const std::uint64_t to = end < zeroTo ? end : zeroTo;
        std::memcpy(fields + (from - zeroFrom), bytes + (from - at), static_cast<std::size_t>(to - from));
        crc = Crc32(crc, bytes, static_cast<std::size_t>(from - at));
        crc = Crc32(crc, zeros, static_cast<std::size_t>(to - from));
        crc = Crc32(crc, bytes + (to - at), static_cast<std::size_t>(end - to));
      },
      scan.size, why);
  if (!read) return false;
  std::size_t found = 0;
  for (std::uint64_t start : starts) {
    if (start + sizeof(IntegrityStamp) > scan.size) continue;  // no whole record there
    if (found++ == 0) scan.offset = start;
  }
  if (found != 1) {
    why = found == 0 ? win::Tr("no integrity stamp in the program file")
                     : win::Tr("the integrity marker occurs more than once in the program file");
    return false;
  }
  // A whole record is the first marker found: its fields are the ones zeroed.
  scan.crc = crc;
  std::memcpy(&scan.storedCrc, fields, sizeof scan.storedCrc);
  std::memcpy(&scan.storedLength, fields + (kLengthOffset - kCrcOffset), sizeof scan.storedLength);
  return true;
}

}  // namespace

void CopyOwnMarker(unsigned char marker[16]) {
  // Copied byte by byte because the record is volatile, which memcpy does not accept as a source.
  for (int i = 0; i < 16; ++i) marker[i] = gOwnStamp.marker[i];
}

std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
  const auto& t = kCrcTables;
  crc = ~crc;
  for (; size >= 8; size -= 8, p += 8) {
    // The first four bytes meet the CRC (little-endian order, as the
    // reflected CRC consumes them), the next four are folded in as they are.
    const std::uint32_t low = crc ^ (std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 |
                                     std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24);
    crc = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^ t[4][low >> 24] ^
          t[3][p[4]] ^ t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
  }
  for (; size > 0; --size, ++p) crc = t[0][(crc ^ *p) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

bool StampFile(const std::string& path, const unsigned char marker[16], std::string& why) {
  Scan scan;
  {
    const OpenFile file(path, O_RDONLY);
    if (!file.Ok(why) || !ScanFile(file, marker, scan, why)) return false;
  }
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) {
    why = "cannot open " + path + " for writing: " + std::strerror(errno);
    return false;
  }
  bool ok = ::pwrite(fd, &scan.crc, sizeof scan.crc, static_cast<off_t>(scan.offset + kCrcOffset)) ==
                sizeof scan.crc &&
            ::pwrite(fd, &scan.size, sizeof scan.size, static_cast<off_t>(scan.offset + kLengthOffset)) ==
                sizeof scan.size;
  if (!ok) why = "cannot write the stamp into " + path + ": " + std::strerror(errno);
  if (::close(fd) != 0 && ok) {
    why = "cannot write the stamp into " + path + ": " + std::strerror(errno);
    ok = false;
  }
  return ok;
}

bool VerifyFile(const std::string& path, const unsigned char marker[16], std::string& why) {
  const OpenFile file(path, O_RDONLY);
  Scan scan;
  if (!file.Ok(why) || !ScanFile(file, marker, scan, why)) return false;
  if (scan.storedLength == 0) {
    why = win::Tr("the program file carries no integrity stamp");
    return false;
  }
  if (scan.storedLength != scan.size || scan.storedCrc != scan.crc) {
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
