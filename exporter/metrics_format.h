// The Prometheus text format (version 0.0.4) of one scrape. Names follow
// node_exporter's hwmon collector where they mean the same: the unit in the
// name, the sensor in a label, a reading that is not a number left out.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "exporter/target_reading.h"

namespace exporter {

// The Content-Type of FormatMetrics' text.
inline constexpr const char kMetricsContentType[] = "text/plain; version=0.0.4; charset=utf-8";

// Every family with its HELP and TYPE lines, the samples of all targets in
// the order given: quentor_up, quentor_running, quentor_warning,
// quentor_temp_celsius{sensor}, quentor_fan_rpm{fan}, quentor_in_volts{sensor},
// quentor_info{version,high_monitor}, and the exporter's own
// quentor_exporter_targets and quentor_exporter_scrape_duration_seconds. A
// target that is not up has only its quentor_up sample.
std::string FormatMetrics(const std::vector<TargetReading>& readings, double scrapeSeconds);

// The value of one LMDATA field as the sample's text: the field's text up to
// its zero byte (never past its 8 bytes), blanks around it and a leading + dropped, when it is
// a decimal number ([+-]digits[.digits]); nothing otherwise ("*", empty,
// junk), so that an unmeasured value is absent rather than 0.
std::optional<std::string> NumberText(const char (&field)[LM_FIELD_SIZE]);

// A label value with '\', '"' and newline escaped; bytes that are not
// printable ASCII become '?', so that the text is always valid UTF-8.
std::string LabelValue(std::string_view text);

}  // namespace exporter
