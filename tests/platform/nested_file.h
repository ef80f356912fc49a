// Places a file, with the folders on its way, inside a test's folder.
#pragma once

#include <filesystem>
#include <string>

#include "tests/platform/temp_folder.h"

inline void PutNested(const testing_support::TempFolder& folder, const std::string& relative,
                      const std::string& text = "") {
  std::filesystem::create_directories(std::filesystem::path(folder.File(relative)).parent_path());
  testing_support::WriteFile(folder.File(relative), text);
}
