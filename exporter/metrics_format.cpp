/*
 * Turns one round of readings into a single text, appended family by family: Family writes the
 * HELP and TYPE lines and the samples of all targets follow at once, because the format wants a
 * family's lines together. Readings walks a table of Field entries over each target that is up,
 * and NumberText decides whether a field's text becomes a sample. Target names and the version
 * text pass through LabelValue before they are quoted. Nothing is kept between calls.
 */
#include "exporter/metrics_format.h"

#include <cstdio>

#include "tools/quenctl_records.h"

namespace exporter {

namespace {

struct Field {
  // A pointer to a member array, so one table can serve every reading: it says which LMDATA field
  // to take, not from which object. Only members of exactly LM_FIELD_SIZE chars fit.
  char (LMDATA::*field)[LM_FIELD_SIZE];
  const char* label;
};

// The monitor's three temperatures, seven voltages (the LM78's labels as the
// status window shows them) and three fans.
constexpr Field kTemperatures[] = {{&LMDATA::CPU, "CPU"}, {&LMDATA::PWR, "PWR"}, {&LMDATA::SYS, "SYS"}};
constexpr Field kVoltages[] = {{&LMDATA::VID, "VID"},   {&LMDATA::VTT, "VTT"},   {&LMDATA::P33V, "3.3V"},
                               {&LMDATA::P5V, "+5V"},   {&LMDATA::M5V, "-5V"},   {&LMDATA::P12V, "+12V"},
                               {&LMDATA::M12V, "-12V"}};
constexpr Field kFans[] = {{&LMDATA::Fan1, "1"}, {&LMDATA::Fan2, "2"}, {&LMDATA::Fan3, "3"}};

void Family(std::string& out, const char* name, const char* type, const char* help) {
  out += "# HELP ";
  out += name;
  out += ' ';
  out += help;
  out += "\n# TYPE ";
  out += name;
  out += ' ';
  out += type;
  out += '\n';
}

// name{target="...",extra} value
void Sample(std::string& out, const char* name, const TargetReading& r, const std::string& extra,
            const std::string& value) {
  out += name;
  out += "{target=\"";
  out += LabelValue(r.target);
  out += '"';
  out += extra;
  out += "} ";
  out += value;
  out += '\n';
}

void Readings(std::string& out, const std::vector<TargetReading>& readings, const char* name,
              const char* labelName, const Field* begin, const Field* end) {
  for (const TargetReading& r : readings) {
    if (!r.up) continue;
    for (const Field* f = begin; f != end; ++f) {
      // The arrow binds tighter than the member-pointer operator, so this reads
      // r.data.*(f->field).
      const std::optional<std::string> value = NumberText(r.data.*f->field);
      // The extra text brings its own leading comma because Sample has already written the target
      // label, giving for example {target="h",sensor="CPU"}.
      if (value) Sample(out, name, r, std::string(",") + labelName + "=\"" + f->label + "\"", *value);
    }
  }
}

std::string Flag(unsigned char value) { return value != 0 ? "1" : "0"; }

}  // namespace

std::optional<std::string> NumberText(const char (&field)[LM_FIELD_SIZE]) {
  std::string_view text = FieldText(field);
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  // Moves the shared index i past a run of digits and returns how many there were, so a result of
  // 0 means that a required digit is missing. For " +45.5 " the trimmed text is "+45.5": the sign,
  // two digits, the point and one digit bring i to 5, the full length, and "45.5" is returned.
  const auto digits = [&] {
    const std::size_t from = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i - from;
  };
  if (digits() == 0) return std::nullopt;
  // The comma expression steps over the point before counting, so "12." is refused here, while
  // ".5" has already failed the check above.
  if (i < text.size() && text[i] == '.' && (++i, digits() == 0)) return std::nullopt;
  // Anything left over, such as the C of "45C", refuses the whole field instead of giving a
  // cut-off number.
  if (i != text.size()) return std::nullopt;
  if (text.front() == '+') text.remove_prefix(1);
  return std::string(text);
}

std::string LabelValue(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '\\' || c == '"') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else {
      // Works on bytes, not characters: a two-byte UTF-8 letter becomes two question marks, and a
      // tab becomes one.
      out += u >= 0x20 && u < 0x7f ? c : '?';
    }
  }
  return out;
}

std::string FormatMetrics(const std::vector<TargetReading>& readings, double scrapeSeconds) {
  std::string out;
  // Only a size estimate to save reallocations; a longer text still grows as needed.
  out.reserve(256 + readings.size() * 1100);

  Family(out, "quentor_up", "gauge", "1 when the monitor answered Test and Get within the time-out, else 0.");
  for (const TargetReading& r : readings) Sample(out, "quentor_up", r, "", r.up ? "1" : "0");

  Family(out, "quentor_running", "gauge", "1 while the monitor measures, 0 while measurement is paused.");
  for (const TargetReading& r : readings) {
    // A target that did not answer may still hold the zeros TargetReading starts with, which Flag
    // would report as a paused monitor.
    if (r.up) Sample(out, "quentor_running", r, "", Flag(r.status.Running));
  }
  Family(out, "quentor_warning", "gauge", "1 while the monitor's last check found a warning condition.");
  for (const TargetReading& r : readings) {
    if (r.up) Sample(out, "quentor_warning", r, "", Flag(r.status.Warning));
  }

  Family(out, "quentor_temp_celsius", "gauge", "Temperature reading (CPU, PWR, SYS).");
  Readings(out, readings, "quentor_temp_celsius", "sensor", std::begin(kTemperatures), std::end(kTemperatures));
  Family(out, "quentor_fan_rpm", "gauge", "Fan speed reading.");
  Readings(out, readings, "quentor_fan_rpm", "fan", std::begin(kFans), std::end(kFans));
  Family(out, "quentor_in_volts", "gauge", "Voltage reading.");
  Readings(out, readings, "quentor_in_volts", "sensor", std::begin(kVoltages), std::end(kVoltages));

  Family(out, "quentor_info", "gauge", "The monitor's version and HighMonitor setting; always 1.");
  for (const TargetReading& r : readings) {
    if (!r.up) continue;
    Sample(out, "quentor_info", r,
           ",version=\"" + LabelValue(FieldText(r.status.Version)) + "\",high_monitor=\"" +
               Flag(r.status.HighMonitor) + "\"",
           "1");
  }

  Family(out, "quentor_exporter_targets", "gauge", "Number of monitors asked in this scrape.");
  out += "quentor_exporter_targets " + std::to_string(readings.size()) + "\n";
  Family(out, "quentor_exporter_scrape_duration_seconds", "gauge", "Time taken to ask every monitor.");
  char seconds[32];
  // A negative or NaN duration fails the comparison and is written as 0.000000; snprintf keeps the
  // text within the buffer.
  std::snprintf(seconds, sizeof seconds, "%.6f", scrapeSeconds >= 0 ? scrapeSeconds : 0.0);
  out += "quentor_exporter_scrape_duration_seconds ";
  out += seconds;
  out += '\n';
  return out;
}

}  // namespace exporter
