// XPM 3 decoding for the icon pictures: "W H NCOLOURS CPP", one line per
// colour ("<chars> c <colour>" with "#RGB", "#RRGGBB", "#RRRRGGGGBBBB" or
// "None"), then H rows of W * CPP characters. Anything else is malformed.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>

#include "platform/window/resources.h"

namespace win {

namespace {

constexpr int kMaxSide = 1024;
constexpr int kMaxColours = 4096;

bool ParseHexColour(const std::string& text, std::uint32_t& argb) {
  if (text.size() < 2 || text[0] != '#') return false;
  std::string hex = text.substr(1);
  if (hex.size() != 3 && hex.size() != 6 && hex.size() != 12) return false;
  for (char c : hex)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  size_t per = hex.size() / 3;
  std::uint32_t rgb = 0;
  for (size_t i = 0; i < 3; ++i) {
    unsigned long v = std::strtoul(hex.substr(i * per, per).c_str(), nullptr, 16);
    // Keep the top eight bits of each component, whatever its width.
    if (per == 1) v *= 17;
    if (per == 4) v >>= 8;
    rgb = (rgb << 8) | static_cast<std::uint32_t>(v & 0xFF);
  }
  argb = 0xFF000000u | rgb;
  return true;
}

// The value of the "c" (colour display) key of a colour line after its chars.
bool ParseColourLine(const char* rest, std::uint32_t& argb) {
  std::istringstream in(rest);
  std::string key, value;
  while (in >> key) {
    if (!(in >> value)) return false;
    if (key != "c") continue;
    if (value == "None" || value == "none") {
      argb = 0;
      return true;
    }
    return ParseHexColour(value, argb);
  }
  return false;
}

}  // namespace

bool DecodeXpm(const IconPicture& picture, Icon& out) {
  if (!picture.xpm || picture.lines < 1 || !picture.xpm[0]) return false;
  int w = 0, h = 0, colours = 0, cpp = 0;
  {
    std::istringstream header(picture.xpm[0]);
    if (!(header >> w >> h >> colours >> cpp)) return false;
  }
  if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide || colours <= 0 ||
      colours > kMaxColours || cpp <= 0 || cpp > 4) {
    return false;
  }
  if (picture.lines < 1 + colours + h) return false;

  std::map<std::string, std::uint32_t> palette;
  for (int i = 0; i < colours; ++i) {
    const char* line = picture.xpm[1 + i];
    if (!line || std::strlen(line) < static_cast<size_t>(cpp)) return false;
    std::uint32_t argb = 0;
    if (!ParseColourLine(line + cpp, argb)) return false;
    if (!palette.emplace(std::string(line, static_cast<size_t>(cpp)), argb).second) return false;
  }

  Icon icon;
  icon.width = w;
  icon.height = h;
  icon.argb.reserve(static_cast<size_t>(w) * static_cast<size_t>(h));
  for (int y = 0; y < h; ++y) {
    const char* row = picture.xpm[1 + colours + y];
    if (!row || std::strlen(row) != static_cast<size_t>(w) * static_cast<size_t>(cpp)) return false;
    for (int x = 0; x < w; ++x) {
      auto it = palette.find(std::string(row + x * cpp, static_cast<size_t>(cpp)));
      if (it == palette.end()) return false;
      icon.argb.push_back(it->second);
    }
  }
  icon.resource = out.resource;
  out = std::move(icon);
  return true;
}

}  // namespace win
