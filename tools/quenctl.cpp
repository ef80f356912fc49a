// quenctl: asks a running QUENTOR monitor over UDP, through libquenlink.
//   quenctl [--timeout MS] [--json] HOST[:PORT] test|get|start|stop|low|high
// Exit status: 0 a reply was read, 1 no reply (or the host cannot be
// reached), 2 bad arguments.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "plugin/quenlink.h"
#include "tools/command_line.h"

namespace {

constexpr unsigned int kDefaultTimeoutMs = 3000;

constexpr char kUsage[] =
    "usage: quenctl [--timeout MS] [--json] HOST[:PORT] test|get|start|stop|low|high\n"
    "       quenctl --help | --version\n";
constexpr char kHelp[] =
    "\n"
    "Asks a running QUENTOR monitor over UDP (through libquenlink.so).\n"
    "\n"
    "  HOST           the monitor's host name or IPv4 address; PORT defaults to 10005\n"
    "  --timeout MS   wait at most MS milliseconds for the reply (default 3000, 0: no limit)\n"
    "  --json         print the reply as one JSON object\n"
    "  --help         this text\n"
    "  --version      the program's version\n"
    "\n"
    "Exit status: 0 reply read, 1 no reply, 2 bad arguments.\n";
const cli::Program kProgram{"quenctl", kUsage, kHelp};
static_assert(LM_PORT == 10005 && kDefaultTimeoutMs == 3000, "the help text names the defaults");

enum OptionId { kTimeout = 256, kJson };
constexpr cli::Option kOptions[] = {{"timeout", true, kTimeout}, {"json", false, kJson}};

bool ParseUnsigned(const char* text, unsigned long max, unsigned long& value) {
  if (text == nullptr || *text == '\0') return false;
  value = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return false;
    value = value * 10 + static_cast<unsigned long>(*p - '0');
    if (value > max) return false;
  }
  return true;
}

// The port after the last colon, when there is one, must be 1 to 65535.
bool ValidHost(const std::string& host) {
  const std::string::size_type colon = host.rfind(':');
  if (colon == std::string::npos) return !host.empty();
  unsigned long port = 0;
  return colon > 0 && ParseUnsigned(host.c_str() + colon + 1, 65535, port) && port > 0;
}

// A field's text: up to its first zero byte, never past its 8 bytes.
std::string FieldText(const char* field) {
  std::size_t n = 0;
  while (n < LM_FIELD_SIZE && field[n] != '\0') ++n;
  return std::string(field, n);
}

std::string Json(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7f) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", c);
      out += esc;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

struct DataField {
  const char* label;
  const char* key;
  char (LMDATA::*field)[LM_FIELD_SIZE];
  const char* unit;
};
constexpr DataField kDataFields[] = {
    {"CPU", "CPU", &LMDATA::CPU, "C"},       {"PWR", "PWR", &LMDATA::PWR, "C"},
    {"SYS", "SYS", &LMDATA::SYS, "C"},       {"VID", "VID", &LMDATA::VID, "V"},
    {"VTT", "VTT", &LMDATA::VTT, "V"},       {"3.3V", "P33V", &LMDATA::P33V, "V"},
    {"+5V", "P5V", &LMDATA::P5V, "V"},       {"-5V", "M5V", &LMDATA::M5V, "V"},
    {"+12V", "P12V", &LMDATA::P12V, "V"},    {"-12V", "M12V", &LMDATA::M12V, "V"},
    {"Fan1", "Fan1", &LMDATA::Fan1, "rpm"},  {"Fan2", "Fan2", &LMDATA::Fan2, "rpm"},
    {"Fan3", "Fan3", &LMDATA::Fan3, "rpm"},
};

void PrintData(const LMDATA& d, bool json) {
  if (json) {
    std::string out = "{";
    for (const DataField& f : kDataFields) {
      if (out.size() > 1) out += ",";
      out += Json(f.key) + ":" + Json(FieldText(d.*f.field));
    }
    std::printf("%s}\n", out.c_str());
    return;
  }
  for (const DataField& f : kDataFields) {
    const std::string text = FieldText(d.*f.field);
    if (text.empty()) {
      std::printf("%-5s -\n", f.label);  // no measurement yet
    } else {
      std::printf("%-5s %s %s\n", f.label, text.c_str(), f.unit);
    }
  }
}

struct StatusField {
  const char* name;
  unsigned char LMSTATUS::*field;
};
constexpr StatusField kStatusFields[] = {
    {"Result", &LMSTATUS::Result},         {"Running", &LMSTATUS::Running},
    {"Warning", &LMSTATUS::Warning},       {"TaskBar", &LMSTATUS::TaskBar},
    {"Style", &LMSTATUS::Style},           {"Iconic", &LMSTATUS::Iconic},
    {"TopMost", &LMSTATUS::TopMost},       {"NoSave", &LMSTATUS::NoSave},
    {"WarnDialog", &LMSTATUS::WarnDialog}, {"HighMonitor", &LMSTATUS::HighMonitor},
};

void PrintStatus(const LMSTATUS& s, bool json) {
  std::size_t n = 0;
  while (n < sizeof s.Version && s.Version[n] != '\0') ++n;
  const std::string version(s.Version, n);
  if (json) {
    std::string out = "{\"Version\":" + Json(version);
    for (const StatusField& f : kStatusFields) out += ",\"" + std::string(f.name) + "\":" + std::to_string(s.*f.field);
    std::printf("%s}\n", out.c_str());
    return;
  }
  std::printf("%-12s %s\n", "Version", version.c_str());
  for (const StatusField& f : kStatusFields) {
    const unsigned value = s.*f.field;
    if (f.field == &LMSTATUS::Result) {
      std::printf("%-12s %u%s\n", f.name, value, value == LM_RESULT_OK ? "" : " (failed)");
    } else {
      std::printf("%-12s %u\n", f.name, value);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  unsigned long timeout = kDefaultTimeoutMs;
  bool json = false;
  std::vector<std::string> operands;
  auto handle = [&](int id, const char* value) -> std::string {
    if (id == kJson) {
      json = true;
    } else if (!ParseUnsigned(value, 0xFFFFFFFFul, timeout)) {
      return std::string("--timeout takes a number of milliseconds, not '") + value + "'";
    }
    return {};
  };
  if (auto status = cli::Parse(argc, argv, kProgram, kOptions, handle, operands)) return *status;
  if (operands.size() != 2) {
    return cli::BadUsage(kProgram, operands.size() < 2 ? "HOST and a command are needed"
                                                       : "unexpected argument '" + operands[2] + "'");
  }
  const std::string host = operands[0];
  const std::string command = operands[1];
  int code = -1;
  for (int c = 0; c < LM_COMMAND_COUNT; ++c) {
    std::string name = LmCommandName(c);
    for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (name == command) code = c;
  }
  if (code < 0) return cli::BadUsage(kProgram, "unknown command '" + command + "'");
  if (!ValidHost(host)) return cli::BadUsage(kProgram, "bad host '" + host + "'");

  QUENLINK link;
  if (link.Create(host.c_str()) != 1) {
    link.Destroy();
    std::fprintf(stderr, "quenctl: cannot address %s (unknown host, bad address or no socket library)\n",
                 host.c_str());
    return 1;
  }
  const unsigned int ms = static_cast<unsigned int>(timeout);
  LMDATA data{};
  LMSTATUS status{};
  int ok = 0;
  switch (static_cast<LmCommand>(code)) {
    case LmCommand::Test: ok = link.Test(status, ms); break;
    case LmCommand::Get: ok = link.Get(data, ms); break;
    case LmCommand::Start: ok = link.Start(status, ms); break;
    case LmCommand::Stop: ok = link.Stop(status, ms); break;
    case LmCommand::Low: ok = link.Low(status, ms); break;
    case LmCommand::High: ok = link.High(status, ms); break;
  }
  link.Destroy();
  if (!ok) {
    std::fprintf(stderr, "quenctl: no reply from %s within %u ms\n", host.c_str(), ms);
    return 1;
  }
  if (static_cast<LmCommand>(code) == LmCommand::Get) {
    PrintData(data, json);
  } else {
    PrintStatus(status, json);
  }
  return 0;
}
