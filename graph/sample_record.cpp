/*
 * Stores samples as checksummed text lines in a file that grows by appending and is replaced as a
 * whole when lines must go. Open takes the lock, reads through ReadAll, and either opens the file
 * for appending or has Rewrite replace it first; Append then adds lines and calls Compact when
 * count_ reaches capacity_. Rewrite and Compact both write a ".new" file, flush it, rename it over
 * the record and open fd_ again. Append refuses to work while fd_ is negative, so a successful
 * Open must come first.
 */
#include "graph/sample_record.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "graph/reading_text.h"
#include "platform/system/regular_file.h"
#include "platform/system/translate.h"

namespace graph {
namespace {

// At 10 or more, capacity_ / 10 is at least 1, so the Compact that Append asks for makes room for
// a line.
constexpr std::size_t kMinCapacity = 10;

// The sum is part of the file format: with a different calculation ParseLine would reject the
// lines already on disk.
std::uint32_t Fnv1a(std::string_view text) {
  std::uint32_t h = 2166136261u;
  for (unsigned char c : text) {
    h ^= c;
    h *= 16777619u;
  }
  return h;
}

// A rename is a change to the folder, so the folder needs its own fsync to keep the new name after
// a power loss. "a" gives ".", "/a" gives "/".
bool FlushFolder(const std::string& path) {
  const std::string::size_type slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

// Makes each folder from the top down: "/a/b" gives "/a", then "/a/b". Starting at 1 skips the
// root slash, and EEXIST counts as success.
bool MakeFolders(const std::string& path) {
  for (std::size_t at = 1; at <= path.size(); ++at) {
    if (at == path.size() || path[at] == '/') {
      const std::string part = path.substr(0, at);
      if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
  }
  return true;
}

std::string ErrorText(int error) { return std::strerror(error); }

}  // namespace

// An interval of 2000 ms gives 604800000 / 2000 = 302400 lines. Zero or less is taken as 1 ms,
// which avoids a division by zero, and one day would give 7, raised to 10.
std::size_t RecordCapacity(TimeMs intervalMs) {
  const TimeMs interval = std::max<TimeMs>(intervalMs, 1);
  return std::max<std::size_t>(kMinCapacity, static_cast<std::size_t>(kKeptMs / interval));
}

std::string RecordPathFor(const std::string& host, unsigned short port) {
  std::string base;
  const char* state = std::getenv("XDG_STATE_HOME");
  const char* home = std::getenv("HOME");
  if (state != nullptr && state[0] == '/') {
    base = state;
  } else if (home != nullptr && home[0] == '/') {
    base = std::string(home) + "/.local/state";
  } else {
    return {};
  }
  base += "/quentor";
  if (!MakeFolders(base)) return {};
  // The '_' and the port keep name from being empty even for an empty host, so name[0] below
  // exists. "::1" with port 80 becomes "__1_80".
  std::string name = host + "_" + std::to_string(port);
  for (char& c : name) {
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '.' || c == '-';
    if (!keep) c = '_';
  }
  if (name[0] == '.') name[0] = '_';  // never "..": the name stays inside the folder
  return base + "/quengraph-" + name + ".record";
}

std::string SampleRecord::FormatLine(const Sample& sample) {
  std::string line = std::to_string(sample.time);
  line += ' ';
  line += static_cast<char>('0' + static_cast<int>(sample.state));
  for (std::size_t i = 0; i < kSeriesCount; ++i) {
    line += ' ';
    if (!sample.Has(i)) {
      line += '-';
      continue;
    }
    line += FormatReading(sample.values[i], kSeries[i].decimals);
  }
  char sum[16];
  // Padded to eight digits because ParseLine finds the sum by counting back nine characters from
  // the end. The sum covers everything before its own space.
  std::snprintf(sum, sizeof sum, " %08x", Fnv1a(line));
  return line + sum;
}

bool SampleRecord::ParseLine(std::string_view line, Sample& sample) {
  // The last nine characters are a space and the sum; ten is the least that leaves something for
  // the body.
  if (line.size() < 10 || line[line.size() - 9] != ' ') return false;
  const std::string_view body = line.substr(0, line.size() - 9);
  std::uint32_t sum = 0;
  const std::string_view hex = line.substr(line.size() - 8);
  const auto r = std::from_chars(hex.data(), hex.data() + hex.size(), sum, 16);
  if (r.ec != std::errc() || r.ptr != hex.data() + hex.size() || sum != Fnv1a(body)) return false;
  Sample s;
  std::size_t at = 0;
  int word = 0;
  // With <= a body ending in a space yields one more, empty word, which is then refused; < would
  // let that space pass unnoticed.
  while (at <= body.size()) {
    std::size_t end = body.find(' ', at);
    if (end == std::string_view::npos) end = body.size();
    const std::string_view w = body.substr(at, end - at);
    at = end + 1;
    if (word == 0) {
      const auto t = std::from_chars(w.data(), w.data() + w.size(), s.time);
      if (t.ec != std::errc() || t.ptr != w.data() + w.size()) return false;
    } else if (word == 1) {
      if (w.size() != 1 || w[0] < '0' || w[0] >= '0' + kStateCount) return false;
      s.state = static_cast<SampleState>(w[0] - '0');
    } else if (word - 2 < static_cast<int>(kSeriesCount)) {
      if (w != "-") {
        const std::optional<float> v = ReadNumber(w);
        if (!v) return false;
        s.values[static_cast<std::size_t>(word - 2)] = *v;
      }
    } else {
      return false;
    }
    ++word;
  }
  if (word != 2 + static_cast<int>(kSeriesCount)) return false;
  // Assigned after the last check, so a refused line leaves the caller's sample untouched.
  sample = s;
  return true;
}

SampleRecord::SampleRecord(std::string path, std::size_t capacity, Clock clock)
    : path_(std::move(path)), capacity_(std::max(capacity, kMinCapacity)), clock_(std::move(clock)) {}

SampleRecord::~SampleRecord() {
  if (fd_ >= 0) ::close(fd_);
  if (lockFd_ >= 0) ::close(lockFd_);  // and with it the lock
}

namespace {

// Calls line(text) for every whole line of the open file, read through a
// small buffer (a week of record is 26 MB: never held whole); false on a
// read error. tail: whether the file ends in a piece without its line end.
template <typename Line>
bool EachLine(int fd, bool& tail, Line line) {
  // Rewinds first, so ReadAll can go over the same descriptor twice.
  if (::lseek(fd, 0, SEEK_SET) != 0) return false;
  // Carries the start of a line across reads. If one read ends in "12" and the next begins with
  // "34\n", line gets "1234". The view passed to line is good for that call alone, since buffer
  // and pending are reused.
  std::string pending;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    std::size_t start = 0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
      if (buffer[i] != '\n') continue;
      if (pending.empty()) {
        line(std::string_view(buffer + start, i - start));
      } else {
        pending.append(buffer + start, i - start);
        line(std::string_view(pending));
        pending.clear();
      }
      start = i + 1;
    }
    pending.append(buffer + start, static_cast<std::size_t>(n) - start);
  }
  tail = !pending.empty();
  return true;
}

}  // namespace

// Expects samples to be empty, as the order check compares with its last element. clean turns
// false when something in the file was left out, which tells Open to write the file anew.
bool SampleRecord::ReadAll(std::vector<Sample>& samples, bool& clean, std::string& problem) {
  // Never blocks (a FIFO put in its place) and never follows a link.
  const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  // A missing record is an empty one, not an error; Open creates the file afterwards.
  if (fd < 0 && errno == ENOENT) {
    clean = true;
    return true;
  }
  if (fd < 0) {
    problem = ErrorText(errno);
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    problem = win::Tr("not a regular file");
    ::close(fd);
    return false;
  }
  // One sample per line: counted first, so that the samples get room for
  // all of them at once, not up to twice as much by doubling.
  std::size_t lines = 0;
  bool tail = false;
  bool ok = EachLine(fd, tail, [&](std::string_view) { ++lines; });
  samples.reserve(samples.size() + lines);
  const TimeMs oldest = clock_() - kKeptMs;
  clean = true;
  ok = ok && EachLine(fd, tail, [&](std::string_view text) {
    Sample s;
    if (!ParseLine(text, s)) {
      clean = false;
    } else if (s.time < oldest || (!samples.empty() && s.time < samples.back().time)) {
      clean = false;  // too old, or out of order (a clock set back): not kept
    } else {
      samples.push_back(s);
    }
  });
  ::close(fd);
  if (!ok) {
    problem = ErrorText(errno);
    return false;
  }
  if (tail) clean = false;  // a piece without its line end: dropped
  return true;
}

bool SampleRecord::Read(std::vector<Sample>& samples, std::string& problem) {
  // Neither fd_ nor count_ is set on this path, so reading alone does not make Append usable.
  samples.clear();
  bool clean = true;
  return ReadAll(samples, clean, problem);
}

bool SampleRecord::Open(std::vector<Sample>& samples, std::string& problem) {
  samples.clear();
  // The lock has a file of its own because the record is replaced by rename: a lock on the record
  // would stay with the old file, and a second program could lock the new one.
  lockFd_ = ::open((path_ + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lockFd_ < 0) {
    problem = ErrorText(errno);
    return false;
  }
  if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
    problem = win::Tr("in use by another quengraph");
    ::close(lockFd_);
    lockFd_ = -1;
    return false;
  }
  bool clean = true;
  if (!ReadAll(samples, clean, problem)) {
    ::close(lockFd_);
    lockFd_ = -1;
    return false;
  }
  // A record with dropped lines (torn, too old) or over its bound (a
  // shorter interval before) is written anew at once.
  if (!clean || samples.size() > capacity_) {
    // Keeps the newest: 12000 samples with a capacity of 10000 lose the first 2000.
    const std::size_t keep = std::min(samples.size(), capacity_);
    samples.erase(samples.begin(), samples.end() - static_cast<std::ptrdiff_t>(keep));
    if (!Rewrite(samples, keep)) {
      problem = ErrorText(errno);
      return false;
    }
  } else {
    fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) {
      problem = ErrorText(errno);
      return false;
    }
  }
  count_ = samples.size();
  return true;
}

bool SampleRecord::Rewrite(const std::vector<Sample>& samples, std::size_t keep) {
  std::string text;
  text.reserve(keep * 96);
  // The inner min keeps the subtraction from wrapping below zero when keep exceeds the number of
  // samples.
  for (std::size_t i = samples.size() - std::min(keep, samples.size()); i < samples.size(); ++i) {
    text += FormatLine(samples[i]);
    text += '\n';
  }
  const std::string temp = path_ + ".new";
  const int out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (out < 0) return false;
  // Flushed before the rename, otherwise a crash could leave the record's name on a file whose
  // data never reached the disk.
  const bool written = win::WriteAll(out, text) && ::fsync(out) == 0;
  ::close(out);
  if (!written || ::rename(temp.c_str(), path_.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  FlushFolder(path_);
  // The old descriptor still points to the file that was replaced; lines appended there would be
  // lost.
  if (fd_ >= 0) ::close(fd_);
  fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW);
  count_ = std::min(keep, samples.size());
  return fd_ >= 0;
}

bool SampleRecord::Compact(std::size_t keep) {
  // Streamed through a small buffer: the record holds only lines this
  // object wrote or checked at Open, so they are copied as they are, the
  // oldest (and any older than the age bound) left out.
  const int in = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (in < 0) return false;
  const std::string temp = path_ + ".new";
  const int out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (out < 0) {
    ::close(in);
    return false;
  }
  const TimeMs oldest = clock_() - kKeptMs;
  // The lines to drop by number: 100 lines with keep 90 gives 10. Age can drop more at the front,
  // so kept may end below keep.
  std::size_t skip = count_ > keep ? count_ - keep : 0;
  std::size_t kept = 0;
  bool dropping = true;  // still at the front, where old lines are left out
  std::string pending;
  bool written = true;
  bool tail = false;
  bool ok = EachLine(in, tail, [&](std::string_view line) {
    if (dropping) {
      TimeMs time = 0;
      // Reads just the leading time, stopping at the space after it; the rest of the line is not
      // parsed again.
      std::from_chars(line.data(), line.data() + line.size(), time);
      if (skip > 0 || time < oldest) {
        if (skip > 0) --skip;
        return;
      }
      // From the first line that stays, the later ones are copied without looking at their time.
      dropping = false;
    }
    pending.append(line);
    pending += '\n';
    ++kept;
    if (pending.size() >= (std::size_t{1} << 16)) {
      // Once a write has failed, written stays false and later blocks are not written, so the copy
      // is discarded below instead of replacing the record.
      written = written && win::WriteAll(out, pending);
      pending.clear();
    }
  });
  ok = ok && written;
  ::close(in);
  ok = ok && win::WriteAll(out, pending) && ::fsync(out) == 0;
  ::close(out);
  if (!ok || ::rename(temp.c_str(), path_.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  FlushFolder(path_);
  ::close(fd_);
  fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW);
  count_ = kept;
  return fd_ >= 0;
}

bool SampleRecord::Append(const Sample& sample) {
  if (fd_ < 0) return false;
  if (count_ >= capacity_ && !Compact(capacity_ - capacity_ / 10)) return false;
  const std::string line = FormatLine(sample) + "\n";
  struct stat before {};
  // The size before the write is where the new line begins, and so where a partly written one is
  // cut off.
  if (::fstat(fd_, &before) != 0) return false;
  const ssize_t n = ::write(fd_, line.data(), line.size());
  if (n != static_cast<ssize_t>(line.size())) {
    if (n > 0 && ::ftruncate(fd_, before.st_size) != 0) return false;
    return false;
  }
  ++count_;
  return true;
}

}  // namespace graph
