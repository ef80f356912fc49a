/*
 * Reads IPv4 addresses and address lists from text, and matches addresses against the result. A
 * list becomes network and mask pairs in host order, plus a flag for "*", so a match is one AND
 * and one comparison per block. One bad entry discards the whole list.
 */
#include "net/address_list.h"

#include "platform/system/number_text.h"
#include "platform/system/translate.h"

namespace {

bool IsSeparator(char c) { return c == ',' || c == ' ' || c == '\t'; }

}  // namespace

std::optional<std::uint32_t> ParseIpv4(std::string_view text) {
  std::uint32_t address = 0;
  for (int part = 0; part < 4; ++part) {
    const std::size_t dot = part < 3 ? text.find('.') : text.size();
    if (dot == std::string_view::npos) return std::nullopt;
    // A leading zero ("010") is refused: inet_aton and many tools read it as
    // octal, so the same text would name another host elsewhere.
    const auto octet = win::ParseDecimalText(text.substr(0, dot), 3, 255);
    if (!octet) return std::nullopt;
    address = (address << 8) | *octet;
    // The last part has no dot after it; dot + 1 would run past the end of the text.
    text.remove_prefix(part < 3 ? dot + 1 : dot);
  }
  return address;
}

AddressList AddressList::Anyone() {
  AddressList list;
  list.anyone_ = true;
  return list;
}

std::optional<AddressList> AddressList::Parse(std::string_view text, std::string& error) {
  AddressList list;
  std::size_t at = 0;
  while (at < text.size()) {
    if (IsSeparator(text[at])) {
      ++at;
      continue;
    }
    std::size_t end = at;
    while (end < text.size() && !IsSeparator(text[end])) ++end;
    const std::string_view entry = text.substr(at, end - at);
    at = end;
    if (entry == "*") {
      // Parsing goes on after "*", so a malformed entry behind it still fails the list.
      list.anyone_ = true;
      continue;
    }
    const std::size_t slash = entry.find('/');
    const auto address = ParseIpv4(entry.substr(0, slash));
    std::optional<unsigned> prefix = 32;
    if (slash != std::string_view::npos) prefix = win::ParseDecimalText(entry.substr(slash + 1), 2, 32);
    if (!address || !prefix) {
      error = win::Format(win::Tr("'%s' is not an IPv4 address, an a.b.c.d/n block or *"), std::string(entry).c_str());
      return std::nullopt;
    }
    // Prefix 0 is a case of its own because shifting a 32-bit value by 32 is undefined. For /24
    // the shift is 8 and the mask 0xFFFFFF00.
    const std::uint32_t mask = *prefix == 0 ? 0u : ~std::uint32_t{0} << (32 - *prefix);
    list.blocks_.push_back(Block{*address & mask, mask});
  }
  return list;
}

bool AddressList::Contains(std::uint32_t address) const {
  if (anyone_) return true;
  for (const Block& b : blocks_) {
    if ((address & b.mask) == b.network) return true;
  }
  return false;
}
