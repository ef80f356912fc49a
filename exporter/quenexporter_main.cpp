// quenexporter: the readings of many QUENTOR monitors in the Prometheus text
// format, asked over the monitors' UDP protocol (net/lm_wire.h) by the prober itself.
//   quenexporter --listen ADDR:PORT [--timeout MS] [--targets FILE] [HOST[:PORT] ...]
// Exit status: 0 stopped by SIGTERM or SIGINT, 1 the address cannot be bound
// or serving failed, 2 bad arguments.
#include <malloc.h>
#include <signal.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>

#include "exporter/exporter_options.h"
#include "exporter/http_front.h"
#include "exporter/index_page.h"
#include "exporter/metrics_format.h"
#include "exporter/prober.h"
#include "exporter/target_list.h"
#include "exporter/targets_file.h"
#include "platform/system/translate.h"
#include "tools/command_line.h"

namespace {

using exporter::ExporterOptions;

void Say(const std::string& text) { std::fprintf(stderr, "quenexporter: %s\n", text.c_str()); }

// The connections that wait at the gate: take the hard limit on open files.
void RaiseFileLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
  }
}

// The command line's targets and the file's, the file looked at each time.
class TargetSource {
 public:
  explicit TargetSource(const ExporterOptions& options) : fixed_(options.targets) {
    if (!options.targetsFile.empty()) file_ = std::make_unique<exporter::TargetsFile>(options.targetsFile, Say);
  }
  std::vector<std::string> Current() {
    std::lock_guard<std::mutex> guard(lock_);
    return file_ ? exporter::MergeTargets(fixed_, file_->Current()) : fixed_;
  }

 private:
  std::mutex lock_;
  std::vector<std::string> fixed_;
  std::unique_ptr<exporter::TargetsFile> file_;
};

}  // namespace

int main(int argc, char** argv) {
  win::SetUpLanguage();
  ExporterOptions options;
  if (const auto status = exporter::ParseExporterOptions(argc, argv, options)) return *status;

  // SIGTERM and SIGINT are taken by one thread of their own; every thread
  // started from here on inherits the mask.
  sigset_t exitSignals;
  sigemptyset(&exitSignals);
  sigaddset(&exitSignals, SIGTERM);
  sigaddset(&exitSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &exitSignals, nullptr);
  ::signal(SIGPIPE, SIG_IGN);
  RaiseFileLimit();
  // A scrape's text is a few megabytes for thousands of targets. A fixed
  // threshold keeps such blocks mapped on their own, so that they go back to
  // the system when freed (glibc's sliding threshold would move them into
  // the heap, which keeps them), and two arenas serve the few threads.
  ::mallopt(M_MMAP_THRESHOLD, 256 * 1024);
  ::mallopt(M_ARENA_MAX, 2);

  TargetSource targets(options);
  exporter::Prober prober;
  const unsigned timeoutMs = options.timeoutMs;
  exporter::HttpFront front(
      [&] {
        const auto start = std::chrono::steady_clock::now();
        const std::vector<exporter::TargetReading> readings = prober.ProbeAll(targets.Current(), timeoutMs);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        // An abandoned scrape knows nothing of the targets: no readings,
        // rather than every target down.
        if (prober.Abandoned()) {
          return exporter::HttpFront::Page{"quenexporter is stopping\n", "text/plain; charset=utf-8", 503};
        }
        return exporter::HttpFront::Page{exporter::FormatMetrics(readings, took.count()),
                                         exporter::kMetricsContentType};
      },
      [&] {
        return exporter::HttpFront::Page{exporter::IndexPage(targets.Current(), timeoutMs),
                                         "text/html; charset=utf-8"};
      });

  std::string why;
  const int port = front.Bind(options.listenHost, options.listenPort, why);
  const bool v6 = options.listenHost.find(':') != std::string::npos;
  const std::string shownHost = v6 ? "[" + options.listenHost + "]" : options.listenHost;
  if (port < 0) {
    const std::string address = shownHost + ":" + std::to_string(options.listenPort);
    Say(win::Format(win::Tr("cannot listen on %s: %s"), address.c_str(), why.c_str()));
    return 1;
  }
  const std::vector<std::string> first = targets.Current();
  // Not translated: with --listen ADDR:0 this line is how a caller learns the port.
  Say("listening on " + shownHost + ":" + std::to_string(port) + ", " + std::to_string(first.size()) + " targets, time-out " +
      std::to_string(timeoutMs) + " ms");

  std::thread waiter([&] {
    int sig = 0;
    sigwait(&exitSignals, &sig);
    prober.Abandon();  // a scrape in progress ends now, not at its time-out
    front.Stop();
  });
  const bool served = front.Run();
  if (!served) {
    Say(win::Tr("serving HTTP failed"));
    // The waiter still waits for its signal: give it one.
    pthread_kill(waiter.native_handle(), SIGTERM);
  }
  waiter.join();
  return served ? 0 : 1;
}
