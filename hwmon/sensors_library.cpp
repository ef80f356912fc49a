#include "hwmon/sensors_library.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/system/regular_file.h"
#include "platform/system/translate.h"

namespace hwmon {
namespace {

std::atomic<bool> started{false};

// The subfeature that holds the reading of each kind of feature the monitor
// shows.
std::optional<sensors_subfeature_type> InputType(sensors_feature_type type) {
  switch (type) {
    case SENSORS_FEATURE_IN:
      return SENSORS_SUBFEATURE_IN_INPUT;
    case SENSORS_FEATURE_FAN:
      return SENSORS_SUBFEATURE_FAN_INPUT;
    case SENSORS_FEATURE_TEMP:
      return SENSORS_SUBFEATURE_TEMP_INPUT;
    case SENSORS_FEATURE_VID:
      return SENSORS_SUBFEATURE_VID;
    default:
      return std::nullopt;
  }
}

std::string Label(const sensors_chip_name* chip, const sensors_feature* feature) {
  char* label = sensors_get_label(chip, feature);
  if (label == nullptr) return {};
  std::string text(label);
  std::free(label);
  return text;
}

}  // namespace

std::unique_ptr<SensorsLibrary> SensorsLibrary::Start(const SensorsConfig& config,
                                                      std::string& error) {
  if (started.exchange(true)) {
    error = win::Tr("libsensors is already started in this process");
    return nullptr;
  }
  // An empty configuration is a configuration: without one, sensors_init
  // would read the system's sensors.conf and scale the pin values. A file is
  // read as a regular file first (a FIFO would wait for a writer for ever).
  std::string text = "\n";
  if (config.kind == SensorsConfig::kFile) {
    const win::FileContents file = win::ReadRegularFile(config.path);
    if (file.status != win::FileReadStatus::kOk) {
      error = win::Format(win::Tr("cannot read the sensors configuration %s: %s"), config.path.c_str(),
                          win::DescribeFileStatus(file).c_str());
      started = false;
      return nullptr;
    }
    if (!file.text.empty()) text = file.text;
  }
  FILE* input = nullptr;
  if (config.kind != SensorsConfig::kSystem) {
    input = fmemopen(text.data(), text.size(), "r");
    if (input == nullptr) {
      error = win::Format(win::Tr("cannot set up the sensors configuration: %s"), std::strerror(errno));
      started = false;
      return nullptr;
    }
  }
  const int result = sensors_init(input);
  if (input != nullptr) std::fclose(input);
  if (result != 0) {
    error = config.kind == SensorsConfig::kFile
                ? win::Format(win::Tr("libsensors did not start: %s (in %s)"), sensors_strerror(result),
                              config.path.c_str())
                : win::Format(win::Tr("libsensors did not start: %s"), sensors_strerror(result));
    sensors_cleanup();
    started = false;
    return nullptr;
  }
  return std::unique_ptr<SensorsLibrary>(new SensorsLibrary());
}

SensorsLibrary::~SensorsLibrary() {
  sensors_cleanup();
  started = false;
}

bool SensorsLibrary::Match(const std::string& pattern,
                           std::vector<const sensors_chip_name*>& chips,
                           std::string& error) const {
  std::lock_guard<std::mutex> guard(lock_);
  sensors_chip_name match;
  if (sensors_parse_chip_name(pattern.c_str(), &match) != 0) {
    error = win::Format(win::Tr("\"%s\" is not a chip name (e.g. lm78-isa-0290, nct6775-isa-*)"), pattern.c_str());
    return false;
  }
  chips.clear();
  int nr = 0;
  while (const sensors_chip_name* chip = sensors_get_detected_chips(&match, &nr)) {
    chips.push_back(chip);
  }
  sensors_free_chip_name(&match);
  return true;
}

std::vector<std::string> SensorsLibrary::ChipNames() const {
  std::lock_guard<std::mutex> guard(lock_);
  std::vector<std::string> names;
  int nr = 0;
  while (const sensors_chip_name* chip = sensors_get_detected_chips(nullptr, &nr)) {
    names.push_back(ChipName(chip));
  }
  return names;
}

std::optional<ChipInput> SensorsLibrary::FindInput(const sensors_chip_name* chip,
                                                   const std::string& name) const {
  std::lock_guard<std::mutex> guard(lock_);
  std::optional<ChipInput> byLabel;
  int nr = 0;
  while (const sensors_feature* feature = sensors_get_features(chip, &nr)) {
    const std::optional<sensors_subfeature_type> type = InputType(feature->type);
    if (!type) continue;
    const sensors_subfeature* input = sensors_get_subfeature(chip, feature, *type);
    if (input == nullptr) continue;
    if (name == feature->name) return ChipInput{chip, feature, input};
    if (!byLabel && Label(chip, feature) == name) byLabel = ChipInput{chip, feature, input};
  }
  return byLabel;
}

const sensors_subfeature* SensorsLibrary::FindSubfeature(const ChipInput& input,
                                                         sensors_subfeature_type type) const {
  std::lock_guard<std::mutex> guard(lock_);
  return sensors_get_subfeature(input.chip, input.feature, type);
}

std::vector<std::string> SensorsLibrary::InputNames(const sensors_chip_name* chip) const {
  std::lock_guard<std::mutex> guard(lock_);
  std::vector<std::string> names;
  int nr = 0;
  while (const sensors_feature* feature = sensors_get_features(chip, &nr)) {
    const std::optional<sensors_subfeature_type> type = InputType(feature->type);
    if (!type || sensors_get_subfeature(chip, feature, *type) == nullptr) continue;
    std::string text = feature->name;
    const std::string label = Label(chip, feature);
    if (!label.empty() && label != text) text += " (\"" + label + "\")";
    names.push_back(text);
  }
  return names;
}

bool SensorsLibrary::Read(const sensors_chip_name* chip, const sensors_subfeature* sub,
                          double& value, std::string& error) const {
  std::lock_guard<std::mutex> guard(lock_);
  errno = 0;
  const int result = sensors_get_value(chip, sub->number, &value);
  if (result == 0) return true;
  // libsensors folds the kernel's error into its own codes; the errno of the
  // failed read says what the driver answered (EIO, ENODATA, ...).
  const int cause = errno;
  error = sensors_strerror(result);
  if (cause != 0) error += std::string(": ") + std::strerror(cause);
  return false;
}

std::string SensorsLibrary::AdapterName(const sensors_chip_name* chip) const {
  std::lock_guard<std::mutex> guard(lock_);
  const char* name = sensors_get_adapter_name(&chip->bus);
  return name != nullptr ? name : "";
}

std::string SensorsLibrary::ChipName(const sensors_chip_name* chip) {
  char buf[256];
  if (sensors_snprintf_chip_name(buf, sizeof buf, chip) < 0) return chip->prefix;
  return buf;
}

}  // namespace hwmon
