// quenexporter as a separate process for the whole-program tests: started on
// 127.0.0.1 with a free port of its own choosing (--listen 127.0.0.1:0, the
// port read from its start-up line), and plain HTTP requests to it.
#pragma once

#include <httplib.h>

#include <chrono>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "tests/system/quentor_process.h"

namespace testing_support {

inline std::string QuenexporterPath() { return std::string(QUENTOR_BIN_DIR) + "/quenexporter"; }

struct HttpAnswer {
  int status = -1;  // -1: no answer
  std::string body;
  std::string contentType;
};

inline HttpAnswer HttpGet(int port, const std::string& path, const httplib::Params& params = {}) {
  httplib::Client client("127.0.0.1", port);
  client.set_read_timeout(30, 0);
  HttpAnswer out;
  const httplib::Result r = client.Get(path.c_str(), params, httplib::Headers{});
  if (!r) return out;
  out.status = r->status;
  out.body = r->body;
  out.contentType = r->get_header_value("Content-Type");
  return out;
}

class ExporterProcess {
 public:
  // quenexporter --listen 127.0.0.1:0 ARGS...; output to NAME.out/NAME.err in folder.
  ExporterProcess(const TempFolder& folder, const std::string& name, const std::vector<std::string>& args) {
    std::vector<std::string> all = {"--listen", "127.0.0.1:0"};
    all.insert(all.end(), args.begin(), args.end());
    process_ = std::make_unique<QuentorProcess>(QuenexporterPath(), all, "exporter-" + name,
                                                folder.File(name + ".out"), folder.File(name + ".err"));
    if (!process_->WaitForError("listening on 127.0.0.1:")) return;
    std::smatch m;
    const std::string err = process_->Err();
    if (std::regex_search(err, m, std::regex("listening on 127\\.0\\.0\\.1:([0-9]+),"))) port_ = std::stoi(m[1]);
  }

  // The port it serves on, 0 when it did not start.
  int Port() const { return port_; }
  QuentorProcess& Process() { return *process_; }
  HttpAnswer Metrics() const { return HttpGet(port_, "/metrics"); }

 private:
  std::unique_ptr<QuentorProcess> process_;
  int port_ = 0;
};

}  // namespace testing_support
