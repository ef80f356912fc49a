// The targets file of quenexporter (--targets FILE), reread when it changes.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>

namespace exporter {

class TargetsFile {
 public:
  // Messages (an unreadable file, a rejected line) go to report, each once
  // per change of the file.
  using Report = std::function<void(const std::string&)>;
  // How the file is looked at: stat(2), or in tests one that plays a file
  // system whose times come from a coarse clock.
  using Look = std::function<int(const char* path, struct stat* st)>;
  TargetsFile(std::string path, Report report, Look look = {});

  // The file's targets, read again when its identity, size or modification
  // or change time differs from the last read, or its text when it changed
  // less than two seconds before that read (checked on every call: a scrape
  // is when the list matters). A file that cannot be read gives no targets
  // until it can.
  const std::vector<std::string>& Current();

  const std::string& Path() const { return path_; }

 private:
  struct Stamp {
    int error = 0;  // errno of a failed stat
    bool regular = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    long long modified = 0;  // ns
    long long changed = 0;   // ns
    bool operator==(const Stamp&) const = default;
  };
  Stamp Examine() const;
  bool Racy() const;

  std::string path_;
  Report report_;
  Look look_;
  bool read_ = false;
  Stamp stamp_;
  long long readAtNs_ = 0;  // wall clock of the last read
  std::string content_;      // the text of the last successful read
  std::vector<std::string> targets_;
};

}  // namespace exporter
