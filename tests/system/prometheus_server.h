// A real Prometheus server (Debian's prometheus package) for the exporter's
// system test: its own configuration, storage in the test's folder, the web
// API on a free loopback port, scraping one job every second.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/platform/temp_folder.h"
#include "tests/system/exporter_process.h"
#include "tests/system/quentor_process.h"

namespace testing_support {

// A TCP port of 127.0.0.1 that was free a moment ago (bound and released).
inline int FreeTcpPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = 0;
  if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0) {
    port = ntohs(a.sin_port);
  }
  if (fd >= 0) ::close(fd);
  return port;
}

class PrometheusServer {
 public:
  // Scrapes http://127.0.0.1:targetPort/metrics every second.
  PrometheusServer(const TempFolder& folder, int targetPort) {
    const std::string config = folder.File("prometheus.yml");
    WriteFile(config,
              "global:\n  scrape_interval: 1s\n  scrape_timeout: 1s\n  evaluation_interval: 1s\n"
              "scrape_configs:\n  - job_name: quentor\n    static_configs:\n"
              "      - targets: ['127.0.0.1:" + std::to_string(targetPort) + "']\n");
    port_ = FreeTcpPort();
    process_ = std::make_unique<QuentorProcess>(
        "/usr/bin/prometheus",
        std::vector<std::string>{"--config.file=" + config, "--storage.tsdb.path=" + folder.File("tsdb"),
                                 "--web.listen-address=127.0.0.1:" + std::to_string(port_),
                                 "--log.level=warn"},
        "prometheus", folder.File("prometheus.out"), folder.File("prometheus.err"));
  }

  // Waits until the web API says it is ready; false when it ended first.
  bool WaitReady(std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline && process_->Running()) {
      if (HttpGet(port_, "/-/ready").status == 200) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  // The value text of an instant query's only sample, or nothing.
  std::optional<std::string> Instant(const std::string& query) const {
    const HttpAnswer a = HttpGet(port_, "/api/v1/query", {{"query", query}});
    std::smatch m;
    if (a.status != 200 || !std::regex_search(a.body, m, std::regex("\"value\":\\[[0-9.]+,\"([^\"]*)\"\\]"))) {
      return std::nullopt;
    }
    return m[1].str();
  }

  // Every (time in ms, value text) of a range selector's one series, oldest first.
  std::vector<std::pair<long long, std::string>> Samples(const std::string& rangeQuery) const {
    std::vector<std::pair<long long, std::string>> out;
    const HttpAnswer a = HttpGet(port_, "/api/v1/query", {{"query", rangeQuery}});
    if (a.status != 200) return out;
    const std::regex sample("\\[([0-9]+)(?:\\.([0-9]{1,3}))?,\"([^\"]*)\"\\]");
    for (auto it = std::sregex_iterator(a.body.begin(), a.body.end(), sample); it != std::sregex_iterator(); ++it) {
      std::string fraction = (*it)[2].str();
      fraction.resize(3, '0');
      out.emplace_back(std::stoll((*it)[1]) * 1000 + std::stoll(fraction), (*it)[3].str());
    }
    return out;
  }

  // Asks query until its value is want; false when the limit passed first.
  bool WaitFor(const std::string& query, const std::string& want,
               std::chrono::seconds limit = std::chrono::seconds(60)) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      if (Instant(query) == want) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  QuentorProcess& Process() { return *process_; }

 private:
  std::unique_ptr<QuentorProcess> process_;
  int port_ = 0;
};

}  // namespace testing_support
