// A client of the load generator that goes through libquenlink.so: one
// QUENLINK object towards 127.0.0.1:port, each request a QUENLINK::Get with
// the time-out. Shows what the client library adds to a round trip.
#pragma once

#include <memory>
#include <string>

#include "bench/get_client.h"

class QUENLINK;

class QuenlinkGetClient : public GetClient {
 public:
  // Create() and Destroy() of all objects must run one after the other: make
  // and drop these clients on one thread.
  static std::unique_ptr<QuenlinkGetClient> Open(unsigned short port, unsigned timeoutMs,
                                                 std::string& error);
  ~QuenlinkGetClient() override;

  bool Get() override;

 private:
  QuenlinkGetClient(std::unique_ptr<QUENLINK> link, unsigned timeoutMs);

  std::unique_ptr<QUENLINK> link_;
  unsigned timeoutMs_;
};
