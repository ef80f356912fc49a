// The exporter's targets: monitors named HOST[:PORT] as QUENLINK::Create takes
// them, from the command line and from a targets file (one a line).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace exporter {

// HOST is a host name or dotted-decimal IPv4 address (letters, digits, '.',
// '-', '_'; at most 253 characters); PORT, when given, is 1 to 65535. The
// text is used as the target label, so nothing else is let through.
bool ValidTarget(std::string_view text);

// The result of reading a targets file's text: the valid entries in their
// order (duplicates dropped), and one message per rejected line.
struct TargetListParse {
  std::vector<std::string> targets;
  std::vector<std::string> errors;  // "line N: ..." without a file name
};

// One target a line; surrounding blanks, empty lines and lines whose first
// non-blank character is '#' are ignored.
TargetListParse ParseTargetList(std::string_view content);

// first, then the entries of second that first does not hold, in order.
std::vector<std::string> MergeTargets(const std::vector<std::string>& first,
                                      const std::vector<std::string>& second);

}  // namespace exporter
