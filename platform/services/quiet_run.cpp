#include "platform/services/quiet_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/system/number_text.h"

extern char** environ;

namespace win {
namespace {

constexpr std::size_t kMaxKept = 64 * 1024;

// The stream is read back from its start; a missing file reads as "".
std::string ReadBack(FILE* file) {
  std::string text;
  if (file == nullptr) return text;
  char buf[4096];
  std::rewind(file);
  for (std::size_t n; text.size() < kMaxKept && (n = std::fread(buf, 1, sizeof buf, file)) > 0;) {
    text.append(buf, n);
  }
  std::fclose(file);
  if (text.size() > kMaxKept) text.resize(kMaxKept);
  return text;
}

void Redirect(posix_spawn_file_actions_t* actions, FILE* file, int fd) {
  if (file != nullptr) {
    posix_spawn_file_actions_adddup2(actions, fileno(file), fd);
  } else {
    posix_spawn_file_actions_addopen(actions, fd, "/dev/null", O_WRONLY, 0);
  }
}

}  // namespace

QuietOutcome RunQuietly(const std::vector<std::string>& args, bool searchPath) {
  std::vector<std::string> copy = args;
  std::vector<char*> argv;
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  FILE* out = std::tmpfile();
  FILE* err = std::tmpfile();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  Redirect(&actions, out, 1);
  Redirect(&actions, err, 2);
  pid_t pid = -1;
  const int spawned = searchPath
                          ? posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ)
                          : posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (spawned == 0) {
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  QuietOutcome outcome;
  outcome.out = ReadBack(out);
  outcome.err = ReadBack(err);
  if (spawned != 0) {
    outcome.err = args[0] + ": " + std::strerror(spawned);
  } else if (WIFEXITED(status)) {
    outcome.status = WEXITSTATUS(status);
  }
  return outcome;
}

std::string LastLine(const std::string& text) {
  const std::string_view kept = Trim(text);
  const std::size_t newline = kept.rfind('\n');
  return std::string(Trim(newline == std::string_view::npos ? kept : kept.substr(newline + 1)));
}

}  // namespace win
