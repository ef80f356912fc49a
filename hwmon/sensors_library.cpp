/*
 * Wraps libsensors, whose state is global to the process, in an object that can exist only once at
 * a time. Start claims the started flag, chooses the configuration and initialises the library;
 * the destructor cleans up and gives the flag back. In between, the queries walk chips, then
 * features, then subfeatures, taking lock_ around their libsensors calls. The chip, feature and
 * subfeature pointers they hand out belong to libsensors, so they must not be used after the
 * object is destroyed.
 */
#include "hwmon/sensors_library.h"

#include <dirent.h>

#include <algorithm>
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
  // Kinds without an entry here give nullopt, and Features then leaves them out, so they can be
  // neither listed nor found by name.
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
  // libsensors allocates the label for the caller, so it is copied and then freed.
  if (label == nullptr) return {};
  std::string text(label);
  std::free(label);
  return text;
}

// The system's configuration as libsensors reads it, from the folder etc in
// the place of /etc: sensors3.conf (else sensors.conf), then every regular
// file of sensors.d in name order, not those whose name starts with a dot.
std::string SystemConfigText(const std::string& etc) {
  std::string text;
  win::FileContents main = win::ReadRegularFile(etc + "/sensors3.conf");
  // Only a missing sensors3.conf leads to sensors.conf; one that exists but cannot be read adds
  // nothing and does not fall back.
  if (main.status == win::FileReadStatus::kMissing) {
    main = win::ReadRegularFile(etc + "/sensors.conf");
  }
  // The added newline keeps the last line of one file from running into the first line of the
  // next.
  if (main.status == win::FileReadStatus::kOk) text += main.text + "\n";
  std::vector<std::string> names;
  const std::string folder = etc + "/sensors.d";
  if (DIR* dir = opendir(folder.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      if (entry->d_name[0] != '.') names.push_back(entry->d_name);
    }
    closedir(dir);
  }
  // readdir gives names in no fixed order; sorting makes it stable which file comes later.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    const win::FileContents part = win::ReadRegularFile(folder + "/" + name);
    if (part.status == win::FileReadStatus::kOk) text += part.text + "\n";
  }
  return text;
}

}  // namespace

// An unset variable and an empty one both give "", which leaves libsensors to find the system's
// configuration itself.
std::string SensorsEtcOverride() {
  const char* etc = std::getenv("QUENTOR_SENSORS_ETC");
  return etc != nullptr ? etc : "";
}

std::unique_ptr<SensorsLibrary> SensorsLibrary::Start(const SensorsConfig& config,
                                                      std::string& error) {
  // The exchange tests and claims the flag in one step, so of two concurrent calls only one goes
  // on. This return leaves the flag set because it belongs to the running instance; the failures
  // further down clear it so that Start can be tried again.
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
    // For an empty file the single newline stays, so fmemopen still gets a buffer of one byte.
    if (!file.text.empty()) text = file.text;
  }
  // The override counts only for kSystem; a named file or an empty configuration is not affected
  // by the environment.
  const std::string etc = config.kind == SensorsConfig::kSystem ? SensorsEtcOverride() : "";
  if (!etc.empty()) text = SystemConfigText(etc);
  FILE* input = nullptr;
  // input stays null only for kSystem without an override, and a null stream makes sensors_init
  // read its default configuration files.
  if (config.kind != SensorsConfig::kSystem || !etc.empty()) {
    input = fmemopen(text.data(), text.size(), "r");
    if (input == nullptr) {
      error = win::Format(win::Tr("cannot set up the sensors configuration: %s"), std::strerror(errno));
      started = false;
      return nullptr;
    }
  }
  const int result = sensors_init(input);
  // sensors_init has parsed the stream by the time it returns and does not close it. The stream
  // reads straight from text, which therefore has to outlive it.
  if (input != nullptr) std::fclose(input);
  if (result != 0) {
    error = config.kind == SensorsConfig::kFile
                ? win::Format(win::Tr("libsensors did not start: %s (in %s)"), sensors_strerror(result),
                              config.path.c_str())
                : win::Format(win::Tr("libsensors did not start: %s"), sensors_strerror(result));
    // Cleanup comes before the flag is cleared; the other way round, another thread could start
    // libsensors while its global state is still being freed. The destructor keeps the same order.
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

// Returns false only for a pattern that does not parse, and chips is then left as it was. A valid
// pattern that matches nothing returns true with chips empty, so callers have to test the list
// too.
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
  // nr is libsensors' position in its chip list: it starts at 0 and is advanced by each call until
  // null ends the loop.
  int nr = 0;
  while (const sensors_chip_name* chip = sensors_get_detected_chips(&match, &nr)) {
    chips.push_back(chip);
  }
  // Parsing allocates memory inside match, which is released here; the chips found are libsensors'
  // own and are not freed.
  sensors_free_chip_name(&match);
  return true;
}

std::vector<const sensors_chip_name*> SensorsLibrary::Chips() const {
  std::lock_guard<std::mutex> guard(lock_);
  std::vector<const sensors_chip_name*> chips;
  int nr = 0;
  while (const sensors_chip_name* chip = sensors_get_detected_chips(nullptr, &nr)) {
    chips.push_back(chip);
  }
  return chips;
}

std::vector<std::string> SensorsLibrary::ChipNames() const {
  std::vector<std::string> names;
  // Chips takes and releases lock_ itself, so this method must not hold it: the mutex is not
  // recursive.
  for (const sensors_chip_name* chip : Chips()) names.push_back(ChipName(chip));
  return names;
}

std::vector<ChipFeature> SensorsLibrary::Features(const sensors_chip_name* chip) const {
  std::lock_guard<std::mutex> guard(lock_);
  std::vector<ChipFeature> features;
  int nr = 0;
  while (const sensors_feature* feature = sensors_get_features(chip, &nr)) {
    const std::optional<sensors_subfeature_type> type = InputType(feature->type);
    if (!type) continue;
    const sensors_subfeature* input = sensors_get_subfeature(chip, feature, *type);
    // A feature may exist without a reading, such as a fan that publishes only a limit; it is
    // skipped, so every entry returned has an input to read.
    if (input == nullptr) continue;
    features.push_back(ChipFeature{ChipInput{chip, feature, input}, feature->name,
                                   Label(chip, feature), feature->type});
  }
  return features;
}

std::optional<ChipInput> SensorsLibrary::FindInput(const sensors_chip_name* chip,
                                                   const std::string& name) const {
  // A feature name wins over a label wherever it stands in the list. If in0 is labelled "temp1"
  // and a real temp1 follows, in0 is only remembered and temp1 is returned. Among equal labels the
  // first one counts.
  std::optional<ChipInput> byLabel;
  for (const ChipFeature& feature : Features(chip)) {
    if (name == feature.name) return feature.input;
    if (!byLabel && feature.label == name) byLabel = feature.input;
  }
  return byLabel;
}

const sensors_subfeature* SensorsLibrary::FindSubfeature(const ChipInput& input,
                                                         sensors_subfeature_type type) const {
  std::lock_guard<std::mutex> guard(lock_);
  return sensors_get_subfeature(input.chip, input.feature, type);
}

std::vector<std::string> SensorsLibrary::InputNames(const sensors_chip_name* chip) const {
  std::vector<std::string> names;
  for (const ChipFeature& feature : Features(chip)) {
    std::string text = feature.name;
    // libsensors gives the feature's own name as label when none is configured, so only a
    // differing label is added: in0 labelled Vcore becomes in0 ("Vcore"), an unlabelled one stays
    // in0.
    if (!feature.label.empty() && feature.label != text) text += " (\"" + feature.label + "\")";
    names.push_back(text);
  }
  return names;
}

bool SensorsLibrary::Read(const sensors_chip_name* chip, const sensors_subfeature* sub,
                          double& value, std::string& error) const {
  std::lock_guard<std::mutex> guard(lock_);
  // Cleared first so that an errno left by an earlier call is not reported as the cause of this
  // failure.
  errno = 0;
  const int result = sensors_get_value(chip, sub->number, &value);
  if (result == 0) return true;
  // libsensors folds the kernel's error into its own codes; the errno of the
  // failed read says what the driver answered (EIO, ENODATA, ...).
  const int cause = errno;
  // cause was saved before this point because later library calls may change errno.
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
  // If the full name cannot be formatted, the prefix alone is returned, without bus and address.
  if (sensors_snprintf_chip_name(buf, sizeof buf, chip) < 0) return chip->prefix;
  return buf;
}

}  // namespace hwmon
