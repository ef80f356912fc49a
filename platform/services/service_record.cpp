#include "platform/services/service_record.h"

#include <cstdint>

#include "platform/services/service_manager.h"
#include "platform/system/number_text.h"

namespace win {

namespace {

constexpr std::size_t kMaxNameLength = 256;
constexpr std::size_t kMaxDisplayNameChars = 256;
constexpr std::size_t kMaxImagePathBytes = 1024;

// Counts the code points of well-formed UTF-8 without control characters
// (C0, DEL, C1); nullopt for anything else (overlong forms and surrogates too).
std::optional<std::size_t> CountPrintableUtf8(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++count) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    std::uint32_t cp = 0;
    if (lead < 0x80) {
      length = 1;
      cp = lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      cp = lead & 0x07;
    } else {
      // Stray trail bytes, 0xC0, 0xC1 and leads above 0xF4 end here. As 0xC0 and 0xC1 could only
      // begin overlong two-byte forms, the overlong test below needs just lengths 3 and 4.
      return std::nullopt;
    }
    // Must precede the trail loop, which would otherwise read past the view when the last sequence
    // is cut short.
    if (text.size() - i < length) return std::nullopt;
    for (std::size_t k = 1; k < length; ++k) {
      const auto trail = static_cast<unsigned char>(text[i + k]);
      if ((trail & 0xC0) != 0x80) return std::nullopt;
      cp = (cp << 6) | (trail & 0x3F);
    }
    // For example, E0 80 AF decodes to 0x2F, which is below 0x800 and so is refused.
    const bool overlong = (length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000);
    const bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
    const bool control = cp < 0x20 || (cp >= 0x7F && cp < 0xA0);
    if (overlong || surrogate || cp > 0x10FFFF || control) return std::nullopt;
    i += length;
  }
  return count;
}

std::optional<DWORD> ParseNumber(std::string_view text) {
  const auto value = ParseDecimal(text, static_cast<DWORD>(-1));
  if (!value) return std::nullopt;
  return static_cast<DWORD>(*value);
}

}  // namespace

bool IsValidServiceName(std::string_view name) {
  if (name.empty() || name.size() > kMaxNameLength) return false;
  if (name.front() == '.' || name.front() == ' ') return false;
  for (const char c : name) {
    // Bytes from 0x80 up fail whether char is signed (negative, so below 0x20) or unsigned (above
    // 0x7E).
    if (c < 0x20 || c > 0x7E || c == '/' || c == '\\') return false;
  }
  return true;
}

std::string ServiceKey(std::string_view name) {
  std::string key(name);
  for (char& c : key) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return key;
}

bool IsValidDisplayName(std::string_view text) {
  const auto chars = CountPrintableUtf8(text);
  // The limit counts code points, not bytes: 256 two-byte characters take 512 bytes and pass.
  return chars && *chars >= 1 && *chars <= kMaxDisplayNameChars;
}

bool IsValidImagePath(std::string_view text) {
  return !text.empty() && text.size() <= kMaxImagePathBytes && CountPrintableUtf8(text);
}

bool IsValidServiceRecord(const ServiceRecord& r) {
  const bool driver = r.type == SERVICE_KERNEL_DRIVER || r.type == SERVICE_FILE_SYSTEM_DRIVER;
  return IsValidServiceName(r.name) && IsValidDisplayName(r.displayName) &&
         IsValidImagePath(r.imagePath) && driver && r.start <= SERVICE_DISABLED &&
         r.errorControl <= SERVICE_ERROR_CRITICAL;
}

std::string FormatServiceRecord(const ServiceRecord& r) {
  // Values are written without escaping. This works because the validators refuse control
  // characters, so no valid value can hold a '\n' that would start a new line.
  return "Name=" + r.name + "\nDisplayName=" + r.displayName + "\nType=" + std::to_string(r.type) +
         "\nStart=" + std::to_string(r.start) + "\nErrorControl=" +
         std::to_string(r.errorControl) + "\nImagePath=" + r.imagePath + "\n";
}

std::optional<ServiceRecord> ParseServiceRecord(std::string_view text) {
  ServiceRecord record;
  unsigned seen = 0;  // one bit per attribute
  while (!text.empty()) {
    const std::size_t eol = text.find('\n');
    if (eol == std::string_view::npos) return std::nullopt;  // cut off mid-line
    const std::string_view line = text.substr(0, eol);
    text.remove_prefix(eol + 1);
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    const std::string_view key = line.substr(0, eq);
    // Only the first '=' separates, so a value may itself contain '='.
    const std::string_view value = line.substr(eq + 1);

    unsigned bit = 0;
    std::optional<DWORD> number;
    if (key == "Name") {
      bit = 1;
      record.name = value;
    } else if (key == "DisplayName") {
      bit = 2;
      record.displayName = value;
    } else if (key == "ImagePath") {
      bit = 4;
      record.imagePath = value;
    } else if (key == "Type" || key == "Start" || key == "ErrorControl") {
      bit = key == "Type" ? 8 : key == "Start" ? 16 : 32;
      number = ParseNumber(value);
      if (!number) return std::nullopt;
      (key == "Type" ? record.type : key == "Start" ? record.start : record.errorControl) = *number;
    } else if (!CountPrintableUtf8(line)) {
      return std::nullopt;
    }
    // An unknown key leaves bit at 0 and may therefore repeat; a second Start finds 16 already set
    // and is refused.
    if (seen & bit) return std::nullopt;
    seen |= bit;
  }
  // 63 is 1+2+4+8+16+32, all six attributes. Empty text skips the loop and fails here with seen at
  // 0.
  if (seen != 63 || !IsValidServiceRecord(record)) return std::nullopt;
  return record;
}

}  // namespace win
