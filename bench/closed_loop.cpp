/*
 * Measures clients that each send their next request only after the last one has returned. One
 * thread per client warms up, waits at a barrier for the others and then works through its share,
 * writing to its own record. The records are merged only after the threads are joined, so they
 * need no lock.
 */
#include "bench/closed_loop.h"

#include <algorithm>
#include <barrier>
#include <chrono>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

struct ClientRecord {
  unsigned long long sent = 0;
  unsigned long long answered = 0;
  bool cutShort = false;
  Clock::time_point start;
  Clock::time_point end;
  std::vector<long long> roundTripsNs;
};

}  // namespace

ClosedLoopResult RunClosedLoop(const std::vector<std::unique_ptr<GetClient>>& clients,
                               const ClosedLoopPlan& plan) {
  ClosedLoopResult result;
  const std::size_t n = clients.size();
  // Without clients the share below would divide by zero and records[0] would not exist.
  if (n == 0) return result;

  std::vector<ClientRecord> records(n);
  std::barrier start(static_cast<std::ptrdiff_t>(n));
  const auto budget = std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(plan.maxSeconds));

  std::vector<std::thread> threads;
  threads.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    // The remainder goes to the first clients: 10 requests over 4 clients give 3, 3, 2 and 2.
    const unsigned long long share = plan.requests / n + (i < plan.requests % n ? 1 : 0);
    threads.emplace_back([&, i, share] {
      GetClient& client = *clients[i];
      ClientRecord& r = records[i];
      r.roundTripsNs.reserve(static_cast<std::size_t>(share));
      for (unsigned w = 0; w < plan.warmup; ++w) client.Get();
      start.arrive_and_wait();
      r.start = Clock::now();
      const Clock::time_point deadline = r.start + budget;
      Clock::time_point now = r.start;
      while (r.sent < share) {
        // Tested only between requests, so one already under way may end past the deadline.
        if (now >= deadline) {
          r.cutShort = true;
          break;
        }
        ++r.sent;
        // The end of one request serves as the start of the next, which saves a clock read per
        // request.
        const Clock::time_point before = now;
        const bool ok = client.Get();
        now = Clock::now();
        if (ok) {
          ++r.answered;
          r.roundTripsNs.push_back(
              std::chrono::duration_cast<std::chrono::nanoseconds>(now - before).count());
        }
      }
      r.end = now;
    });
  }
  for (std::thread& t : threads) t.join();

  std::vector<long long> all;
  Clock::time_point first = records[0].start;
  Clock::time_point last = records[0].end;
  for (ClientRecord& r : records) {
    result.sent += r.sent;
    result.answered += r.answered;
    result.cutShort = result.cutShort || r.cutShort;
    first = std::min(first, r.start);
    last = std::max(last, r.end);
    all.insert(all.end(), r.roundTripsNs.begin(), r.roundTripsNs.end());
  }
  result.seconds = std::chrono::duration<double>(last - first).count();
  result.latency = SummarizeLatencies(all);
  return result;
}
