// Whether the profile can be written where it lies: the settings are saved
// by replacing the file (a temporary file in the same folder renamed over
// it), so what counts is its folder.
#pragma once

#include <string>

namespace win {
class PrivateProfile;
}

// Why no file can be written in the profile's folder, in a few words for a
// message ("the folder /x does not exist", "the folder /x cannot be written
// (Permission denied)", "no space is left on the device of /x"), or "" when
// nothing speaks against it.
std::string ProfileFolderProblem(const win::PrivateProfile& profile);
