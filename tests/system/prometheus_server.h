// A real Prometheus server (Debian's prometheus package) for the exporter's
// system tests: its own configuration, storage in the test's folder, the web
// API on a loopback port of its own choosing (port 0, read back from the
// kernel), scraping one job every second and evaluating the rule files given.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/platform/temp_folder.h"
#include "tests/system/exporter_process.h"
#include "tests/system/quentor_process.h"

namespace testing_support {

// The port of the one TCP socket that process pid listens on (found through
// its descriptors in /proc/PID/fd and the kernel's table /proc/net/tcp), or 0
// while it listens on none. This is how a server started on port 0 is found.
inline int ListeningTcpPort(pid_t pid) {
  std::vector<std::string> inodes;
  const std::string fdDir = "/proc/" + std::to_string(pid) + "/fd";
  if (DIR* dir = ::opendir(fdDir.c_str())) {
    while (const dirent* e = ::readdir(dir)) {
      char target[64];
      const ssize_t n = ::readlink((fdDir + "/" + e->d_name).c_str(), target, sizeof target - 1);
      if (n <= 0) continue;
      const std::string link(target, static_cast<std::size_t>(n));
      if (link.rfind("socket:[", 0) == 0) inodes.push_back(link.substr(8, link.size() - 9));
    }
    ::closedir(dir);
  }
  std::istringstream table(ReadFile("/proc/net/tcp"));
  std::string line;
  std::getline(table, line);  // the heading
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
    fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
    if (state != "0A") continue;  // TCP_LISTEN
    for (const std::string& mine : inodes) {
      if (mine == inode) return std::stoi(local.substr(local.find(':') + 1), nullptr, 16);
    }
  }
  return 0;
}

class PrometheusServer {
 public:
  // Scrapes http://127.0.0.1:targetPort/metrics every second; evaluates the
  // rules of ruleFiles every second.
  PrometheusServer(const TempFolder& folder, int targetPort, const std::vector<std::string>& ruleFiles = {}) {
    const std::string config = folder.File("prometheus.yml");
    std::string rules;
    if (!ruleFiles.empty()) rules = "rule_files:\n";
    for (const std::string& f : ruleFiles) rules += "  - '" + f + "'\n";
    WriteFile(config,
              "global:\n  scrape_interval: 1s\n  scrape_timeout: 1s\n  evaluation_interval: 1s\n" + rules +
              "scrape_configs:\n  - job_name: quentor\n    static_configs:\n"
              "      - targets: ['127.0.0.1:" + std::to_string(targetPort) + "']\n");
    process_ = std::make_unique<QuentorProcess>(
        "/usr/bin/prometheus",
        std::vector<std::string>{"--config.file=" + config, "--storage.tsdb.path=" + folder.File("tsdb"),
                                 "--web.listen-address=127.0.0.1:0", "--log.level=warn"},
        "prometheus", folder.File("prometheus.out"), folder.File("prometheus.err"));
  }

  // Waits until the web API says it is ready; false when it ended first.
  bool WaitReady(std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline && process_->Running()) {
      if (port_ == 0) port_ = ListeningTcpPort(process_->Pid());
      if (port_ != 0 && HttpGet(port_, "/-/ready").status == 200) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  // The whole answer of an instant query (JSON).
  HttpAnswer Query(const std::string& query) const {
    return HttpGet(port_, "/api/v1/query", {{"query", query}});
  }
  // The whole answer of a range query over the last minute (and the next
  // seconds), one step a second.
  HttpAnswer RangeQuery(const std::string& query) const {
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch()).count();
    return HttpGet(port_, "/api/v1/query_range",
                   {{"query", query}, {"start", std::to_string(now - 60)}, {"end", std::to_string(now + 5)},
                    {"step", "1"}});
  }

  // The value text of an instant query's only sample, or nothing.
  std::optional<std::string> Instant(const std::string& query) const {
    const HttpAnswer a = Query(query);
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
  int Port() const { return port_; }

 private:
  std::unique_ptr<QuentorProcess> process_;
  int port_ = 0;
};

}  // namespace testing_support
