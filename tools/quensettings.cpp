// quensettings: loads the monitor's settings from its profile exactly as the
// monitor does when it starts (writing back the values it fixes) and prints
// the profile's path as a comment, the section header and the value of every
// setting it loaded, one "Key=value" line each, in the order of loading and
// in the profile's own form (ports and addresses as 0x...), so that the
// output can be pasted into a profile.
//
//   quensettings [--profile FILE]
//
// Against an empty configuration folder it shows what a first start of the
// monitor writes:  XDG_CONFIG_HOME=$(mktemp -d) quensettings
#include <cstdio>
#include <cstring>
#include <string>

#include "monitor/logfile.h"
#include "monitor/settings.h"
#include "monitor/settings_keys.h"
#include "platform/profile/profile.h"

int main(int argc, char** argv) {
  std::string path;
  if (argc == 3 && std::strcmp(argv[1], "--profile") == 0 && argv[2][0] != '\0') {
    path = argv[2];
  } else if (argc != 1) {
    std::fprintf(stderr, "usage: quensettings [--profile FILE]\n");
    return 2;
  } else {
    path = win::DefaultProfilePath();
  }
  win::PrivateProfile profile(path);
  if (const std::string notice = UnusableProfileNotice(profile); !notice.empty()) {
    std::fprintf(stderr, "quensettings: %s\n", notice.c_str());
  }
  LOGFILE log;
  Settings settings;
  LoadSettings(settings, profile, log);
  std::printf("; profile: %s\n[%s]\n", profile.Path().c_str(), kSettingsSection);
  const SettingKey* const stampRow = FindSettingKey("LogDateTime");
  for (const SettingKey& row : kSettingKeys) {
    if (row.stage != SettingStage::kLoad) continue;
    if (&row == stampRow) {
      // Kept by the history log, not in the record.
      std::printf("%s=%u\n", row.key, static_cast<unsigned>(ReadLogDateTime(profile)));
    } else if (const auto value = FormatProfileValue(settings, row)) {
      std::printf("%s=%s\n", row.key, value->c_str());
    }
  }
  return 0;
}
