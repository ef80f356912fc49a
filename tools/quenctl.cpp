// quenctl: asks a running QUENTOR monitor over UDP, through libquenlink.
//   quenctl [--timeout MS] [--json] HOST[:PORT] test|get|start|stop|low|high
// Exit status: 0 a reply was read, 1 no reply (or the host cannot be
// reached), 2 bad arguments.
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "plugin/quenlink.h"
#include "tools/command_line.h"
#include "tools/quenctl_json.h"
#include "tools/quenctl_records.h"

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
    "  --json         print the reply as one JSON object (readings as numbers, null\n"
    "                 before the first measurement, with running, warning and time)\n"
    "  --help         this text\n"
    "  --version      the program's version\n"
    "\n"
    "Exit status: 0 reply read, 1 no reply, 2 bad arguments.\n";
const cli::Program kProgram{"quenctl", kUsage, kHelp};
static_assert(LM_PORT == 10005 && kDefaultTimeoutMs == 3000, "the help text names the defaults");

// Ids start at 256, above the range of a single byte, so they cannot equal a character used as an
// id. The handler in main compares only with kJson and takes every other id as the timeout.
enum OptionId { kTimeout = 256, kJson };
constexpr cli::Option kOptions[] = {{"timeout", true, kTimeout}, {"json", false, kJson}};

// The port after the last colon, when there is one, must be 1 to 65535.
bool ValidHost(const std::string& host) {
  // The search runs from the right, so the port is what follows the last colon: for "board:10005"
  // colon is 5 and the digits start at index 6. Without a colon, a name that is not empty is
  // enough.
  const std::string::size_type colon = host.rfind(':');
  if (colon == std::string::npos) return !host.empty();
  unsigned long port = 0;
  // colon > 0 refuses ":10005", which has a port but no host, and port > 0 refuses "board:0",
  // which the upper limit of 65535 alone would let through.
  return colon > 0 && cli::ParseUnsigned(host.c_str() + colon + 1, 65535, port) && port > 0;
}

// Each table row holds a pointer to a member array, so d.*f.field is the array itself with its
// size, and FieldText can stop at its end.
void PrintData(const LMDATA& d) {
  for (const ReadingField& f : kReadingFields) {
    const std::string_view text = FieldText(d.*f.field);
    if (text.empty()) {
      std::printf("%-5s -\n", f.name);  // no measurement yet
    } else {
      // The view has no terminating zero when the text fills its field, so the length goes to
      // printf as the precision. printf wants an int there, hence the cast.
      std::printf("%-5s %.*s %s\n", f.name, static_cast<int>(text.size()), text.data(), f.unit);
    }
  }
}

void PrintStatus(const LMSTATUS& s) {
  const std::string_view version = FieldText(s.Version);
  std::printf("%-12s %.*s\n", "Version", static_cast<int>(version.size()), version.data());
  for (const StatusField& f : kStatusFields) {
    // Widened from unsigned char so that it prints as a number.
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
  // Returns an error text, or an empty string when the option was accepted. The captured
  // references make timeout and json hold the result once Parse returns.
  auto handle = [&](int id, const char* value) -> std::string {
    if (id == kJson) {
      // The limit is the largest 32-bit value, so the later cast to unsigned int loses nothing.
      json = true;
    } else if (!cli::ParseUnsigned(value, 0xFFFFFFFFul, timeout)) {
      return std::string("--timeout takes a number of milliseconds, not '") + value + "'";
    }
    return {};
  };
  if (auto status = cli::Parse(argc, argv, kProgram, kOptions, handle, operands)) return *status;
  if (operands.size() != 2) {
    // operands[2] is read only when there are at least three operands: the outer test excludes two
    // and the condition here excludes fewer.
    return cli::BadUsage(kProgram, operands.size() < 2 ? "HOST and a command are needed"
                                                       : "unexpected argument '" + operands[2] + "'");
  }
  const std::string host = operands[0];
  const std::string command = operands[1];
  int code = -1;
  // The index of the matching name becomes the command code that the switch below casts to
  // LmCommand, so names and enumerators must keep the same numbering. Only the table's name is
  // lowered: "get" matches, "GET" on the command line does not.
  for (int c = 0; c < LM_COMMAND_COUNT; ++c) {
    std::string name = LmCommandName(c);
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF.
    for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (name == command) code = c;
  }
  if (code < 0) return cli::BadUsage(kProgram, "unknown command '" + command + "'");
  if (!ValidHost(host)) return cli::BadUsage(kProgram, "bad host '" + host + "'");

  QUENLINK link;
  // Only 1 counts as success. Command and host syntax have been checked by now, so a bad argument
  // ends with status 2 before a link exists.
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
  // Every case leaves its outcome in ok, where 0 means no reply. In a JSON get, && keeps the Test
  // from being sent after a failed Get, and a failed Test fails the whole command, so no object is
  // printed with half of its data.
  switch (static_cast<LmCommand>(code)) {
    case LmCommand::Test: ok = link.Test(status, ms); break;
    // The readings object also says whether the monitor measures and warns:
    // a Test right after the Get (no action) brings the status record.
    case LmCommand::Get: ok = link.Get(data, ms) && (!json || link.Test(status, ms)); break;
    case LmCommand::Start: ok = link.Start(status, ms); break;
    case LmCommand::Stop: ok = link.Stop(status, ms); break;
    case LmCommand::Low: ok = link.Low(status, ms); break;
    case LmCommand::High: ok = link.High(status, ms); break;
  }
  // Taken before Destroy, so closing the link does not delay the reported time.
  const AnswerTime answered = std::chrono::system_clock::now();
  link.Destroy();
  if (!ok) {
    std::fprintf(stderr, "quenctl: no reply from %s within %u ms\n", host.c_str(), ms);
    return 1;
  }
  const bool get = static_cast<LmCommand>(code) == LmCommand::Get;
  if (json) {
    // The temporary string lives until the end of the full expression, so c_str() stays valid
    // throughout the printf call.
    std::printf("%s\n", (get ? ReadingsJson(data, status, answered) : StatusJson(status, answered)).c_str());
  } else if (get) {
    PrintData(data);
  } else {
    PrintStatus(status);
  }
  return 0;
}
