// quensim: the control tool of the simulated mainboard.
//
//   quensim FILE get                          the board's values and counters
//   quensim FILE set SECTION.KEY=VALUE ...    change values while programs run
//   quensim FILE reset                        reload the board from FILE
//   quensim FILE remove                       delete the shared board of FILE
//
// Exit status: 0 done, 1 the board cannot be opened or removed, 2 bad usage
// or a bad key or value (nothing is changed then).
#include <cstdio>
#include <string>
#include <vector>

#include "sim/board.h"

namespace {

constexpr int kFailed = 1;
constexpr int kUsage = 2;

int Usage() {
  std::fprintf(stderr,
               "usage: quensim FILE get\n"
               "       quensim FILE set SECTION.KEY=VALUE ...\n"
               "       quensim FILE reset\n"
               "       quensim FILE remove\n");
  return kUsage;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string file = argv[1];
  const std::string command = argv[2];
  const std::vector<std::string> rest(argv + 3, argv + argc);

  if (command == "remove") {
    if (!rest.empty()) return Usage();
    if (!sim::Board::Remove(file)) {
      std::fprintf(stderr, "quensim: %s: no shared board\n", file.c_str());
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
      std::fprintf(stderr, "quensim: %s (nothing changed)\n", error.c_str());
      return kUsage;
    }
    return 0;
  }
  if (!board->Reset(error)) {
    std::fprintf(stderr, "quensim: %s (board unchanged)\n", error.c_str());
    return kUsage;
  }
  return 0;
}
