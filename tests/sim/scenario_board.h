// A scenario file in a private folder, and its shared board, removed when the
// test ends.
#pragma once

#include <memory>
#include <string>

#include "sim/board.h"
#include "tests/platform/temp_folder.h"

namespace testing_support {

// The example board's wiring with raw values that are easy to recognise.
constexpr const char* kTestScenario = R"(
[LM78]
PORT=0x295
IN0=175
IN1=94
IN2=206
IN3=187
IN4=200
IN5=215
IN6=206
TEMP=30
FAN1=75
FAN2=112
FAN3=255
FANDIV=0xA8
[SMBUS]
BASE=0xE800
DELAY_MS=0
[LM75:0x49]
TEMP=45.5
[LM75:0x48]
TEMP=38.0
[DRIVER]
PRESENT=1
)";

class ScenarioBoard {
 public:
  explicit ScenarioBoard(const std::string& text = kTestScenario, const std::string& name = "board.ini")
      : path_(folder_.File(name)) {
    WriteFile(path_, text);
  }
  ~ScenarioBoard() { sim::Board::Remove(path_); }
  ScenarioBoard(const ScenarioBoard&) = delete;
  ScenarioBoard& operator=(const ScenarioBoard&) = delete;

  const std::string& Path() const { return path_; }
  const TempFolder& Folder() const { return folder_; }

  // A new attachment to the board (nullptr, with the error kept, on failure).
  std::shared_ptr<sim::Board> Open() {
    error_.clear();
    return sim::Board::Open(path_, error_);
  }
  const std::string& Error() const { return error_; }

 private:
  TempFolder folder_;
  std::string path_;
  std::string error_;
};

}  // namespace testing_support
