// History log: one line per measurement appended to a text file (or to
// standard output when no name is set), optionally stamped with the date and
// the time of writing. The file is opened and closed for every line, so a log
// deleted or moved while the monitor runs is created again at the next line.
//
// Result codes: 0 success, -1 failure. Used on the status window's thread only.
#pragma once

#include <cstdio>
#include <ctime>

#define QUENTOR_EXPORT __attribute__((visibility("default")))

class QUENTOR_EXPORT LOGFILE {
 public:
  // Source of the calendar time of each line; std::time unless a test sets one.
  using Clock = std::time_t (*)(std::time_t*);

  LOGFILE();   // no name, no stream, enabled, stamp 0
  ~LOGFILE();  // frees the name

  // Each object owns its own copy of the name; it cannot be copied.
  LOGFILE(const LOGFILE&) = delete;
  LOGFILE& operator=(const LOGFILE&) = delete;

  // Frees the old name and keeps a copy of name: 0. An empty (or null) name,
  // or no memory for the copy: -1, and the object has no name.
  int SetName(const char* name);
  // Frees the name; lines go to standard output afterwards.
  void SetName();
  void Enable();
  void Disable();
  // 1 date, 2 time, 3 date and time, any other value no stamp.
  void SetDateTime(unsigned char stamp);

  // Appends "<stamp>  <text>\n" (see SetDateTime): "yy/mm/dd", "hh:mm:ss" or
  // "yy/mm/dd hh:mm:ss" of the local time, two blanks, the text. Disabled: 0
  // and nothing is touched. -1 when the file cannot be opened or is not a
  // regular file (a FIFO, a device, a folder: refused without waiting), and
  // also when writing the line or closing the file fails (full disk, I/O
  // error) or the write to standard output fails. A line is written to the
  // file whole or not at all: a write that fails part-way is cut off again.
  int Write(const char* text);

  // For tests: the clock that stamps the lines.
  void SetClock(Clock clock);

 private:
  void MakeDateTime();

  char* name_;
  std::FILE* stream_;
  unsigned char enabled_;
  unsigned char stamp_;
  std::time_t time_;
  std::tm localTime_;
  char date_[9];
  char clock_[9];
  Clock clockSource_;
};
