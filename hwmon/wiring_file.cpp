#include "hwmon/wiring_file.h"

#include <cctype>
#include <charconv>
#include <sstream>

#include "monitor/display_texts.h"
#include "platform/system/number_text.h"
#include "platform/system/regular_file.h"
#include "platform/system/translate.h"

namespace hwmon {
namespace {

std::string Trim(const std::string& s) { return std::string(win::Trim(s)); }

bool SameText(const std::string& a, const char* b) {
  std::size_t i = 0;
  for (; i < a.size() && b[i] != '\0'; ++i) {
    // The casts matter: tolower is undefined for negative char values, which bytes above 127 can
    // be.
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return i == a.size() && b[i] == '\0';
}

int FieldIndex(const std::string& name) {
  for (std::size_t i = 0; i < kDisplayFields.size(); ++i) {
    if (SameText(name, kDisplayFields[i].label)) return static_cast<int>(i);
  }
  return -1;
}

std::string FieldList() {
  std::string list;
  for (const DisplayField& f : kDisplayFields) {
    if (!list.empty()) list += ' ';
    list += f.label;
  }
  return list;
}

// Where the comment starts: the first unquoted '#', or npos.
std::size_t CommentStart(const std::string& line) {
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    if (line[i] == '#' && !quoted) return i;
  }
  return std::string::npos;
}

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

}  // namespace

bool ParseWiring(const std::string& text, Wiring& wiring, std::string& error) {
  wiring = Wiring{};
  std::istringstream in(text);
  std::string raw;
  for (int number = 1; std::getline(in, raw); ++number) {
    const std::size_t hash = CommentStart(raw);
    const std::string line = Trim(raw.substr(0, hash));
    const std::string comment = hash == std::string::npos ? "" : Trim(raw.substr(hash + 1));
    if (line.empty()) continue;
    auto fail = [&](const std::string& what) {
      error = std::to_string(number) + ": " + what;
      return false;
    };
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) return fail(win::Format(win::Tr("expected FIELD = CHIP FEATURE, not \"%s\""), line.c_str()));
    const std::string key = Trim(line.substr(0, eq));
    const std::string value = Trim(line.substr(eq + 1));
    if (SameText(key, "sensors-conf")) {
      if (value.empty()) return fail(win::Tr("sensors-conf needs a file name"));
      wiring.sensorsConf = value;
      continue;
    }
    if (SameText(key, "match")) {
      wiring.match = Words(value);
      if (wiring.match.empty()) return fail("match needs at least one chip name");
      continue;
    }
    if (SameText(key, "priority")) {
      int priority = 0;
      const char* end = value.data() + value.size();
      const auto parsed = std::from_chars(value.data(), end, priority);
      if (parsed.ec != std::errc() || parsed.ptr != end) {
        return fail("priority takes a whole number, not \"" + value + "\"");
      }
      wiring.priority = priority;
      continue;
    }
    const int field = FieldIndex(key);
    if (field < 0) return fail(win::Format(win::Tr("\"%s\" is not a field (%s)"), key.c_str(), FieldList().c_str()));

    const std::size_t blank = value.find_first_of(" \t");
    if (blank == std::string::npos) return fail(win::Format(win::Tr("expected CHIP FEATURE after %s ="), key.c_str()));
    WiringLine wired;
    wired.field = field;
    wired.line = number;
    wired.chip = value.substr(0, blank);
    std::string feature = Trim(value.substr(blank));
    if (!feature.empty() && feature.front() == '"') {
      if (feature.size() < 2 || feature.back() != '"') return fail(win::Tr("unterminated quoted label"));
      feature = feature.substr(1, feature.size() - 2);
    } else if (feature.find_first_of(" \t\"") != std::string::npos) {
      return fail(win::Format(win::Tr("a feature label with blanks goes in double quotes: %s"), feature.c_str()));
    }
    if (feature.empty()) return fail(win::Format(win::Tr("expected CHIP FEATURE after %s ="), key.c_str()));
    wired.feature = feature;
    wired.comment = comment;
    wiring.fields.push_back(wired);
  }
  // A family lists candidates; a wiring says where each field is, once.
  if (wiring.match.empty()) {
    std::vector<bool> seen(kDisplayFields.size(), false);
    for (const WiringLine& wired : wiring.fields) {
      if (seen[wired.field]) {
        error = std::to_string(wired.line) + ": " + kDisplayFields[wired.field].label +
                " is wired twice";
        return false;
      }
      seen[wired.field] = true;
    }
  }
  return true;
}

bool LoadWiringFile(const std::string& path, Wiring& wiring, std::string& error) {
  // A folder would read as an empty wiring, a FIFO would wait for a writer.
  const win::FileContents file = win::ReadRegularFile(path);
  if (file.status != win::FileReadStatus::kOk) {
    error = win::Format(win::Tr("%s: cannot read the wiring file"), path.c_str());
    return false;
  }
  if (!ParseWiring(file.text, wiring, error)) {
    error = path + ":" + error;
    return false;
  }
  if (!wiring.sensorsConf.empty() && wiring.sensorsConf.front() != '/') {
    const std::size_t slash = path.rfind('/');
    if (slash != std::string::npos) wiring.sensorsConf = path.substr(0, slash + 1) + wiring.sensorsConf;
  }
  return true;
}

}  // namespace hwmon
