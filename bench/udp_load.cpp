// udp_load: closed-loop load of Get requests (code 1) against a status server
// on this machine's loopback address.
//
//   udp_load --port N [--client raw|quenlink] [--clients 1,8] [--requests N]
//            [--warmup N] [--timeout-ms N] [--max-seconds S] [--label TEXT]
//            [--wait-ready S]
//   udp_load --free-port       prints a UDP port that nothing is bound to
//
// Requests go to 127.0.0.1 only. One line per client count, key=value pairs:
//   label=... client=raw clients=8 sent=... answered=... lost=... seconds=...
//   rps=... p50_us=... p99_us=... p999_us=... max_us=... late=... kernel_drops=...
// rps counts answered requests per second of the measured part; lost counts
// requests without a reply within the time-out, late those of them whose
// reply came afterwards (raw client), kernel_drops the requests that the
// kernel dropped over the run because the server's receive queue was full
// (/proc/net/udp). The exit
// status is 0 when every run was carried out (lost requests included), 1 when
// the server never answered or a client could not be made, 2 for bad usage.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/closed_loop.h"
#include "bench/quenlink_get_client.h"
#include "bench/raw_get_client.h"
#include "bench/udp_drops.h"

namespace {

struct Options {
  unsigned short port = 0;
  std::string client = "raw";
  std::vector<unsigned> clientCounts{1, 8};
  unsigned long long requests = 100000;
  unsigned warmup = 1000;
  unsigned timeoutMs = 1000;
  double maxSeconds = 30;
  double waitReadySeconds = 0;
  std::string label = "server";
  bool freePort = false;
};

int Usage(const char* why) {
  std::fprintf(stderr,
               "udp_load: %s\n"
               "usage: udp_load --port N [--client raw|quenlink] [--clients 1,8] [--requests N]\n"
               "                [--warmup N] [--timeout-ms N] [--max-seconds S] [--label TEXT]\n"
               "                [--wait-ready S]\n"
               "       udp_load --free-port\n",
               why);
  return 2;
}

bool ParseUnsigned(const std::string& text, unsigned long long max, unsigned long long& out) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
  errno = 0;
  out = std::strtoull(text.c_str(), nullptr, 10);
  return errno == 0 && out <= max;
}

bool ParseSeconds(const std::string& text, double& out) {
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  return !text.empty() && end != nullptr && *end == '\0' && out > 0 && out <= 3600;
}

bool ParseCounts(const std::string& text, std::vector<unsigned>& out) {
  out.clear();
  std::size_t from = 0;
  while (from <= text.size()) {
    const std::size_t comma = std::min(text.find(',', from), text.size());
    unsigned long long n = 0;
    if (!ParseUnsigned(text.substr(from, comma - from), 1024, n) || n == 0) return false;
    out.push_back(static_cast<unsigned>(n));
    from = comma + 1;
  }
  return !out.empty();
}

bool ParseOptions(int argc, char** argv, Options& o, std::string& why) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--free-port") {
      o.freePort = true;
      continue;
    }
    if (i + 1 >= argc) {
      why = "option " + arg + " needs a value";
      return false;
    }
    const std::string value = argv[++i];
    unsigned long long n = 0;
    bool ok = true;
    if (arg == "--port") {
      ok = ParseUnsigned(value, 65535, n) && n > 0;
      o.port = static_cast<unsigned short>(n);
    } else if (arg == "--client") {
      ok = value == "raw" || value == "quenlink";
      o.client = value;
    } else if (arg == "--clients") {
      ok = ParseCounts(value, o.clientCounts);
    } else if (arg == "--requests") {
      ok = ParseUnsigned(value, 1000000000ULL, n) && n > 0;
      o.requests = n;
    } else if (arg == "--warmup") {
      ok = ParseUnsigned(value, 1000000, n);
      o.warmup = static_cast<unsigned>(n);
    } else if (arg == "--timeout-ms") {
      // 0 would mean "no limit" to QUENLINK; a bounded run needs a limit.
      ok = ParseUnsigned(value, 60000, n) && n > 0;
      o.timeoutMs = static_cast<unsigned>(n);
    } else if (arg == "--max-seconds") {
      ok = ParseSeconds(value, o.maxSeconds);
    } else if (arg == "--wait-ready") {
      ok = ParseSeconds(value, o.waitReadySeconds);
    } else if (arg == "--label") {
      ok = !value.empty() && value.find_first_of(" \t\n=") == std::string::npos;
      o.label = value;
    } else {
      why = "unknown option '" + arg + "'";
      return false;
    }
    if (!ok) {
      why = "bad value '" + value + "' for " + arg;
      return false;
    }
  }
  if (!o.freePort && o.port == 0) {
    why = "--port is required";
    return false;
  }
  return true;
}

// Asks until the server answers a Get, with short time-outs.
bool WaitReady(unsigned short port, double seconds) {
  std::string error;
  auto probe = RawGetClient::Open(port, 100, error);
  if (!probe) return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (probe->Get()) return true;
    // A refused request returns at once: pace the probes.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

std::unique_ptr<GetClient> MakeClient(const Options& o, std::string& error) {
  if (o.client == "quenlink") return QuenlinkGetClient::Open(o.port, o.timeoutMs, error);
  return RawGetClient::Open(o.port, o.timeoutMs, error);
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  std::string why;
  if (!ParseOptions(argc, argv, o, why)) return Usage(why.c_str());
  if (o.freePort) {
    const unsigned short port = FindFreeUdpPort();
    if (port == 0) return 1;
    std::printf("%u\n", port);
    return 0;
  }
  if (o.waitReadySeconds > 0 && !WaitReady(o.port, o.waitReadySeconds)) {
    std::fprintf(stderr, "udp_load: no answer on 127.0.0.1:%u within %.0f s\n", o.port,
                 o.waitReadySeconds);
    return 1;
  }

  for (unsigned count : o.clientCounts) {
    std::vector<std::unique_ptr<GetClient>> clients;
    for (unsigned i = 0; i < count; ++i) {
      std::string error;
      auto client = MakeClient(o, error);
      if (!client) {
        std::fprintf(stderr, "udp_load: %s\n", error.c_str());
        return 1;
      }
      clients.push_back(std::move(client));
    }
    ClosedLoopPlan plan;
    plan.requests = o.requests;
    plan.warmup = o.warmup;
    plan.maxSeconds = o.maxSeconds;
    const long long dropsBefore = UdpSocketDrops(o.port);
    const ClosedLoopResult r = RunClosedLoop(clients, plan);
    const long long dropsAfter = UdpSocketDrops(o.port);
    unsigned long long late = 0;
    for (const auto& c : clients) late += c->Late();
    clients.clear();  // QUENLINK objects: Destroy() one after the other, here

    const double rps = r.seconds > 0 ? static_cast<double>(r.answered) / r.seconds : 0;
    std::printf(
        "label=%s client=%s clients=%u sent=%llu answered=%llu lost=%llu seconds=%.3f "
        "rps=%.0f p50_us=%.1f p99_us=%.1f p999_us=%.1f max_us=%.1f late=%llu kernel_drops=%lld%s\n",
        o.label.c_str(), o.client.c_str(), count, r.sent, r.answered, r.sent - r.answered,
        r.seconds, rps, r.latency.medianUs, r.latency.p99Us, r.latency.p999Us, r.latency.maxUs, late,
        dropsBefore >= 0 && dropsAfter >= 0 ? dropsAfter - dropsBefore : -1LL, r.cutShort ? " cut_short=1" : "");
    std::fflush(stdout);
  }
  return 0;
}
