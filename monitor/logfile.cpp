#include "monitor/logfile.h"

#include <cstring>
#include <new>
#include <string>

#include "platform/system/regular_file.h"

namespace {

// The last two digits; tm_year counts from 1900, so this is the year within
// its century (2000 gives 00). Never more than two characters.
unsigned TwoDigits(int value) { return static_cast<unsigned>(value % 100 + 100) % 100; }

}  // namespace

LOGFILE::LOGFILE()
    : name_(nullptr),
      stream_(nullptr),
      enabled_(1),
      stamp_(0),
      time_(0),
      localTime_{},
      date_{},
      clock_{},
      clockSource_(&std::time) {}

LOGFILE::~LOGFILE() { SetName(); }

int LOGFILE::SetName(const char* name) {
  // The copy is made before the old name goes, so that a caller may pass a
  // text that the old name's buffer holds.
  char* copy = nullptr;
  if (name != nullptr && name[0] != '\0') {
    const std::size_t size = std::strlen(name) + 1;
    copy = new (std::nothrow) char[size];
    if (copy != nullptr) std::memcpy(copy, name, size);
  }
  SetName();
  name_ = copy;
  return copy != nullptr ? 0 : -1;
}

void LOGFILE::SetName() {
  delete[] name_;
  name_ = nullptr;
}

void LOGFILE::Enable() { enabled_ = 1; }
void LOGFILE::Disable() { enabled_ = 0; }
void LOGFILE::SetDateTime(unsigned char stamp) { stamp_ = stamp; }
void LOGFILE::SetClock(Clock clock) { clockSource_ = clock != nullptr ? clock : &std::time; }

void LOGFILE::MakeDateTime() {
  time_ = clockSource_(nullptr);
  if (localtime_r(&time_, &localTime_) == nullptr) localTime_ = std::tm{};
  std::snprintf(date_, sizeof date_, "%02u/%02u/%02u", TwoDigits(localTime_.tm_year),
                TwoDigits(localTime_.tm_mon + 1), TwoDigits(localTime_.tm_mday));
  std::snprintf(clock_, sizeof clock_, "%02u:%02u:%02u", TwoDigits(localTime_.tm_hour),
                TwoDigits(localTime_.tm_min), TwoDigits(localTime_.tm_sec));
}

int LOGFILE::Write(const char* text) {
  if (enabled_ == 0) return 0;
  if (text == nullptr) text = "";
  MakeDateTime();
  std::string line;
  switch (stamp_) {
    case 1:
      line = std::string(date_) + "  ";
      break;
    case 2:
      line = std::string(clock_) + "  ";
      break;
    case 3:
      line = std::string(date_) + " " + clock_ + "  ";
      break;
    default:
      break;
  }
  line += text;
  line += '\n';
  if (name_ != nullptr) {
    // One piece or nothing: after a full disk no half line stays for the
    // next one to be glued to. A character device (/dev/null) is written as
    // a stream would; a FIFO (whose open would wait for a reader for ever), a
    // folder or a socket is refused.
    stream_ = nullptr;
    return win::AppendToFile(name_, line) == win::AppendResult::kOk ? 0 : -1;
  }
  stream_ = stdout;
  // A failure of an earlier write must not be taken for one of this line.
  std::clearerr(stream_);
  const bool ok = std::fwrite(line.data(), 1, line.size(), stream_) == line.size() &&
                  std::fflush(stream_) == 0 && !std::ferror(stream_);
  stream_ = nullptr;
  return ok ? 0 : -1;
}
