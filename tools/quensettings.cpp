// quensettings: loads the monitor's settings from its profile exactly as the
// monitor does when it starts (writing back the values it fixes) and prints
// the profile's path as a comment, the section header and the value of every
// setting it loaded, one "Key=value" line each, in the order of loading and
// in the profile's own form (ports and addresses as 0x...), so that the
// output can be pasted into a profile.
//
//   quensettings [--profile FILE]
//   quensettings --help | --version
//
// Against an empty configuration folder it shows what a first start of the
// monitor writes:  XDG_CONFIG_HOME=$(mktemp -d) quensettings
#include <cstdio>
#include <string>
#include <vector>

#include "monitor/logfile.h"
#include "monitor/settings.h"
#include "monitor/settings_keys.h"
#include "platform/profile/profile.h"
#include "tools/command_line.h"
#include "platform/system/translate.h"

namespace {

constexpr const char* kUsage = win::TrNoop(
    "usage: quensettings [--profile FILE]\n"
    "       quensettings --help | --version\n");
constexpr const char* kHelp = win::TrNoop(
    "\n"
    "Loads the monitor's settings as a start of quentor does (writing back the values it\n"
    "fixes) and prints the profile's path and every setting, one Key=value line each.\n"
    "\n"
    "  --profile FILE  the profile (default $XDG_CONFIG_HOME/quentor/QUENTOR.INI)\n"
    "  --help          this text\n"
    "  --version       the program's version\n");
const cli::Program kProgram{"quensettings", kUsage, kHelp};
constexpr cli::Option kOptions[] = {{"profile", true, 'p'}};

}  // namespace

int main(int argc, char** argv) {
  win::SetUpLanguage();
  std::string path;
  std::vector<std::string> operands;
  auto handle = [&path](int, const char* value) {
    path = value;
    return path.empty() ? std::string(win::Tr("--profile needs a file name")) : std::string();
  };
  if (auto status = cli::Parse(argc, argv, kProgram, kOptions, handle, operands)) return *status;
  if (!operands.empty()) {
    return cli::BadUsage(kProgram, win::Format(win::Tr("unexpected argument '%s'"), operands.front().c_str()));
  }
  if (path.empty()) path = win::DefaultProfilePath();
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
