// The load generator's own client: a connected UDP socket towards
// 127.0.0.1:port, a one-byte send and a blocking receive bounded by a
// receive time-out. The cheapest client the kernel allows, so that the round
// trips it measures are the server's and the loopback's.
#pragma once

#include <memory>
#include <string>

#include "bench/get_client.h"

class RawGetClient : public GetClient {
 public:
  ~RawGetClient() override;
  // nullptr with a message in error when no socket can be made.
  static std::unique_ptr<RawGetClient> Open(unsigned short port, unsigned timeoutMs,
                                            std::string& error);

  // True for a reply of exactly 104 bytes (an LMDATA) within the time-out.
  // After a time-out the client waits up to 5 s more for the reply (counted
  // as late when it comes), then replaces its socket, so that a late reply is
  // never taken for the next one.
  bool Get() override;
  // Replies that came after their request's time-out: answered, but late.
  unsigned long long Late() const override { return late_; }

  unsigned long long WrongSizeReplies() const { return wrongSize_; }

 private:
  RawGetClient(unsigned short port, unsigned timeoutMs) : port_(port), timeoutMs_(timeoutMs) {}
  bool Reopen(std::string& error);

  unsigned short port_;
  unsigned timeoutMs_;
  int fd_ = -1;
  unsigned long long wrongSize_ = 0;
  unsigned long long late_ = 0;
};

// A UDP port that nothing is bound to at this moment (0 when none was found).
unsigned short FindFreeUdpPort();
