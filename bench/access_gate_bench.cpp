// Google Benchmark of the status server's access checks: RequestGate::Admit,
// which the server calls once for every well-formed request, with the open
// default next to NetworkAllow and NetworkRate set. bench/run.sh sets the
// figure beside the monitor's time per answered request under load (the
// same answer path with and without the checks, measured by udp_load).
//
// Cases:
//   open           the defaults (*, *, 0): nothing to check
//   allow          NetworkAllow of four entries, the source matching the last
//   allow_rate     the same and NetworkRate=1000000 (never reached here): the
//                  lists, the monotonic clock and the source's bucket
//   allow_rate_1k  as allow_rate, the requests coming from 1000 sources in turn
//                  (a table that holds many buckets)
//   control_rate   a Stop from an allowed source: both lists and the bucket
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "net/access_policy.h"

namespace {

constexpr std::uint32_t kLoopback = 0x7f000001u;

AccessPolicy Policy(const char* allow, const char* control, const char* rate) {
  std::vector<std::string> errors;
  const auto policy = ParseAccessPolicy({"", allow, control, rate}, errors);
  if (!policy) std::abort();
  return *policy;
}

void Run(benchmark::State& state, const AccessPolicy& policy, signed char code, std::uint32_t sources) {
  RequestGate gate(policy);
  std::uint32_t i = 0;
  for (auto _ : state) {
    const std::uint32_t source = kLoopback + (sources > 1 ? (i++ % sources) : 0);
    benchmark::DoNotOptimize(gate.Admit(code, source));
  }
}

constexpr const char kList[] = "10.0.0.0/8, 192.168.0.0/16, 172.16.0.0/12, 127.0.0.0/8";

void BM_Open(benchmark::State& state) { Run(state, Policy("*", "*", "0"), 1, 1); }
void BM_Allow(benchmark::State& state) { Run(state, Policy(kList, "*", "0"), 1, 1); }
void BM_AllowRate(benchmark::State& state) { Run(state, Policy(kList, "*", "1000000"), 1, 1); }
void BM_AllowRate1k(benchmark::State& state) { Run(state, Policy(kList, "*", "1000000"), 1, 1000); }
void BM_ControlRate(benchmark::State& state) { Run(state, Policy(kList, "127.0.0.1", "1000000"), 3, 1); }

BENCHMARK(BM_Open)->Name("gate/open");
BENCHMARK(BM_Allow)->Name("gate/allow");
BENCHMARK(BM_AllowRate)->Name("gate/allow_rate");
BENCHMARK(BM_AllowRate1k)->Name("gate/allow_rate_1k");
BENCHMARK(BM_ControlRate)->Name("gate/control_rate");

}  // namespace

BENCHMARK_MAIN();
