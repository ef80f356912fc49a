#include "exporter/targets_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "exporter/target_list.h"

namespace exporter {

namespace {

// A targets file is a short list; anything longer is not one.
constexpr std::size_t kMaxFileBytes = 4 * 1024 * 1024;

long long Nanoseconds(const timespec& t) { return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec; }

}  // namespace

TargetsFile::TargetsFile(std::string path, Report report) : path_(std::move(path)), report_(std::move(report)) {}

TargetsFile::Stamp TargetsFile::Look() const {
  struct stat st {};
  Stamp s;
  if (::stat(path_.c_str(), &st) != 0) {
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

const std::vector<std::string>& TargetsFile::Current() {
  const Stamp now = Look();
  if (read_ && now == stamp_) return targets_;
  read_ = true;
  stamp_ = now;
  targets_.clear();
  const auto unreadable = [this](const std::string& why) {
    report_("targets file " + path_ + ": " + why + "; no targets from it until it can be read");
  };
  if (now.error != 0) {
    unreadable(std::strerror(now.error));
    return targets_;
  }
  if (!now.regular) {
    unreadable("not a regular file");
    return targets_;
  }
  std::ifstream in(path_, std::ios::binary);
  if (!in) {
    unreadable(std::strerror(errno != 0 ? errno : EACCES));
    return targets_;
  }
  std::string content;
  content.reserve(static_cast<std::size_t>(now.size > 0 ? now.size : 0));
  char buffer[65536];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    content.append(buffer, static_cast<std::size_t>(in.gcount()));
    if (content.size() > kMaxFileBytes) {
      report_("targets file " + path_ + ": longer than 4 MiB; no targets from it until it is shorter");
      return targets_;
    }
  }
  TargetListParse parsed = ParseTargetList(content);
  for (const std::string& e : parsed.errors) report_("targets file " + path_ + ": " + e + " (skipped)");
  targets_ = std::move(parsed.targets);
  return targets_;
}

}  // namespace exporter
