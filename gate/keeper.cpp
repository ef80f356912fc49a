/*
 * Waits for the server process to end, passes a stop signal on by closing the pipe, then removes
 * the files and returns the gate's status. Each round asks waitpid before it reads the next
 * signal, so an end that came early is noticed.
 */
#include "gate/keeper.h"

#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "gate/gate_log.h"
#include "gate/pid_file.h"

namespace gate {
namespace {

// The server's exit status once it has ended, or -1 while it runs.
int Ended(pid_t server) {
  int status = 0;
  const pid_t done = waitpid(server, &status, WNOHANG);
  if (done != server) return done < 0 && errno == ECHILD ? 1 : -1;
  // An exit with 3 gives 3; death by SIGTERM (15) gives 143.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

int RunKeeper(pid_t server, int stopFd, int serverPipe, const SocketFolder& folder,
              bool pidFile) {
  int status = -1;
  while ((status = Ended(server)) < 0) {
    signalfd_siginfo signal{};
    const ssize_t n = read(stopFd, &signal, sizeof signal);
    const bool stop =
        (n < 0 && errno != EINTR) ||  // the keeper cannot wait for signals: end both
        (n == sizeof signal && (signal.ssi_signo == SIGTERM || signal.ssi_signo == SIGINT));
    if (stop && serverPipe >= 0) {
      close(serverPipe);
      serverPipe = -1;
    }
    if (n < 0 && errno != EINTR) break;
  }
  // Entered with status -1 only when reading signals failed; the server is then asked after every
  // 10 ms.
  while (status < 0 && (status = Ended(server)) < 0) {
    usleep(10000);
  }
  folder.RemoveFile(folder.SocketName());
  if (pidFile) folder.RemoveFile(kPidFileName);
  if (status != 0) Log("the serving process ended with status %d", status);
  Log("stopped");
  return status == 0 ? 0 : 1;
}

}  // namespace gate
