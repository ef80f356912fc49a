/*
 * Turns text settings into fields of a board model and back. Each table entry pairs a key name
 * with a setter that checks its text and a getter that formats the field; SetKey and List walk the
 * same tables, so a new entry can be set and listed at once. LoadScenario and ApplyAssignment only
 * split their text and pass the pieces to ApplySetting, which picks the table by section. LM75
 * sections go through SlaveFor first, which finds the slave or adds it. Failures travel up as
 * text, and LoadScenario puts the file and line in front.
 */
#include "sim/scenario.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "platform/system/number_text.h"
#include "platform/system/regular_file.h"
#include "sensors/regs/lm75_regs.h"
#include "sensors/regs/lm78_regs.h"
#include "sensors/regs/piix4_smbus_regs.h"
#include "platform/system/translate.h"

namespace sim {
namespace {

constexpr double kNewSlaveCelsius = 25.0;
constexpr std::uint32_t kMaxDelayMs = 60000;

std::string Upper(std::string_view text) {
  std::string out(text);
  // toupper is undefined for negative values, which a plain char above 0x7F can be, hence the cast
  // to unsigned char.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

using win::Trim;

// Leaves out untouched on failure. The callers pass an uninitialised number, so they must test the
// result before using it.
bool ParseNumber(std::string_view text, unsigned long max, unsigned long& out) {
  const auto value = win::ParseNumber(Trim(text), max);
  if (value) out = *value;
  return value.has_value();
}

// Width 0 means no padding: Hex(0x295) gives "0x295", while Hex(5, 2) gives "0x05".
std::string Hex(unsigned v, int width = 0) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%0*X", width, v);
  return buf;
}

std::string Celsius(double c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%.1f", c);
  return buf;
}

// One key: how it is set from text and shown as text.
template <typename Target>
struct Key {
  const char* name;
  // A setter that returns false gives a reason and leaves the target as it was. Both members are
  // plain function pointers, so the lambdas in the tables cannot capture anything.
  bool (*set)(Target&, std::string_view, std::string&);
  std::string (*get)(const Target&);
};

bool Byte(std::string_view v, std::uint8_t& out, std::string& error) {
  unsigned long n;
  if (!ParseNumber(v, 0xFF, n)) {
    error = win::Tr("a byte (0 to 255 or 0x00 to 0xFF) is expected");
    return false;
  }
  // The limit was already given to ParseNumber, so the cast cannot drop bits.
  out = static_cast<std::uint8_t>(n);
  return true;
}

bool Flag(std::string_view v, std::uint8_t& out, std::string& error) {
  unsigned long n;
  if (!ParseNumber(v, 1, n)) {
    error = win::Tr("0 or 1 is expected");
    return false;
  }
  out = static_cast<std::uint8_t>(n);
  return true;
}

// The caller chooses last so that the ports above the base still fit below 0x10000. For the LM78
// that is 0xFFFE, which puts the data port at 0xFFFF.
bool Port(std::string_view v, unsigned long last, std::uint16_t& out, std::string& error) {
  unsigned long n;
  if (!ParseNumber(v, last, n)) {
    error = win::Format(win::Tr("an I/O port from 0 to %s is expected"), Hex(static_cast<unsigned>(last)).c_str());
    return false;
  }
  out = static_cast<std::uint16_t>(n);
  return true;
}

// REG is pasted into both lambdas, since they cannot capture it; it must therefore be a constant.
// Values are shown in decimal even if they were given in hexadecimal.
#define LM78_REG(NAME, REG)                                                                 \
  Key<Lm78Model> {                                                                          \
    NAME, [](Lm78Model& c, std::string_view v, std::string& e) { return Byte(v, c.regs[REG], e); }, \
        [](const Lm78Model& c) { return std::to_string(c.regs[REG]); }                     \
  }

// Names must be upper case, because SetKey compares them with the upper-cased key. The order of
// the entries is the order in which ListSettings shows them.
const Key<Lm78Model> kLm78Keys[] = {
    {"PORT",
     [](Lm78Model& c, std::string_view v, std::string& e) {
       return Port(v, 0xFFFF - lm78::kDataPortOffset, c.port, e);
     },
     [](const Lm78Model& c) { return Hex(c.port); }},
    LM78_REG("IN0", lm78::kRegIn0 + 0),
    LM78_REG("IN1", lm78::kRegIn0 + 1),
    LM78_REG("IN2", lm78::kRegIn0 + 2),
    LM78_REG("IN3", lm78::kRegIn0 + 3),
    LM78_REG("IN4", lm78::kRegIn0 + 4),
    LM78_REG("IN5", lm78::kRegIn0 + 5),
    LM78_REG("IN6", lm78::kRegIn0 + 6),
    LM78_REG("TEMP", lm78::kRegTemp),
    LM78_REG("FAN1", lm78::kRegFan1 + 0),
    LM78_REG("FAN2", lm78::kRegFan1 + 1),
    LM78_REG("FAN3", lm78::kRegFan1 + 2),
    {"FANDIV",
     [](Lm78Model& c, std::string_view v, std::string& e) {
       // Stores the whole byte straight into the register file, VID bits included, without passing
       // through Lm78Write.
       return Byte(v, c.regs[lm78::kRegFanDivisor], e);
     },
     [](const Lm78Model& c) { return Hex(c.regs[lm78::kRegFanDivisor], 2); }},
};
#undef LM78_REG

const Key<Piix4Model> kSmbusKeys[] = {
    {"BASE",
     [](Piix4Model& h, std::string_view v, std::string& e) {
       return Port(v, 0xFFFF - (piix4::kRegisterCount - 1), h.base, e);
     },
     [](const Piix4Model& h) { return Hex(h.base); }},
    {"DELAY_MS",
     [](Piix4Model& h, std::string_view v, std::string& e) {
       unsigned long n;
       if (!ParseNumber(v, kMaxDelayMs, n)) {
         e = win::Format(win::Tr("milliseconds from 0 to %u are expected"), static_cast<unsigned>(kMaxDelayMs));
         return false;
       }
       // Applies from the next start on: a running transaction keeps the due time that Piix4Write
       // computed for it.
       h.delayMs = static_cast<std::uint32_t>(n);
       return true;
     },
     [](const Piix4Model& h) { return std::to_string(h.delayMs); }},
};

const Key<Lm75Model> kLm75Keys[] = {
    {"TEMP",
     [](Lm75Model& s, std::string_view v, std::string& e) {
       std::string text(Trim(v));
       char* end = nullptr;
       double c = text.empty() ? NAN : std::strtod(text.c_str(), &end);
       // The empty test has to come first, since end is still null then. strtod also accepts "inf"
       // and "nan", which isfinite refuses. Doubling finds half steps: 25.5 gives 51 and passes,
       // 25.3 gives 50.6 and is refused.
       if (text.empty() || *end != '\0' || !std::isfinite(c) || c < -128.0 || c > 127.5 ||
           c * 2 != std::floor(c * 2)) {
         e = win::Tr("degrees C from -128.0 to 127.5 in steps of 0.5 are expected");
         return false;
       }
       s.temperature = Lm75RegisterFromCelsius(c);
       return true;
     },
     [](const Lm75Model& s) { return Celsius(Lm75CelsiusFromRegister(s.temperature)); }},
    {"RAW",
     [](Lm75Model& s, std::string_view v, std::string& e) {
       unsigned long n;
       if (!ParseNumber(v, 0xFFFF, n)) {
         e = win::Tr("a 16-bit register value is expected");
         return false;
       }
       // RAW and TEMP are two views of one register, so the later setting wins; 25.0 C is RAW
       // 0x1900. RAW also takes bit patterns that no TEMP value produces.
       s.temperature = static_cast<std::uint16_t>(n);
       return true;
     },
     [](const Lm75Model& s) { return Hex(s.temperature, 4); }},
    {"PRESENT", [](Lm75Model& s, std::string_view v, std::string& e) { return Flag(v, s.present, e); },
     [](const Lm75Model& s) { return std::to_string(s.present); }},
};

// The target is the whole board, because the flag lies directly in BoardModel and not in a chip
// model.
const Key<BoardModel> kDriverKeys[] = {
    {"PRESENT",
     [](BoardModel& b, std::string_view v, std::string& e) { return Flag(v, b.driverPresent, e); },
     [](const BoardModel& b) { return std::to_string(b.driverPresent); }},
};

// Finds the key without regard to case and puts the full setting in front of the setter's reason,
// as in "LM78.IN0=300: a byte (0 to 255 or 0x00 to 0xFF) is expected". A known key appears in the
// table's spelling, an unknown one as it was typed.
template <typename Target, size_t N>
bool SetKey(const Key<Target> (&keys)[N], Target& target, std::string_view section,
            std::string_view key, std::string_view value, std::string& error) {
  const std::string wanted = Upper(Trim(key));
  for (const Key<Target>& k : keys) {
    if (wanted != k.name) continue;
    std::string why;
    if (k.set(target, value, why)) return true;
    error = std::string(section) + "." + k.name + "=" + std::string(Trim(value)) + ": " + why;
    return false;
  }
  error = win::Format(win::Tr("unknown key %s in section %s"), std::string(Trim(key)).c_str(), std::string(section).c_str());
  return false;
}

template <typename Target, size_t N>
void List(const Key<Target> (&keys)[N], const Target& target, const std::string& section,
          std::vector<std::pair<std::string, std::string>>& out) {
  for (const Key<Target>& k : keys) out.emplace_back(section + "." + k.name, k.get(target));
}

// "LM75:0x49" -> 0x49; false for another section.
bool Lm75Section(std::string_view section, unsigned long& address, bool& valid) {
  // The result says whether this is an LM75 section at all, valid whether its address could be
  // read: "LM75:0x80" returns true with valid false. When the result is false, neither output has
  // been written.
  std::string upper = Upper(Trim(section));
  if (upper.rfind("LM75:", 0) != 0) return false;
  valid = ParseNumber(std::string_view(section).substr(section.find(':') + 1), 0x7F, address);
  return true;
}

// Searches all slots for the address before taking a free one. With slot 0 free and 0x49 in slot
// 1, a single pass would put a second 0x49 into slot 0. Null means no match and, when adding, no
// free slot either.
Lm75Model* Slave(BoardModel& model, std::uint8_t address, bool add) {
  for (Lm75Model& s : model.lm75) {
    if (s.present && s.address == address) return &s;
  }
  if (!add) return nullptr;
  for (Lm75Model& s : model.lm75) {
    if (!s.present) {
      Lm75Reset(s, address);
      s.temperature = Lm75RegisterFromCelsius(kNewSlaveCelsius);
      return &s;
    }
  }
  return nullptr;
}

bool SlaveFor(BoardModel& model, std::string_view section, Lm75Model*& slave, std::string& error) {
  unsigned long address = 0;
  bool valid = false;
  // The result is ignored because valid starts as false, so a section of another kind would end in
  // the address error below.
  Lm75Section(section, address, valid);
  if (!valid) {
    error = win::Format(win::Tr("bad slave address in section %s (0x00 to 0x7F expected)"), std::string(section).c_str());
    return false;
  }
  slave = Slave(model, static_cast<std::uint8_t>(address), true);
  if (slave == nullptr) {
    error = win::Format(win::Tr("too many LM75 slaves (at most %d)"), static_cast<int>(kMaxLm75Slaves));
    return false;
  }
  return true;
}

}  // namespace

void ResetBoardModel(BoardModel& model) {
  // Value initialisation zeroes everything, which frees all slave slots and drops any SMBus
  // transaction in progress. The lines after it set what must not be zero.
  model = BoardModel{};
  model.driverPresent = 1;
  Lm78Reset(model.lm78, lm78::kDefaultIndexPort);
  Piix4Reset(model.smbus, piix4::kDefaultSmbusBase, 1);
}

bool ApplySetting(BoardModel& model, std::string_view section, std::string_view key,
                  std::string_view value, std::string& error) {
  const std::string name = Upper(Trim(section));
  if (name == "LM78") return SetKey(kLm78Keys, model.lm78, "LM78", key, value, error);
  if (name == "SMBUS") return SetKey(kSmbusKeys, model.smbus, "SMBUS", key, value, error);
  if (name == "DRIVER") return SetKey(kDriverKeys, model, "DRIVER", key, value, error);
  // The counters are in BoardStats, outside the model, so no table could reach them; they get a
  // message of their own instead of "unknown section".
  if (name == "STATS") {
    error = win::Format(win::Tr("STATS.%s is a counter of the board and cannot be set"), std::string(Trim(key)).c_str());
    return false;
  }
  unsigned long address;
  bool valid;
  // valid is not looked at here: SlaveFor reads the address again and reports a bad one.
  if (!Lm75Section(section, address, valid)) {
    error = win::Format(win::Tr("unknown section %s"), std::string(Trim(section)).c_str());
    return false;
  }
  Lm75Model* slave = nullptr;
  // The slave is looked up anew for each setting. PRESENT=0 for an address without a slave
  // therefore adds one and frees it again, and a TEMP after that adds it once more.
  if (!SlaveFor(model, section, slave, error)) return false;
  // The label is built from the stored address, so errors for "lm75:73" name LM75:0x49.
  const std::string label = "LM75:" + Hex(slave->address, 2);
  return SetKey(kLm75Keys, *slave, label, key, value, error);
}

bool ApplyAssignment(BoardModel& model, std::string_view assignment, std::string& error) {
  const size_t eq = assignment.find('=');
  const std::string_view lhs = assignment.substr(0, eq);
  // Only the part before the first '=' is searched, so the dot of a value does not count:
  // "LM75:0x49.TEMP=25.5" splits into LM75:0x49, TEMP and 25.5. Without '=', lhs is the whole text
  // and the test below refuses it.
  const size_t dot = lhs.rfind('.');
  if (eq == std::string_view::npos || dot == std::string_view::npos || dot == 0) {
    error = win::Format(win::Tr("\"%s\" is not of the form SECTION.KEY=VALUE"), std::string(assignment).c_str());
    return false;
  }
  return ApplySetting(model, lhs.substr(0, dot), lhs.substr(dot + 1), assignment.substr(eq + 1),
                      error);
}

bool LoadScenario(const std::string& path, BoardModel& model, std::string& error) {
  // A folder, a FIFO or a device is refused as a missing file is: never an
  // empty board, and no open that waits for a writer.
  const win::FileContents file = win::ReadRegularFile(path);
  if (file.status != win::FileReadStatus::kOk) {
    error = win::Format(win::Tr("%s: cannot be read (%s)"), path.c_str(), win::DescribeFileStatus(file).c_str());
    return false;
  }
  std::istringstream in(file.text);
  // Reset only once the file has been read, so an unreadable file leaves the model alone. A bad
  // line further on leaves it partly filled, and the caller should not use it after a false
  // result.
  ResetBoardModel(model);
  std::string section;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    std::string_view text = line;
    // The comment is cut before trimming, so "[LM78] ; main" still ends with ']'. Skipped lines
    // are counted too, which keeps the number in messages equal to the line in the file.
    text = text.substr(0, text.find(';'));
    text = Trim(text);
    if (text.empty() || text.front() == '#') continue;
    std::string why;
    if (text.front() == '[') {
      // A lone "[" fails here, so the text below has at least two characters and size() - 2 cannot
      // wrap.
      if (text.back() != ']') {
        why = win::Tr("a section header ends with ]");
      } else {
        section = std::string(Trim(text.substr(1, text.size() - 2)));
        std::string upper = Upper(section);
        unsigned long address;
        bool valid;
        Lm75Model* slave;
        if (Lm75Section(section, address, valid)) {
          SlaveFor(model, section, slave, why);  // the section alone puts a slave there
        } else if (upper != "LM78" && upper != "SMBUS" && upper != "DRIVER") {
          why = win::Format(win::Tr("unknown section %s"), section.c_str());
        }
      }
    } else if (section.empty()) {
      why = win::Tr("a setting before the first section");
    } else if (text.find('=') == std::string_view::npos) {
      why = win::Tr("KEY=VALUE expected");
    } else {
      const size_t eq = text.find('=');
      // The result can be ignored because each failure fills why, which is tested below for all
      // kinds of line. Loading stops at the first bad one.
      ApplySetting(model, section, text.substr(0, eq), text.substr(eq + 1), why);
    }
    if (!why.empty()) {
      error = path + ":" + std::to_string(number) + ": " + why;
      return false;
    }
  }
  return true;
}

std::vector<std::pair<std::string, std::string>> ListSettings(const BoardModel& model) {
  std::vector<std::pair<std::string, std::string>> out;
  List(kLm78Keys, model.lm78, "LM78", out);
  List(kSmbusKeys, model.smbus, "SMBUS", out);
  // Slots fill in the order slaves were added, so pointers are sorted instead, leaving the const
  // model as it is: 0x4A added before 0x49 is still listed after it.
  std::vector<const Lm75Model*> slaves;
  for (const Lm75Model& s : model.lm75) {
    if (s.present) slaves.push_back(&s);
  }
  std::sort(slaves.begin(), slaves.end(),
            [](const Lm75Model* a, const Lm75Model* b) { return a->address < b->address; });
  for (const Lm75Model* s : slaves) List(kLm75Keys, *s, "LM75:" + Hex(s->address, 2), out);
  List(kDriverKeys, model, "DRIVER", out);
  return out;
}

}  // namespace sim
