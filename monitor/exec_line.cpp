/*
 * A single pass collects each word in a buffer, which a separator or the end of the line moves to
 * the result. Quoted and bare stretches feed the same buffer, so a"b c"d gives the one word ab cd.
 * The first broken rule ends the pass with a translated reason in error, which a successful split
 * leaves untouched.
 */
#include "monitor/exec_line.h"

#include <cstdio>

#include "platform/system/translate.h"

namespace {

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '\n'; }

bool IsReserved(char c) {
  for (const char r : std::string_view("\"'\\><~|&;$*?#()`")) {
    if (c == r) return true;
  }
  return IsSeparator(c);
}

}  // namespace

std::optional<std::vector<std::string>> SplitExecLine(std::string_view line, std::string& error) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (IsSeparator(c)) {
      if (inWord) words.push_back(std::move(word));
      // A moved-from string has unspecified content, so this is what makes the next word start
      // empty.
      word.clear();
      inWord = false;
      continue;
    }
    // Set before the quote is examined, so that "" still yields an empty argument.
    inWord = true;
    if (c == '"') {
      for (++i;; ++i) {
        if (i == line.size()) {
          error = win::Tr("a double quote is not closed");
          return std::nullopt;
        }
        if (line[i] == '"') break;
        if (line[i] == '\\') {
          const char next = i + 1 < line.size() ? line[i + 1] : '\0';
          if (next != '"' && next != '`' && next != '$' && next != '\\') {
            error = win::Tr("inside double quotes a backslash may only escape \", `, $ and \\");
            return std::nullopt;
          }
          // Steps onto the escaped character, so an escaped quote is appended and does not end the
          // quoted part.
          ++i;
        }
        word += line[i];
      }
      continue;
    }
    if (c == '%') {
      if (i + 1 < line.size() && line[i + 1] == '%') {
        word += '%';
        ++i;
        continue;
      }
      error = win::Tr("a launcher's field code (a percent sign and a letter) has nothing to stand for here; write two percent signs for one");
      return std::nullopt;
    }
    if (IsReserved(c)) {
      char text[160];
      std::snprintf(text, sizeof text, win::Tr("the character %c must be inside double quotes"), c);
      error = text;
      return std::nullopt;
    }
    word += c;
  }
  if (inWord) words.push_back(std::move(word));
  if (words.empty()) {
    error = win::Tr("no program is named");
    return std::nullopt;
  }
  return words;
}
