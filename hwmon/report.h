// The hwmon backend's messages to the user: plain sentences on standard error
// ("quentor: hwmon: ..."), each said once where the text says so. Tests may
// catch them instead.
#pragma once

#include <functional>
#include <string>

namespace hwmon {

using ReportSink = std::function<void(const std::string& sentence)>;

void Report(const std::string& sentence);

// Installs sink (an empty one restores standard error); returns the old one.
ReportSink SetReportSink(ReportSink sink);

}  // namespace hwmon
