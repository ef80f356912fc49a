// The targets file of quenexporter (--targets FILE), reread when it changes.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace exporter {

class TargetsFile {
 public:
  // Messages (an unreadable file, a rejected line) go to report, each once
  // per change of the file.
  using Report = std::function<void(const std::string&)>;
  TargetsFile(std::string path, Report report);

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
  Stamp Look() const;
  bool Racy() const;

  std::string path_;
  Report report_;
  bool read_ = false;
  Stamp stamp_;
  long long readAtNs_ = 0;  // wall clock of the last read
  std::string content_;      // the text of the last successful read
  std::vector<std::string> targets_;
};

}  // namespace exporter
