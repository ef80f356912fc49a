#include "graph/thresholds.h"

#include <sys/stat.h>

#include "graph/series.h"
#include "monitor/settings.h"
#include "monitor/settings_keys.h"
#include "platform/profile/profile.h"
#include "platform/system/translate.h"

namespace graph {
namespace {

struct ThresholdKey {
  const char* key;
  const char* series;
  bool fan;  // a watch switch: the line is at 0 rpm when the key is nonzero
};
constexpr ThresholdKey kKeys[] = {
    {"WarnCPUTemp", "CPU", false}, {"WarnPWRTemp", "PWR", false}, {"WarnSYSTemp", "SYS", false},
    {"WarnFan1", "Fan1", true},    {"WarnFan2", "Fan2", true},    {"WarnFan3", "Fan3", true},
};

}  // namespace

ProfileThresholds ReadThresholds(const std::string& profilePath) {
  ProfileThresholds out;
  win::PrivateProfile profile(profilePath);
  struct stat st {};
  if (::stat(profilePath.c_str(), &st) != 0) {
    out.problem = win::Tr("no such file");
    return out;
  }
  if (const std::string problem = profile.Problem(); !problem.empty()) {
    out.problem = problem;
    return out;
  }
  for (const ThresholdKey& k : kKeys) {
    const SettingKey* row = FindSettingKey(k.key);
    const int def = row != nullptr ? row->def : 0;
    // Byte keys: the monitor keeps the low 8 bits of what the profile says.
    const unsigned value = static_cast<unsigned>(profile.GetInt(kSettingsSection, k.key, def)) & 0xFFu;
    if (k.fan) {
      if (value != 0) out.lines.push_back({SeriesIndex(k.series), 0.0f});
    } else {
      out.lines.push_back({SeriesIndex(k.series), static_cast<float>(value)});
    }
  }
  return out;
}

}  // namespace graph
