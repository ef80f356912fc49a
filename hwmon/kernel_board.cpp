#include "hwmon/kernel_board.h"

#include <cstdio>
#include <utility>

#include "hwmon/kernel_units.h"
#include "hwmon/report.h"
#include "hwmon/wiring_text.h"
#include "sensors/regs/lm78_regs.h"
#include "sensors/regs/piix4_smbus_regs.h"
#include "platform/system/translate.h"

namespace hwmon {
namespace {

// What each LM78 input is on the status window (IN0..IN6, temperature, fans).
constexpr const char* kLm78Ins[7][2] = {{"in0", "VID"},  {"in1", "VTT"},  {"in2", "3.3V"},
                                        {"in3", "+5V"},  {"in4", "+12V"}, {"in5", "-12V"},
                                        {"in6", "-5V"}};
constexpr const char* kLm78Fans[3][2] = {{"fan1", "Fan1"}, {"fan2", "Fan2"}, {"fan3", "Fan3"}};

// The LM75s that the profile's defaults read: Port0LM75 (CPU) and Port1LM75 (PWR).
struct ExpectedLm75 {
  // The seven-bit address, in the same form as a chip's addr in libsensors.
  std::uint8_t address;
  const char* role;
};
constexpr ExpectedLm75 kExpectedLm75[] = {{0x49, win::TrNoop("LM75 #0, the CPU temperature")},
                                          {0x48, win::TrNoop("LM75 #1, the PWR temperature")}};

// The fan divisor the LM78 uses for fan 3: fixed at 2, not programmable.
constexpr int kFan3Divisor = 2;

// What the kernel's drivers can publish for these chips, in libsensors' units:
// a value outside is no register value, and a failed read. LM78 inputs: 0 to
// 255 steps of 16 mV; its temperature a signed byte of degrees; a fan 1350000
// / (count x divisor) rpm, 0 for count 255 and -1 for count 0; the divisor 1,
// 2, 4 or 8. LM75: a 9-bit register of half degrees.
constexpr ValueRange kLm78InRange{0.0, 4.080};
constexpr ValueRange kLm78TempRange{-128.0, 127.0};
constexpr ValueRange kLm78FanRange{-1.0, 1350000.0};
constexpr ValueRange kLm78DivisorRange{1.0, 8.0, true};
constexpr ValueRange kLm75Range{-128.0, 127.5};

// True for a register in either of the two blocks of kValueCount registers that start at kRegIn0
// and kRegValueWindow.
bool InValueArea(std::uint8_t index) {
  auto within = [index](std::uint8_t first) {
    return index >= first && index < first + lm78::kValueCount;
  };
  return within(lm78::kRegIn0) || within(lm78::kRegValueWindow);
}

}  // namespace

std::vector<const sensors_chip_name*> SmbusLm75s(const SensorsLibrary& library) {
  std::vector<const sensors_chip_name*> chips;
  std::string error;
  library.Match(kLm75Pattern, chips, error);
  std::vector<const sensors_chip_name*> smbus;
  for (const sensors_chip_name* chip : chips) {
    if (chip->bus.type == SENSORS_BUS_TYPE_I2C && chip->addr >= 0 && chip->addr <= 0x7F) {
      smbus.push_back(chip);
    }
  }
  return smbus;
}

bool AtDefaultLm75Address(const sensors_chip_name* chip) {
  for (const ExpectedLm75& expected : kExpectedLm75) {
    if (chip->addr == expected.address) return true;
  }
  return false;
}

KernelBoard::KernelBoard(std::shared_ptr<const SensorsLibrary> library)
    : library_(std::move(library)) {
  // The reset comes first, since both searches then write their chips' settings into the model.
  sim::ResetBoardModel(model_);
  const std::vector<std::string> found = library_->ChipNames();
  FindLm78(found);
  FindLm75s(found);
}

void KernelBoard::FindLm78(const std::vector<std::string>& found) {
  std::vector<const sensors_chip_name*> chips;
  std::string error;
  library_->Match(kLm78Pattern, chips, error);
  if (chips.empty()) {
    Report(win::Format(win::Tr("no chip matches %s (the LM78: VID, VTT, 3.3V, +5V, +12V, -12V, -5V, SYS and "
                               "the fans); %s; those fields show what an absent chip reads"),
                       kLm78Pattern, FoundText(found).c_str()));
    return;
  }
  const sensors_chip_name* chip = chips.front();
  const std::string name = SensorsLibrary::ChipName(chip);
  if (chips.size() > 1) {
    Report(win::Format(win::Tr("%d chips match %s; %s is read"), static_cast<int>(chips.size()), kLm78Pattern,
                       name.c_str()));
  }
  // An LM78 on the ISA bus answers at its address + 5 and + 6; one on i2c
  // is shown at the default index port.
  int port = lm78::kDefaultIndexPort;
  if (chip->bus.type == SENSORS_BUS_TYPE_ISA && chip->addr > 0) port = chip->addr + 5;
  sim::Lm78Reset(model_.lm78, static_cast<std::uint16_t>(port));

  Lm78Inputs inputs;
  std::vector<std::string> missing;
  auto wire = [&](const char* feature, const char* field, const ValueRange& range,
                  std::optional<WiredInput>& slot, std::optional<WiredInput>* divisor) {
    std::optional<ChipInput> input = library_->FindInput(chip, feature);
    if (!input) {
      missing.push_back(std::string(feature) + " (" + field + ")");
      return;
    }
    // Until a first good read the register holds its power-on value, which
    // the cycle shows as no reading (UnmeasuredLm78Values).
    slot.emplace(*library_, chip, input->input, field, range);
    if (divisor == nullptr) return;
    if (const sensors_subfeature* div = library_->FindSubfeature(*input, SENSORS_SUBFEATURE_FAN_DIV)) {
      divisor->emplace(*library_, chip, div, std::string(field) + " divisor", kLm78DivisorRange,
                       win::TrNoop("is taken from the chip's power-on value until it can be read"));
    }
  };
  for (int i = 0; i < 7; ++i) {
    wire(kLm78Ins[i][0], kLm78Ins[i][1], kLm78InRange, inputs.in[i], nullptr);
  }
  wire("temp1", "SYS", kLm78TempRange, inputs.temp, nullptr);
  for (int i = 0; i < 3; ++i) {
    wire(kLm78Fans[i][0], kLm78Fans[i][1], kLm78FanRange, inputs.fan[i],
         i < 2 ? &inputs.fanDiv[i] : nullptr);
  }
  if (!missing.empty()) {
    Report(win::Format(win::Tr("%s has no %s; it has %s; those fields show *"),
                       name.c_str(), JoinText(missing).c_str(), JoinText(library_->InputNames(chip)).c_str()));
  }
  lm78_ = std::move(inputs);
  ReadLm78Divisors();
}

void KernelBoard::FindLm75s(const std::vector<std::string>& found) {
  std::string adapter;
  for (const sensors_chip_name* chip : SmbusLm75s(*library_)) {
    std::optional<ChipInput> input = library_->FindInput(chip, "temp1");
    if (!input) {
      Report(win::Format(win::Tr("%s has no temp1; it has %s"), SensorsLibrary::ChipName(chip).c_str(),
                         JoinText(library_->InputNames(chip)).c_str()));
      continue;
    }
    if (lm75_.size() == static_cast<std::size_t>(sim::kMaxLm75Slaves)) break;
    char field[32];
    std::snprintf(field, sizeof field, win::Tr("the LM75 at 0x%02x"), chip->addr);
    lm75_.push_back(Lm75Input{static_cast<std::uint8_t>(chip->addr),
                              WiredInput(*library_, chip, input->input, field, kLm75Range)});
    if (adapter.empty()) adapter = library_->AdapterName(chip);
  }
  const int base = SmbusBaseFromAdapterName(adapter.c_str(), piix4::kDefaultSmbusBase);
  sim::Piix4Reset(model_.smbus, static_cast<std::uint16_t>(base), 0);
  for (std::size_t i = 0; i < lm75_.size(); ++i) {
    sim::Lm75Reset(model_.lm75[i], lm75_[i].address);
    model_.lm75[i].present = 1;
  }
  for (const ExpectedLm75& expected : kExpectedLm75) {
    bool have = false;
    for (const Lm75Input& lm75 : lm75_) have = have || lm75.address == expected.address;
    if (have) continue;
    char pattern[32];
    std::snprintf(pattern, sizeof pattern, "lm75-*-%02x", expected.address);
    Report(win::Format(win::Tr("no chip matches %s (%s at SMBus address 0x%s); %s"), pattern,
                       win::Tr(expected.role), pattern + 7, FoundText(found).c_str()));
  }
}

// The divisor the chip counts fan pulses with: the register field as the
// last access to 0x47 read it from the kernel (it changes only when someone
// writes fanN_div), fixed 2 for fan 3.
int KernelBoard::FanDivisor(int fan) const {
  // fan counts from 0, so 2 is fan 3.
  if (fan == 2) return kFan3Divisor;
  const int shift = fan == 0 ? lm78::kFan1DivisorShift : lm78::kFan2DivisorShift;
  // Shifting and masking isolate this fan's field, which Lm78Divisor turns into the divisor
  // itself.
  return Lm78Divisor((model_.lm78.regs[lm78::kRegFanDivisor] >> shift) & lm78::kDivisorFieldMask);
}

void KernelBoard::ReadLm78Values() {
  if (!lm78_) return;
  std::uint8_t* regs = model_.lm78.regs;
  auto read = [this, regs](std::optional<WiredInput>& input, std::uint8_t reg, auto toRegister) {
    if (!input) return;
    if (std::optional<double> v = input->Read()) {
      regs[reg] = toRegister(*v);
      lm78Unmeasured_ &= static_cast<std::uint16_t>(~(1u << (reg - lm78::kRegIn0)));
    }
  };
  for (int i = 0; i < 7; ++i) {
    read(lm78_->in[i], static_cast<std::uint8_t>(lm78::kRegIn0 + i), Lm78InRegister);
  }
  read(lm78_->temp, lm78::kRegTemp, Lm78TempRegister);
  for (int i = 0; i < 3; ++i) {
    read(lm78_->fan[i], static_cast<std::uint8_t>(lm78::kRegFan1 + i),
         [this, i](double rpm) { return Lm78FanCount(rpm, FanDivisor(i)); });
  }
}

void KernelBoard::ReadLm78Divisors() {
  if (!lm78_) return;
  std::uint8_t& reg = model_.lm78.regs[lm78::kRegFanDivisor];
  const int shifts[2] = {lm78::kFan1DivisorShift, lm78::kFan2DivisorShift};
  for (int fan = 0; fan < 2; ++fan) {
    if (!lm78_->fanDiv[fan]) continue;
    std::optional<double> value = lm78_->fanDiv[fan]->Read();
    if (!value) continue;
    const int shift = shifts[fan];
    // Only this fan's field is cleared and refilled; the other fan's field and the remaining bits
    // stay as they were.
    reg = static_cast<std::uint8_t>((reg & ~(lm78::kDivisorFieldMask << shift)) |
                                    (Lm78DivisorField(*value) << shift));
  }
}

void KernelBoard::ReadLm75(std::uint8_t address) {
  for (std::size_t i = 0; i < lm75_.size(); ++i) {
    if (lm75_[i].address != address) continue;
    if (std::optional<double> v = lm75_[i].temp.Read()) {
      model_.lm75[i].temperature = Lm75Register(*v);
      lm75_[i].measured = true;
    }
  }
}

std::uint16_t KernelBoard::UnmeasuredLm78Values() const {
  std::lock_guard<std::mutex> guard(lock_);
  return lm78Unmeasured_;
}

// An address that no lm75 chip has is no slave on the model's bus: the
// driver's transaction fails there as on a board without it.
bool KernelBoard::Lm75Unmeasured(unsigned char address) const {
  std::lock_guard<std::mutex> guard(lock_);
  for (const Lm75Input& lm75 : lm75_) {
    if (lm75.address == address) return !lm75.measured;
  }
  return false;
}

// Never asks the kernel, so repeated reads of a selected register agree until a write refreshes
// it.
unsigned char KernelBoard::ReadByte(unsigned short port) {
  std::lock_guard<std::mutex> guard(lock_);
  return sim::ReadBoardPort(model_, port, stats_);
}

void KernelBoard::WriteByte(unsigned short port, unsigned char value) {
  std::lock_guard<std::mutex> guard(lock_);
  // The kernel is asked just before the write that makes the values visible.
  if (sim::Lm78Decodes(model_.lm78, port)) {
    // Only a write to the index port selects a register; a data write to the LM78 goes straight to
    // the model.
    if (port == model_.lm78.port) {
      const std::uint8_t index = value & lm78::kIndexMask;
      if (InValueArea(index)) ReadLm78Values();
      if (index == lm78::kRegFanDivisor) ReadLm78Divisors();
    }
  } else if (sim::Piix4Decodes(model_.smbus, port) &&
             port - model_.smbus.base == piix4::kHostControl &&
             (value & piix4::kControlStart) != 0) {
    // The SMBus address register holds the chip's address shifted left, with the direction in the
    // lowest bit: 0x93 is a read from 0x49. Control writes without the start bit do not get here.
    ReadLm75(static_cast<std::uint8_t>(model_.smbus.address >> 1));
  }
  // Comes last because the simulated transfer takes the temperature from the model, which must be
  // fresh by then.
  sim::WriteBoardPort(model_, port, value, stats_);
}

}  // namespace hwmon
