/*
 * Keeps the parsed targets of one file in memory and rereads the file only when it may have
 * changed. Current compares a fresh stat with the stamp of the last read; Racy forces a reread
 * while that stamp is too young to rely on. Text that did change goes through ParseTargetList, and
 * failures empty the list.
 */
#include "exporter/targets_file.h"

#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "exporter/target_list.h"
#include "platform/system/translate.h"

namespace exporter {

namespace {

// A targets file is a short list; anything longer is not one.
constexpr std::size_t kMaxFileBytes = 4 * 1024 * 1024;
constexpr long long kRacyNs = 2000000000LL;

long long Nanoseconds(const timespec& t) { return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec; }

}  // namespace

TargetsFile::TargetsFile(std::string path, Report report, Look look)
    : path_(std::move(path)), report_(std::move(report)), look_(std::move(look)) {
  if (!look_) look_ = [](const char* p, struct stat* st) { return ::stat(p, st); };
}

TargetsFile::Stamp TargetsFile::Examine() const {
  struct stat st {};
  Stamp s;
  if (look_(path_.c_str(), &st) != 0) {
    s.error = errno;
    return s;
  }
  s.regular = S_ISREG(st.st_mode);
  s.device = st.st_dev;
  s.inode = st.st_ino;
  s.size = st.st_size;
  s.modified = Nanoseconds(st.st_mtim);
  s.changed = Nanoseconds(st.st_ctim);
  return s;
}

// File times come from a coarse clock (a scheduler tick), so a file written
// twice within one tick can keep its size and times; while the file's last
// change is this recent, its text is compared as well.
bool TargetsFile::Racy() const {
  // With a last change at 10.0 s, a read at 11.5 s is racy (12.0 > 11.5) and the next call reads
  // again; a read at 12.0 s settles it.
  return std::max(stamp_.modified, stamp_.changed) + kRacyNs > readAtNs_;
}

// The reference is to the member itself, so a later call can change what it shows.
const std::vector<std::string>& TargetsFile::Current() {
  const Stamp now = Examine();
  if (read_ && now == stamp_ && !Racy()) return targets_;
  // Must be worked out before stamp_ is overwritten, as it describes the previous read.
  const bool wasReadable = read_ && stamp_.error == 0 && stamp_.regular;
  read_ = true;
  stamp_ = now;
  timespec clock{};
  ::clock_gettime(CLOCK_REALTIME, &clock);
  // Taken before the text is read, so a write during the read leaves a differing stamp or a racy
  // one.
  readAtNs_ = Nanoseconds(clock);
  const auto unreadable = [this](const std::string& why) -> const std::vector<std::string>& {
    report_(win::Format(win::Tr("targets file %s: %s; no targets from it until it can be read"), path_.c_str(),
                        why.c_str()));
    // The stamp stays: a failed stat has zero times, which are not racy, so the same error is not
    // reported on every call.
    targets_.clear();
    content_.clear();
    return targets_;
  };
  if (now.error != 0) return unreadable(std::strerror(now.error));
  if (!now.regular) return unreadable(win::Tr("not a regular file"));
  std::ifstream in(path_, std::ios::binary);
  if (!in) return unreadable(std::strerror(errno != 0 ? errno : EACCES));
  std::string content;
  char buffer[65536];
  // The last, short block makes read fail, but gcount still holds its bytes: 70000 bytes arrive as
  // 65536 and 4464.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    content.append(buffer, static_cast<std::size_t>(in.gcount()));
    if (content.size() > kMaxFileBytes) return unreadable(win::Tr("longer than 4 MiB"));
  }
  // A racy reread that finds the same text stops here, so its rejected lines are not reported
  // again.
  if (wasReadable && content == content_) return targets_;
  TargetListParse parsed = ParseTargetList(content);
  for (const std::string& e : parsed.errors) report_(win::Format(win::Tr("targets file %s: %s (skipped)"), path_.c_str(), e.c_str()));
  targets_ = std::move(parsed.targets);
  content_ = std::move(content);
  return targets_;
}

}  // namespace exporter
