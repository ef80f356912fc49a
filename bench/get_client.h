// One client of the load generator: sends the Get command (code 1) to a
// status server on 127.0.0.1 and waits for the reply. Each object is used by
// one thread at a time.
#pragma once

class GetClient {
 public:
  virtual ~GetClient() = default;
  // One request and its reply; false when no proper reply came within the
  // client's time-out.
  virtual bool Get() = 0;
  // Replies seen after their request had timed out (0 where the client
  // cannot tell).
  virtual unsigned long long Late() const { return 0; }
};
