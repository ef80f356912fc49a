/*
 * Turns the text of a history log into samples in time order and keeps count of the lines it
 * cannot use. The file is read whole, split into lines and words, and a line is tried first as a
 * stamped reading, then as one with a stamp or both missing. The words are views into the text,
 * which must outlive the parse; the samples hold values of their own. The counts and the first
 * unused line number then feed the one-line message for the user.
 */
#include "graph/history_log.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>

#include "graph/reading_text.h"
#include "platform/system/regular_file.h"
#include "platform/system/translate.h"

namespace graph {
namespace {

// The ten logged texts, in the history line's order.
constexpr const char* kLoggedSeries[] = {"CPU", "PWR", "SYS", "VID", "VTT",
                                         "3.3V", "+5V", "-5V", "+12V", "-12V"};
constexpr std::size_t kLoggedCount = std::size(kLoggedSeries);

// Runs of blanks and tabs count as one separator, so no word is empty. The views point into the
// caller's text.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

// "dd" of exactly two digits at text[at].
bool TwoDigits(std::string_view text, std::size_t at, int& value) {
  // The length is tested first, so the indexing behind it stays within the text.
  if (at + 2 > text.size() || text[at] < '0' || text[at] > '9' || text[at + 1] < '0' ||
      text[at + 1] > '9') {
    return false;
  }
  value = (text[at] - '0') * 10 + (text[at + 1] - '0');
  return true;
}

// "a?b?c" with the separator sep: three two-digit numbers.
bool Triple(std::string_view word, char sep, int (&out)[3]) {
  // The fixed length of 8 refuses a four-digit year such as "2024/05/31". On false, out may be
  // partly written.
  return word.size() == 8 && word[2] == sep && word[5] == sep && TwoDigits(word, 0, out[0]) &&
         TwoDigits(word, 3, out[1]) && TwoDigits(word, 6, out[2]);
}

// Local time to the epoch. mktime is slow and the log has one line per
// interval, so the start of each hour is converted once (daylight saving
// changes fall on whole hours where it is in use).
class LocalClock {
 public:
  bool ToMs(const int (&date)[3], const int (&clock)[3], TimeMs& out) {
    // Years 70 to 99 are 1970 to 1999, 00 to 69 are 2000 to 2069.
    const int year = date[0] >= 70 ? 1900 + date[0] : 2000 + date[0];
    // Second 60 is let through for a leap second. Negative numbers need no test, as TwoDigits
    // cannot produce them.
    if (date[1] < 1 || date[1] > 12 || date[2] < 1 || date[2] > 31 || clock[0] > 23 ||
        clock[1] > 59 || clock[2] > 60) {
      return false;
    }
    // Packs the hour into one number: 13 h on 31 May 2024 is 2024053113. The largest, in 2069,
    // still fits a 32-bit long.
    const long key = ((static_cast<long>(year) * 100 + date[1]) * 100 + date[2]) * 100 + clock[0];
    auto it = hours_.find(key);
    if (it == hours_.end()) {
      std::tm tm{};
      tm.tm_year = year - 1900;
      tm.tm_mon = date[1] - 1;
      tm.tm_mday = date[2];
      tm.tm_hour = clock[0];
      // Lets mktime decide whether daylight saving applies. An hour that occurs twice in autumn
      // has one key, so both passes get the same moments.
      tm.tm_isdst = -1;
      const std::time_t t = std::mktime(&tm);
      // mktime normalises 31 February into March: such a date is no date.
      if (t == static_cast<std::time_t>(-1) || tm.tm_mday != date[2]) return false;
      // Bounds the memory for odd logs; clearing costs repeated conversions, not results.
      if (hours_.size() > 100000) hours_.clear();
      it = hours_.emplace(key, static_cast<TimeMs>(t) * kSecondMs).first;
    }
    out = it->second + (clock[1] * 60 + clock[2]) * kSecondMs;
    return true;
  }

 private:
  std::map<long, TimeMs> hours_;
};

// The ten values after the stamps; false when one is no number.
bool ReadValues(const std::vector<std::string_view>& words, std::size_t first, Sample& sample) {
  // An exact count keeps the stamped and unstamped forms apart: 12 words with two stamps, 11 with
  // one, 10 with none. A failure further down may leave sample partly filled, so callers use it
  // only on true.
  if (words.size() != first + kLoggedCount) return false;
  for (std::size_t i = 0; i < kLoggedCount; ++i) {
    const std::string_view w = words[first + i];
    if (w == "*") continue;  // a field the monitor could not place
    const std::optional<float> v = ReadNumber(w);
    if (!v) return false;
    // Placed by name, so the log's order need not be that of the series; the fans keep their
    // initial state.
    sample.values[SeriesIndex(kLoggedSeries[i])] = *v;
  }
  return true;
}

}  // namespace

// A line that is not blank ends in exactly one of three ways: as a sample, as unstamped or as
// unreadable.
LogContents ParseHistoryLog(std::string_view text) {
  LogContents log;
  LocalClock clock;
  // Counts blank lines too, unlike log.lines, so that it matches the line number an editor shows.
  long number = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    ++number;
    // Words does not split at a carriage return, so the last value of a line would carry it and be
    // no number.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::vector<std::string_view> words = Words(line);
    if (words.empty()) continue;
    ++log.lines;
    int date[3];
    int hms[3];
    Sample sample;
    TimeMs when = 0;
    if (words.size() >= 2 && Triple(words[0], '/', date) && Triple(words[1], ':', hms)) {
      // With both stamps present but a bad date or value, the line skips the unstamped forms and
      // counts as unreadable.
      if (clock.ToMs(date, hms, when) && ReadValues(words, 2, sample)) {
        sample.time = when;
        log.samples.push_back(sample);
        continue;
      }
    } else if (ReadValues(words, 0, sample) ||
               ((Triple(words[0], '/', date) || Triple(words[0], ':', hms)) &&
                ReadValues(words, 1, sample))) {
      ++log.unstamped;  // LogDateTime 0, 1 or 2: readings without a moment
      if (log.firstUnused == 0) log.firstUnused = number;
      continue;
    }
    ++log.unreadable;
    if (log.firstUnused == 0) log.firstUnused = number;
  }
  // The search below needs time order, which the file may lack after a clock was set back; equal
  // times keep their order in the file.
  std::stable_sort(log.samples.begin(), log.samples.end(),
                   [](const Sample& a, const Sample& b) { return a.time < b.time; });
  if (!log.samples.empty()) {
    // Counted back from the last reading, not from the present, so an old log still yields its
    // readings. One exactly at the limit is kept.
    const TimeMs from = log.samples.back().time - kKeptMs;
    const auto first = std::lower_bound(log.samples.begin(), log.samples.end(), from,
                                        [](const Sample& s, TimeMs t) { return s.time < t; });
    log.samples.erase(log.samples.begin(), first);
  }
  return log;
}

LogContents ReadHistoryLog(const std::string& path) {
  win::FileContents file = win::ReadRegularFile(path, kMaxLogBytes);
  if (file.status != win::FileReadStatus::kOk) {
    LogContents log;
    log.problem = win::DescribeFileStatus(file);
    return log;
  }
  return ParseHistoryLog(file.text);
}

// The cases go from the gravest to the mildest. With no samples, 40 unstamped and 2 unreadable
// lines, the second applies and names 42; an empty file gives no message.
std::string DescribeLog(const std::string& path, const LogContents& log) {
  if (!log.problem.empty()) {
    return win::Format(win::Tr("quengraph: %s: cannot be read (%s); no past readings"), path.c_str(),
                       log.problem.c_str());
  }
  if (log.samples.empty() && log.unstamped > 0) {
    return win::Format(win::Tr("quengraph: %s: the lines have no date and time stamps (LogDateTime=3 "
                               "writes them); lines not plotted: %ld"),
                       path.c_str(), log.unstamped + log.unreadable);
  }
  if (log.unstamped + log.unreadable > 0) {
    return win::Format(win::Tr("quengraph: %s: %ld of %ld lines could not be read (the first is line "
                               "%ld); the other lines are plotted"),
                       path.c_str(), log.unstamped + log.unreadable, log.lines, log.firstUnused);
  }
  return {};
}

}  // namespace graph
