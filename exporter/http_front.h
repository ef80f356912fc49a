// The exporter's HTTP side, served by cpp-httplib: GET /metrics and GET /.
// Every other path and method, and malformed requests, get the library's
// own answers (404, 400, ...). Connections pass the gate first
// (exporter/connection_gate.h); each carries one request. Range requests
// get the whole page.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>


namespace exporter {

class HttpFront {
 public:
  struct Page {
    std::string body;
    std::string contentType;
    int status = 200;
  };
  using Handler = std::function<Page()>;

  HttpFront(Handler metrics, Handler index);
  ~HttpFront();
  HttpFront(const HttpFront&) = delete;
  HttpFront& operator=(const HttpFront&) = delete;

  // Binds host:port (port 0: a free port). The bound port, or -1 with why
  // in the system's words.
  int Bind(const std::string& host, int port, std::string& why);
  // Serves until Stop(); false when serving failed.
  bool Run();
  // From any thread; safe before Run() has started serving (Run then returns
  // at once) and after it ended.
  void Stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace exporter
