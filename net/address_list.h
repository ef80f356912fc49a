// AddressList: the sources that a NetworkAllow or NetworkControl value lets
// in, as the monitor's server matches them against the sender of a datagram.
//
// The text is a list of entries separated by commas and/or blanks:
//   *            anyone
//   a.b.c.d      one IPv4 address (four decimal numbers 0 to 255)
//   a.b.c.d/n    a CIDR block, n from 0 to 32; host bits below the prefix
//                are ignored (192.168.1.7/24 is 192.168.1.0/24)
// An empty text lets nobody in. Names are not resolved: a list that needed a
// resolver at start-up would open or close with the state of the DNS.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class AddressList {
 public:
  // Anyone: the list "*".
  static AddressList Anyone();
  // The list of text, or nullopt with a one-line reason in error (the
  // offending entry quoted) when an entry is neither of the forms above.
  static std::optional<AddressList> Parse(std::string_view text, std::string& error);

  // address: IPv4 in host byte order.
  bool Contains(std::uint32_t address) const;
  bool IsAnyone() const { return anyone_; }

 private:
  struct Block {
    std::uint32_t network;  // host order, host bits cleared
    std::uint32_t mask;
  };
  bool anyone_ = false;
  std::vector<Block> blocks_;
};

// A dotted quad of four decimal numbers 0 to 255 (no other form: no octal,
// no hex, no shortened "127.1", no leading zero), in host byte order.
std::optional<std::uint32_t> ParseIpv4(std::string_view text);

