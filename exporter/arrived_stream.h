// The HTTP library's view of a connection that the gate let through: first
// the bytes the gate has read already, then the socket, every read and write
// bounded in time. Reads end at the request's deadline, so a body that
// dribbles in cannot hold a worker either.
#pragma once

#include <httplib.h>

#include <chrono>

#include "exporter/connection_gate.h"

namespace exporter {

class ArrivedStream : public httplib::Stream {
 public:
  ArrivedStream(ArrivedRequest& request, std::chrono::milliseconds writeTimeout);

  bool is_readable() const override;
  bool is_writable() const override;
  ssize_t read(char* ptr, size_t size) override;
  ssize_t write(const char* ptr, size_t size) override;
  void get_remote_ip_and_port(std::string& ip, int& port) const override;
  void get_local_ip_and_port(std::string& ip, int& port) const override;
  socket_t socket() const override { return request_.fd; }

 private:
  bool WaitFor(short events, std::chrono::steady_clock::time_point until) const;

  ArrivedRequest& request_;
  std::size_t consumed_ = 0;  // of request_.bytes
  const std::chrono::milliseconds writeTimeout_;
};

}  // namespace exporter
