#include "sim/install_board.h"

#include <cstdlib>

#include "platform/ports/hardware_port_bus.h"
#include "platform/ports/device_namespace.h"
#include "platform/system/program_folder.h"
#include "sim/board.h"
#include "platform/system/translate.h"

namespace sim {

std::string DefaultScenarioPath() {
  const char* env = std::getenv("QUENSIM_SCENARIO");
  if (env != nullptr && *env != '\0') return env;
  // Beside the running program, as installed (/usr/bin/../share/quentor) and
  // as built (build/bin/../share/quentor).
  return win::ProgramFolder() + "/" + QUENSIM_EXAMPLE_FROM_PROGRAM;
}

bool InstallBoard(std::string_view choice, std::string& error) {
  if (choice == "hw") {
    win::InstallHardwarePortBus();
    return true;
  }
  std::string path;
  if (choice == "sim") {
    path = DefaultScenarioPath();
  } else if (choice.substr(0, 4) == "sim:" && choice.size() > 4) {
    path = std::string(choice.substr(4));
  } else {
    error = win::Format(win::Tr("unknown board \"%s\" (hw, sim or sim:SCENARIO)"), std::string(choice).c_str());
    return false;
  }
  std::shared_ptr<Board> board = Board::Open(path, error);
  if (!board) return false;
  win::SetPortBus(board);
  // The probe asks the board each time, so that quensim can take the driver
  // away while programs run.
  std::weak_ptr<Board> weak = board;
  win::RegisterDevice(win::kQuengateDevice, [weak](win::DWORD) {
    std::shared_ptr<Board> b = weak.lock();
    return b && b->DriverPresent() ? win::ERROR_SUCCESS : win::ERROR_FILE_NOT_FOUND;
  });
  return true;
}

}  // namespace sim
