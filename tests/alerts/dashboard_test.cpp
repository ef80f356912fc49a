// The shipped Grafana dashboard and Prometheus rules against a real
// Prometheus that scrapes a real quenexporter asking two monitors (one of
// them warning, one with a stopped fan): the dashboard parses, every query of
// it is evaluated without error and finds data, for all monitors and for one,
// and every rule is evaluated without error.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bench/example_readings.h"
#include "net/lm_wire.h"
#include "tests/alerts/wait_for.h"
#include "tests/platform/temp_folder.h"
#include "tests/plugin/fake_monitor.h"
#include "tests/system/exporter_process.h"
#include "tests/system/prometheus_server.h"

namespace {

using nlohmann::json;
using testing_support::ExporterProcess;
using testing_support::PrometheusServer;
using testing_support::ReadFile;
using testing_support::TempFolder;

const std::string kDist = std::string(QUENTOR_SOURCE_DIR) + "/dist/prometheus";

// A monitor on a loopback port of its own: Test gets a status record with the
// warning flag given, Get the example board's readings with the CPU given.
class RecordedMonitor : public FakeMonitor {
 public:
  RecordedMonitor(bool warning, const char* cpu)
      : FakeMonitor([warning, cpu](UdpPeer& self, const Datagram& d) {
          if (d.bytes.size() != 1) return;
          if (d.bytes[0] == 0) {
            LMSTATUS s{};
            std::memcpy(s.Version, "1.50", 5);
            s.Running = 1;
            s.Warning = warning ? 1 : 0;
            self.SendTo(d.fromPort, Bytes(reinterpret_cast<const std::uint8_t*>(&s),
                                          reinterpret_cast<const std::uint8_t*>(&s) + sizeof s));
          } else if (d.bytes[0] == 1) {
            LMDATA r = ExampleReadings();
            std::memset(r.CPU, 0, sizeof r.CPU);
            std::memcpy(r.CPU, cpu, std::strlen(cpu));
            self.SendTo(d.fromPort, Bytes(reinterpret_cast<const std::uint8_t*>(&r),
                                          reinterpret_cast<const std::uint8_t*>(&r) + sizeof r));
          }
        }) {
    Serve();
  }
  std::string Target() const { return "127.0.0.1:" + std::to_string(Port()); }
};

// Every "expr" of the panels (rows' nested panels included).
void CollectQueries(const json& panels, std::vector<std::string>& out) {
  for (const json& p : panels) {
    if (p.contains("targets")) {
      for (const json& t : p["targets"]) {
        if (t.contains("expr")) out.push_back(t["expr"].get<std::string>());
      }
    }
    if (p.contains("panels")) CollectQueries(p["panels"], out);
  }
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

TEST(Dashboard, ParsesAsAGrafanaNineDashboardWithATargetVariable) {
  const json d = json::parse(ReadFile(kDist + "/quentor-dashboard.json"));
  EXPECT_GE(d.at("schemaVersion").get<int>(), 36);  // Grafana 9.0
  EXPECT_FALSE(d.at("uid").get<std::string>().empty());
  bool target = false;
  for (const json& v : d.at("templating").at("list")) {
    if (v.at("name") == "target") {
      target = true;
      EXPECT_EQ(v.at("type"), "query");
      EXPECT_EQ(v.at("query").at("query"), "label_values(quentor_up, target)");
    }
  }
  EXPECT_TRUE(target);
  std::vector<std::string> queries;
  CollectQueries(d.at("panels"), queries);
  const std::string all = [&] {
    std::string s;
    for (const std::string& q : queries) s += q + "\n";
    return s;
  }();
  for (const char* metric : {"quentor_temp_celsius", "quentor_fan_rpm", "quentor_in_volts", "quentor_up",
                             "quentor_warning"}) {
    EXPECT_NE(all.find(metric), std::string::npos) << metric;
  }
}

class DashboardOnPrometheus : public ::testing::Test {
 protected:
  TempFolder folder_;
};

TEST_F(DashboardOnPrometheus, EveryQueryAndRuleIsEvaluatedWithoutError) {
  RecordedMonitor calm(false, "45.5");
  RecordedMonitor hot(true, "70.0");
  ExporterProcess exporter(folder_, "exporter", {"--timeout", "300", calm.Target(), hot.Target()});
  ASSERT_GT(exporter.Port(), 0) << exporter.Process().Err();
  PrometheusServer prometheus(folder_, exporter.Port(),
                              {kDist + "/quentor-rules.yml", kDist + "/quentor-alerts.yml"});
  ASSERT_TRUE(prometheus.WaitReady()) << prometheus.Process().Err();
  // The scrapes and the recording rules have run.
  ASSERT_TRUE(prometheus.WaitFor("quentor:monitors_up:count", "2")) << prometheus.Process().Err();
  ASSERT_TRUE(prometheus.WaitFor("quentor:monitors_warning:count", "1"));
  ASSERT_TRUE(prometheus.WaitFor(
      "quentor:temp_margin_celsius{sensor=\"CPU\",target=\"" + hot.Target() + "\"}", "-10"));

  // The variable's values, as Grafana asks for label_values(quentor_up, target).
  const json labels = json::parse(
      testing_support::HttpGet(prometheus.Port(), "/api/v1/label/target/values", {{"match[]", "quentor_up"}}).body);
  ASSERT_EQ(labels.at("status"), "success");
  std::vector<std::string> targets = {calm.Target(), hot.Target()};
  std::sort(targets.begin(), targets.end());
  EXPECT_EQ(labels.at("data").get<std::vector<std::string>>(), targets);

  const json d = json::parse(ReadFile(kDist + "/quentor-dashboard.json"));
  std::vector<std::string> queries;
  CollectQueries(d.at("panels"), queries);
  ASSERT_FALSE(queries.empty());
  // "All" (the variable's allValue) and one monitor.
  const std::string choices[] = {".+", hot.Target()};
  for (const std::string& choice : choices) {
    for (const std::string& q : queries) {
      const std::string query = Replaced(q, "$target", choice);
      // Each panel's query as Grafana sends it: a range query. Asked until
      // it finds data (the scrapes go on meanwhile); an error fails at once.
      json answer;
      const bool found = testing_support::WaitFor([&] {
        const testing_support::HttpAnswer a = prometheus.RangeQuery(query);
        answer = json::parse(a.body, nullptr, false);
        if (a.status != 200 || answer.is_discarded() || answer.value("status", "") != "success") return true;
        return !answer.at("data").at("result").empty();
      }, std::chrono::seconds(30));
      ASSERT_FALSE(answer.is_discarded()) << query;
      EXPECT_EQ(answer.value("status", ""), "success") << query << "\n" << answer.dump();
      EXPECT_TRUE(found) << query << "\n" << answer.dump();
    }
  }

  // Every rule of both files has been evaluated, none with an error.
  const json rules = json::parse(testing_support::HttpGet(prometheus.Port(), "/api/v1/rules").body);
  int count = 0;
  for (const json& group : rules.at("data").at("groups")) {
    for (const json& rule : group.at("rules")) {
      ++count;
      EXPECT_EQ(rule.at("health"), "ok") << rule.dump();
      EXPECT_EQ(rule.value("lastError", ""), "") << rule.dump();
    }
  }
  EXPECT_EQ(count, 15);
  // The hot monitor's warning is pending (its "for" is a minute), once the
  // alerting group, which is evaluated on its own clock, has seen it.
  std::string pending;
  testing_support::WaitFor([&] {
    const json alerts = json::parse(testing_support::HttpGet(prometheus.Port(), "/api/v1/alerts").body);
    pending.clear();
    for (const json& a : alerts.at("data").at("alerts")) {
      pending += a.at("labels").at("alertname").get<std::string>() + " ";
    }
    return pending.find("QuentorMonitorWarning") != std::string::npos &&
           pending.find("QuentorTemperatureHigh") != std::string::npos;
  }, std::chrono::seconds(30));
  EXPECT_NE(pending.find("QuentorMonitorWarning"), std::string::npos) << pending;
  EXPECT_NE(pending.find("QuentorTemperatureHigh"), std::string::npos) << pending;
}

}  // namespace
