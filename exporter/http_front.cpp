#include "exporter/http_front.h"

#include <httplib.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "exporter/arrived_stream.h"
#include "exporter/connection_gate.h"
#include "exporter/listen_error.h"

namespace exporter {

namespace {

// A scrape request is a few hundred bytes; nothing is ever uploaded.
constexpr std::size_t kMaxPayload = 8192;
constexpr std::chrono::milliseconds kWriteTimeout{30000};

// The library's accept loop hands each connection to a task queue that runs
// process_and_close_socket; here the queue runs it at once on the accepting
// thread, and it only passes the connection on to the gate, so accepting is
// never held up.
class AtOnce : public httplib::TaskQueue {
 public:
  void enqueue(std::function<void()> fn) override { fn(); }
  void shutdown() override {}
};

class GuardedServer : public httplib::Server {
 public:
  GuardedServer() : gate_(GateLimits{}, [this](ArrivedRequest& request) { Answer(request); }) {
    new_task_queue = [] { return new AtOnce; };
  }

  // The library listens with a backlog of 5, which a burst of connections
  // overflows (the kernel then drops SYNs and clients retry a second later);
  // listen() again on the bound socket raises it.
  void RaiseBacklog() { ::listen(svr_sock_, SOMAXCONN); }

  void StopGate() { gate_.Stop(); }

 private:
  bool process_and_close_socket(socket_t sock) override {
    gate_.Admit(sock);
    return true;
  }

  // One request per connection: its answer says "Connection: close".
  void Answer(ArrivedRequest& request) {
    ArrivedStream stream(request, kWriteTimeout);
    bool closed = true;
    process_request(stream, true, closed, [](httplib::Request& req) {
      // Ranges are not served: a request for many small ranges of a page
      // would get a reply many times the page (each part with its own
      // headers). Every request gets the whole page.
      req.ranges.clear();
      req.headers.erase("Range");
    });
  }

  ConnectionGate gate_;
};

}  // namespace

struct HttpFront::Impl {
  GuardedServer server;
  std::atomic<bool> stopped{false};
  std::atomic<bool> inRun{false};
};

HttpFront::HttpFront(Handler metrics, Handler index) : impl_(std::make_unique<Impl>()) {
  const auto serve = [](const Handler& handler) {
    return [handler](const httplib::Request&, httplib::Response& res) {
      Page page = handler();
      res.status = page.status;
      res.set_content(std::move(page.body), page.contentType.c_str());
    };
  };
  impl_->server.Get("/metrics", serve(metrics));
  impl_->server.Get("/", serve(index));
  // SO_REUSEADDR alone: the library's default adds SO_REUSEPORT, with which a
  // second exporter (or any program of the same user) could bind the same
  // address and take a share of the scrapes instead of being refused.
  impl_->server.set_socket_options(SetListenOptions);
  impl_->server.set_payload_max_length(kMaxPayload);
  // A handler that throws answers 500 instead of ending the program.
  impl_->server.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
    res.status = 500;
    res.set_content("internal error\n", "text/plain");
  });
}

HttpFront::~HttpFront() { Stop(); }

int HttpFront::Bind(const std::string& host, int port, std::string& why) {
  const int bound = port == 0 ? impl_->server.bind_to_any_port(host)
                              : (impl_->server.bind_to_port(host, port) ? port : -1);
  if (bound < 0) {
    // The library's own attempt's cause, taken before anything else runs.
    const int told = errno;
    why = WhyCannotListen(host, port, told);
    return -1;
  }
  impl_->server.RaiseBacklog();
  return bound;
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
  impl_->server.StopGate();
}

}  // namespace exporter
