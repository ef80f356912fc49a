// The exporter's page at "/": what it is, where the metrics are, the targets.
#pragma once

#include <string>
#include <vector>

namespace exporter {

// A short HTML page; every target text is escaped.
std::string IndexPage(const std::vector<std::string>& targets, unsigned timeoutMs);

}  // namespace exporter
