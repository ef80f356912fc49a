// quengraph's own record of what it asked one monitor: one line per sample,
// appended as it comes, so that a restart shows the hours before it.
//
//   <ms since the epoch> <state 0-3> <13 values or "-"> <FNV-1a of the rest, 8 hex digits>
//
// Bounded: at most `capacity` lines (7 days at the interval) and nothing
// older than 7 days; when the record is full the oldest tenth is dropped by
// writing the rest to a new file that replaces the old one by rename. Never
// torn: each line is one write to a file opened for appending (a write that
// fails part-way is cut off again), a copy is renamed over the record only
// after it is flushed to disk, and a reader drops a line whose checksum does
// not match (the tail of a write cut short by a crash). So a kill at any
// moment costs at most the sample being written.
//
// One writer per record: the record is locked (flock on "<path>.lock") for
// the object's life; a second program asking the same monitor keeps none.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "graph/sample.h"

namespace graph {

class SampleRecord {
 public:
  using Clock = std::function<TimeMs()>;

  // capacity: the most lines kept (at least 10). clock: now, for the age bound.
  SampleRecord(std::string path, std::size_t capacity, Clock clock);
  ~SampleRecord();
  SampleRecord(const SampleRecord&) = delete;
  SampleRecord& operator=(const SampleRecord&) = delete;

  // Locks and reads the record (creating it when missing) and gives its
  // samples, oldest first. False, with the reason in problem, when it
  // cannot be used (no right, locked by another program); the object then
  // keeps nothing.
  bool Open(std::vector<Sample>& samples, std::string& problem);
  // Reads the record as it is, without the lock and without changing it
  // (for a picture made while another quengraph keeps the record).
  bool Read(std::vector<Sample>& samples, std::string& problem);
  // Appends one sample, dropping the oldest first when the record is full.
  // False when it could not be written (the record is as it was).
  bool Append(const Sample& sample);

  std::size_t Count() const { return count_; }
  std::size_t Capacity() const { return capacity_; }
  const std::string& Path() const { return path_; }

  // The line of a sample without its line end, and a line read back.
  static std::string FormatLine(const Sample& sample);
  static bool ParseLine(std::string_view line, Sample& sample);

 private:
  // Writes the newest `keep` of samples to a new file and renames it over
  // the record (at Open, for a record that needs mending); reopens it for appending.
  bool Rewrite(const std::vector<Sample>& samples, std::size_t keep);
  bool ReadAll(std::vector<Sample>& samples, bool& clean, std::string& problem);
  // Drops the oldest lines of the file until `keep` are left (and every line
  // older than the age bound), through a copy renamed over the record.
  bool Compact(std::size_t keep);

  std::string path_;
  std::size_t capacity_;
  Clock clock_;
  int fd_ = -1;
  int lockFd_ = -1;
  std::size_t count_ = 0;
};

// Capacity of a record for a sampling interval: kKeptMs of samples.
std::size_t RecordCapacity(TimeMs intervalMs);

// $XDG_STATE_HOME/quentor/quengraph-<target>.record (default
// ~/.local/state/quentor/), target as HOST_PORT with any character other
// than letters, digits, '.', '-' replaced by '_'. The folder is created
// (mode 0700) when missing; empty when there is no home to put it in.
std::string RecordPathFor(const std::string& host, unsigned short port);

}  // namespace graph
