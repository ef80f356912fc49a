#include "exporter/http_front.h"

#include <httplib.h>

#include <chrono>
#include <thread>

namespace exporter {

namespace {

// A scrape request is a few hundred bytes; nothing is ever uploaded.
constexpr std::size_t kMaxPayload = 8192;
constexpr time_t kReadTimeoutSeconds = 10;
constexpr time_t kWriteTimeoutSeconds = 30;

}  // namespace

struct HttpFront::Impl {
  httplib::Server server;
  std::atomic<bool> stopped{false};
  std::atomic<bool> inRun{false};
};

HttpFront::HttpFront(Handler metrics, Handler index) : impl_(std::make_unique<Impl>()) {
  const auto serve = [](const Handler& handler) {
    return [handler](const httplib::Request&, httplib::Response& res) {
      Page page = handler();
      res.set_content(std::move(page.body), page.contentType.c_str());
    };
  };
  impl_->server.Get("/metrics", serve(metrics));
  impl_->server.Get("/", serve(index));
  // SO_REUSEADDR alone: the library's default adds SO_REUSEPORT, with which a
  // second exporter (or any program of the same user) could bind the same
  // address and take a share of the scrapes instead of being refused.
  impl_->server.set_socket_options([](int sock) {
    const int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  impl_->server.set_payload_max_length(kMaxPayload);
  impl_->server.set_read_timeout(kReadTimeoutSeconds, 0);
  impl_->server.set_write_timeout(kWriteTimeoutSeconds, 0);
  // A handler that throws answers 500 instead of ending the program.
  impl_->server.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
    res.status = 500;
    res.set_content("internal error\n", "text/plain");
  });
}

HttpFront::~HttpFront() { Stop(); }

int HttpFront::Bind(const std::string& host, int port) {
  if (port == 0) return impl_->server.bind_to_any_port(host);
  return impl_->server.bind_to_port(host, port) ? port : -1;
}

bool HttpFront::Run() {
  impl_->inRun = true;
  bool served = true;
  if (!impl_->stopped) served = impl_->server.listen_after_bind();
  impl_->inRun = false;
  return served;
}

void HttpFront::Stop() {
  impl_->stopped = true;
  // The library's stop() does nothing until its loop has begun, so a Stop
  // that comes just as Run starts is repeated until Run has returned.
  while (impl_->inRun) {
    impl_->server.stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace exporter
