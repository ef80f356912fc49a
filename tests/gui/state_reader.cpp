/*
 * Turns a tab-separated state report into records, and parses single field texts into boxes,
 * number lists and plain strings. ReadReport leaves escapes as they are, so a caller runs Unescape
 * on the fields that need it.
 */
#include "tests/gui/state_reader.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace guitest {

std::vector<ReportRecord> ReadReport(const std::string& path) {
  std::ifstream in(path);
  std::vector<ReportRecord> records;
  std::string line;
  while (std::getline(in, line)) {
    std::stringstream split(line);
    ReportRecord r;
    std::getline(split, r.kind, '\t');
    for (std::string f; std::getline(split, f, '\t');) {
      r.fields.push_back(f);
      const auto eq = f.find('=');
      // A field is named only when a nonempty name without space or comma precedes the first '=':
      // "title=a b" is named, "a b=c" stays positional.
      if (eq != std::string::npos && eq > 0 && f.find_first_of(" ,") > eq) r.named[f.substr(0, eq)] = f.substr(eq + 1);
    }
    records.push_back(std::move(r));
  }
  return records;
}

XRect ParseBox(const std::string& text) {
  XRect r;
  // Numbers that do not match keep their 0 from XRect.
  std::sscanf(text.c_str(), "%d,%d,%d,%d", &r.x, &r.y, &r.width, &r.height);
  return r;
}

std::vector<int> ParseNumbers(const std::string& text) {
  std::vector<int> out;
  std::stringstream in(text);
  for (std::string n; std::getline(in, n, ',');) out.push_back(std::stoi(n));
  return out;
}

std::string Unescape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      const char c = text[++i];
      out += c == 'n' ? '\n' : c == 't' ? '\t' : c;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace guitest
