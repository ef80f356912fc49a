#include "hwmon/wiring_file.h"

#include <cctype>
#include <sstream>

#include "monitor/display_texts.h"
#include "platform/system/number_text.h"
#include "platform/system/regular_file.h"

namespace hwmon {
namespace {

std::string Trim(const std::string& s) { return std::string(win::Trim(s)); }

bool SameText(const std::string& a, const char* b) {
  std::size_t i = 0;
  for (; i < a.size() && b[i] != '\0'; ++i) {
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

// Everything before an unquoted '#'.
std::string StripComment(const std::string& line) {
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    if (line[i] == '#' && !quoted) return line.substr(0, i);
  }
  return line;
}

}  // namespace

bool ParseWiring(const std::string& text, Wiring& wiring, std::string& error) {
  wiring = Wiring{};
  std::istringstream in(text);
  std::string raw;
  std::vector<bool> seen(kDisplayFields.size(), false);
  for (int number = 1; std::getline(in, raw); ++number) {
    const std::string line = Trim(StripComment(raw));
    if (line.empty()) continue;
    auto fail = [&](const std::string& what) {
      error = std::to_string(number) + ": " + what;
      return false;
    };
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) return fail("expected FIELD = CHIP FEATURE, not \"" + line + "\"");
    const std::string key = Trim(line.substr(0, eq));
    const std::string value = Trim(line.substr(eq + 1));
    if (SameText(key, "sensors-conf")) {
      if (value.empty()) return fail("sensors-conf needs a file name");
      wiring.sensorsConf = value;
      continue;
    }
    const int field = FieldIndex(key);
    if (field < 0) return fail("\"" + key + "\" is not a field (" + FieldList() + ")");
    if (seen[field]) return fail(std::string(kDisplayFields[field].label) + " is wired twice");
    seen[field] = true;

    const std::size_t blank = value.find_first_of(" \t");
    if (blank == std::string::npos) return fail("expected CHIP FEATURE after " + key + " =");
    WiringLine wired;
    wired.field = field;
    wired.line = number;
    wired.chip = value.substr(0, blank);
    std::string feature = Trim(value.substr(blank));
    if (!feature.empty() && feature.front() == '"') {
      if (feature.size() < 2 || feature.back() != '"') return fail("unterminated quoted label");
      feature = feature.substr(1, feature.size() - 2);
    } else if (feature.find_first_of(" \t\"") != std::string::npos) {
      return fail("a feature label with blanks goes in double quotes: " + feature);
    }
    if (feature.empty()) return fail("expected CHIP FEATURE after " + key + " =");
    wired.feature = feature;
    wiring.fields.push_back(wired);
  }
  return true;
}

bool LoadWiringFile(const std::string& path, Wiring& wiring, std::string& error) {
  // A folder would read as an empty wiring, a FIFO would wait for a writer.
  const win::FileContents file = win::ReadRegularFile(path);
  if (file.status != win::FileReadStatus::kOk) {
    error = path + ": cannot read the wiring file";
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
