// quensim: the control tool of the simulated mainboard.
//
//   quensim FILE get                          the board's values and counters
//   quensim FILE set SECTION.KEY=VALUE ...    change values while programs run
//   quensim FILE reset                        reload the board from FILE
//   quensim FILE remove                       delete the shared board of FILE
//   quensim --help | --version
//
// Exit status: 0 done, 1 the board cannot be opened or removed, 2 bad usage
// or a bad key or value (nothing is changed then).
#include <cstdio>
#include <string>
#include <vector>

#include "sim/board.h"
#include "tools/command_line.h"
#include "platform/system/translate.h"

namespace {

constexpr int kFailed = 1;

constexpr const char* kUsage = win::TrNoop(
    "usage: quensim FILE get\n"
    "       quensim FILE set SECTION.KEY=VALUE ...\n"
    "       quensim FILE reset\n"
    "       quensim FILE remove\n"
    "       quensim --help | --version\n");
constexpr const char* kHelp = win::TrNoop(
    "\n"
    "Reads and changes the simulated mainboard of the scenario FILE while programs use it.\n"
    "\n"
    "  get      the board's values and counters, one SECTION.KEY=VALUE line each\n"
    "  set      change values (all or nothing)\n"
    "  reset    reload the board from FILE\n"
    "  remove   delete the shared board of FILE\n"
    "\n"
    "Exit status: 0 done, 1 the board cannot be opened or removed, 2 bad usage or a\n"
    "bad key or value (nothing is changed then).\n");
// Options end at FILE: the words after it are the command's own.
const cli::Program kProgram{"quensim", kUsage, kHelp, true};

int Usage() {
  std::fputs(win::Tr(kUsage), stderr);
  return cli::kBadUsage;
}

}  // namespace

int main(int argc, char** argv) {
  win::SetUpLanguage();
  std::vector<std::string> operands;
  const auto noOptions = [](int, const char*) { return std::string(win::Tr("unknown option")); };
  if (auto status = cli::Parse(argc, argv, kProgram, {}, noOptions, operands)) return *status;
  if (operands.size() < 2) return Usage();
  const std::string file = operands[0];
  const std::string command = operands[1];
  const std::vector<std::string> rest(operands.begin() + 2, operands.end());

  if (command == "remove") {
    if (!rest.empty()) return Usage();
    if (!sim::Board::Remove(file)) {
      std::fprintf(stderr, win::Tr("quensim: %s: no shared board\n"), file.c_str());
      return kFailed;
    }
    return 0;
  }
  if (command != "get" && command != "set" && command != "reset") return Usage();
  if ((command == "set") == rest.empty()) return Usage();

  std::string error;
  std::shared_ptr<sim::Board> board = sim::Board::Open(file, error);
  if (!board) {
    std::fprintf(stderr, "quensim: %s\n", error.c_str());
    return kFailed;
  }
  if (command == "get") {
    for (const auto& [key, value] : board->Get()) std::printf("%s=%s\n", key.c_str(), value.c_str());
    return std::fflush(stdout) == 0 ? 0 : kFailed;
  }
  if (command == "set") {
    if (!board->Set(rest, error)) {
      std::fprintf(stderr, win::Tr("quensim: %s (nothing changed)\n"), error.c_str());
      return cli::kBadUsage;
    }
    return 0;
  }
  if (!board->Reset(error)) {
    std::fprintf(stderr, win::Tr("quensim: %s (board unchanged)\n"), error.c_str());
    return cli::kBadUsage;
  }
  return 0;
}
