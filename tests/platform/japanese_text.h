// Whether a UTF-8 text holds a Japanese character: kana, CJK ideographs and
// punctuation, or a full-width or half-width form (U+3000 to U+30FF,
// U+3400 to U+9FFF, U+FF00 to U+FFEF). Symbols that Latin fonts carry too,
// such as the degree sign U+2103, do not count.
#pragma once

#include <cstdint>
#include <string>

namespace testing_support {

// The first Japanese character of text, as UTF-8, or "" when there is none.
inline std::string FirstJapanese(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    std::size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
    if (i + n > text.size()) n = 1;
    std::uint32_t cp = n == 1 ? b : b & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    if ((cp >= 0x3000 && cp <= 0x30FF) || (cp >= 0x3400 && cp <= 0x9FFF) || (cp >= 0xFF00 && cp <= 0xFFEF)) {
      return text.substr(i, n);
    }
    i += n;
  }
  return {};
}

inline bool HasJapanese(const std::string& text) { return !FirstJapanese(text).empty(); }

}  // namespace testing_support
