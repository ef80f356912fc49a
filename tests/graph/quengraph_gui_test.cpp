// quengraph on a private X session against a real monitor: quentor headless
// on a simulated board of the test's own, its UDP server on a port of its
// own, changed with quensim and paused over UDP as a user would. What the
// charts hold is read from the program's state report (QUENGRAPH_STATE),
// which it writes from its Qt objects at every redraw; the pointer is moved
// with xdotool. Every step waits for the state it asserts.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "graph/reading_text.h"
#include "graph/sample_record.h"
#include "graph/series.h"
#include "sim/board.h"
#include "tests/gui/x_session.h"
#include "tests/net/udp_peer.h"
#include "tests/platform/temp_folder.h"
#include "tests/system/example_board.h"
#include "tests/system/quentor_process.h"

namespace {

using guitest::WaitUntil;
using testing_support::ReadFile;
using testing_support::WriteFile;

struct Point {
  long long time;
  std::string value;
};

// The state report, parsed.
struct GraphState {
  long long from = 0, to = 0;
  std::map<std::string, std::map<std::string, long long>> plots;    // chart -> x, y, w, h
  std::map<std::string, std::map<std::string, long long>> buttons;  // span -> x, y, w, h
  std::string span;                                                  // the checked one
  std::map<std::string, std::vector<Point>> series;
  std::vector<std::tuple<std::string, long long, long long>> bands;
  std::map<std::string, std::string> readout;
  std::map<std::string, std::map<std::string, std::string>> stats;  // series -> n, min, max, mean
  bool valid = false;
};

std::map<std::string, std::string> Named(const std::vector<std::string>& fields) {
  std::map<std::string, std::string> out;
  for (const std::string& f : fields) {
    const auto eq = f.find('=');
    if (eq != std::string::npos) out[f.substr(0, eq)] = f.substr(eq + 1);
  }
  return out;
}

GraphState ReadState(const std::string& path) {
  GraphState s;
  std::stringstream in(ReadFile(path));
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> f;
    std::stringstream split(line);
    for (std::string part; std::getline(split, part, '\t');) f.push_back(part);
    if (f.empty()) continue;
    const auto named = Named(f);
    if (f[0] == "view") {
      s.from = std::stoll(named.at("from"));
      s.to = std::stoll(named.at("to"));
      s.valid = true;
    } else if (f[0] == "button" && f.size() >= 7) {
      for (const char* k : {"x", "y", "w", "h"}) s.buttons[f[1]][k] = std::stoll(named.at(k));
      if (named.at("checked") == "1") s.span = f[1];
    } else if (f[0] == "plot" && f.size() >= 6) {
      for (const char* k : {"x", "y", "w", "h"}) s.plots[f[1]][k] = std::stoll(named.at(k));
    } else if (f[0] == "series" && f.size() >= 3) {
      std::vector<Point>& points = s.series[f[1]];
      if (f.size() < 4) continue;
      std::stringstream list(f[3]);
      for (std::string p; std::getline(list, p, ',');) {
        const auto colon = p.find(':');
        points.push_back({std::stoll(p.substr(0, colon)), p.substr(colon + 1)});
      }
    } else if (f[0] == "band" && f.size() >= 4) {
      s.bands.emplace_back(f[1], std::stoll(named.at("from")), std::stoll(named.at("to")));
    } else if (f[0] == "stats" && f.size() >= 3) {
      s.stats[f[1]] = named;
    } else if (f[0] == "readout") {
      s.readout = named;
    }
  }
  return s;
}

class QuengraphGuiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(session_.Start(error)) << error;
    dir_ = session_.Dir();
    scenario_ = dir_ + "/board.ini";
    WriteFile(scenario_, testing_support::kExampleBoard);
    WriteFile(dir_ + "/QUENTOR.INI",
              "[QUENTOR]\nVersion=1.50\nNetwork=1\nMonitorTimer=1\nMonitorWait=100\nWarnDialog=0\n");
    ns_ = "graphgui-" + std::to_string(::getpid());
    StartMonitor();
    ASSERT_TRUE(monitor_->Running() && port_ != 0) << monitor_->Err();
    const std::string target = "127.0.0.1:" + std::to_string(port_);
    graph_ = guitest::Spawn({std::string(QUENTOR_BIN_DIR) + "/quengraph", "--interval", "1", "--timeout", "400", target},
                            {"QUENGRAPH_STATE=" + State(), "XDG_STATE_HOME=" + dir_ + "/xdg", "TZ=UTC0",
                             "QUENTOR_NAMESPACE=" + ns_},
                            dir_ + "/quengraph.log");
    ASSERT_GT(graph_, 0);
    record_ = dir_ + "/xdg/quentor/quengraph-127.0.0.1_" + std::to_string(port_) + ".record";
  }
  void TearDown() override {
    if (graph_ > 0) {
      ::kill(graph_, SIGTERM);
      ::waitpid(graph_, nullptr, 0);
    }
    if (monitor_) monitor_->Signal(SIGCONT);
    monitor_.reset();
    sim::Board::Remove(scenario_);
  }

  // The monitor's server on a port the kernel picks, which the monitor names;
  // the test goes on once it answers there.
  void StartMonitor() {
    monitor_ = std::make_unique<testing_support::QuentorProcess>(
        std::string(QUENTOR_BIN_DIR) + "/quentor",
        std::vector<std::string>{"--headless", "--board", "sim:" + scenario_, "--profile", dir_ + "/QUENTOR.INI",
                                 "--udp-port", "0"},
        ns_, dir_ + "/quentor.out", dir_ + "/quentor.err");
    port_ = monitor_->WaitForUdpPort();
    if (port_ == 0) return;
    UdpPeer client;
    for (int i = 0; i < 400 && monitor_->Running(); ++i) {
      client.SendTo(port_, {0});
      if (client.Receive(50)) return;
    }
  }
  void Command(std::uint8_t code) {
    UdpPeer client;
    std::optional<Datagram> reply;
    for (int i = 0; i < 20 && !reply; ++i) {
      client.SendTo(port_, {code});
      reply = client.Receive(500);
    }
    ASSERT_TRUE(reply) << "the monitor did not answer command " << int(code);
  }
  void Sim(const std::string& setting) {
    ASSERT_EQ(guitest::RunProgram({std::string(QUENTOR_BIN_DIR) + "/quensim", scenario_, "set", setting}), 0);
  }
  std::string State() const { return dir_ + "/state"; }
  GraphState Now() const { return ReadState(State()); }
  // Waits until the state satisfies pred; the last state read.
  template <typename Pred>
  GraphState WaitFor(Pred pred, const char* what) {
    GraphState s;
    const bool ok = WaitUntil(
        [&] {
          s = Now();
          return s.valid && pred(s);
        },
        60000);
    EXPECT_TRUE(ok) << "waited in vain for " << what << "\n" << ReadFile(State()) << ReadFile(dir_ + "/quengraph.log");
    return s;
  }
  // Clicks the span button and waits until the view shows that span. The
  // button's place is taken from a report written after the window manager
  // has shown the window where it is (a report from before may still hold
  // the place Qt asked for).
  void ChooseSpan(const std::string& word, long long lengthMs) {
    const std::string title = "History graph of 127.0.0.1:" + std::to_string(port_);
    std::optional<guitest::XRect> client;
    ASSERT_TRUE(WaitUntil(
        [&] {
          const std::vector<std::uint32_t> windows = session_.WindowsTitled(title);
          if (windows.empty() || !session_.IsViewable(windows[0])) return false;
          client = session_.ClientGeometry(windows[0]);
          return client.has_value();
        },
        30000))
        << "the window was not shown";
    const GraphState s = WaitFor(
        [&](const GraphState& st) {
          if (st.buttons.count(word) == 0) return false;
          const auto& b = st.buttons.at(word);
          return b.at("x") >= client->x && b.at("y") >= client->y && b.at("x") + b.at("w") <= client->x + client->width &&
                 b.at("y") + b.at("h") <= client->y + client->height;
        },
        "the span buttons inside the shown window");
    const auto& b = s.buttons.at(word);
    ASSERT_TRUE(session_.Xdotool({"mousemove", std::to_string(b.at("x") + b.at("w") / 2),
                                  std::to_string(b.at("y") + b.at("h") / 2), "click", "1"}));
    WaitFor([&](const GraphState& st) { return st.span == word && st.to - st.from == lengthMs; }, "the span chosen");
  }
  static bool Last(const GraphState& s, const char* series, const char* value) {
    const auto it = s.series.find(series);
    return it != s.series.end() && !it->second.empty() && it->second.back().value == value;
  }
  // The record quengraph keeps of what it asked: time -> sample.
  std::map<long long, graph::Sample> Record() const {
    std::map<long long, graph::Sample> out;
    std::stringstream in(ReadFile(record_));
    for (std::string line; std::getline(in, line);) {
      graph::Sample s;
      if (graph::SampleRecord::ParseLine(line, s)) out[s.time] = s;
    }
    return out;
  }
  static std::string Text(const graph::Sample& s, const char* series) {
    const std::size_t i = graph::SeriesIndex(series);
    return s.Has(i) ? graph::FormatReading(s.values[i], graph::kSeries[i].decimals) : "-";
  }

  guitest::XSession session_;
  std::string dir_, scenario_, ns_, record_;
  std::uint16_t port_ = 0;
  std::unique_ptr<testing_support::QuentorProcess> monitor_;
  pid_t graph_ = -1;
};

TEST_F(QuengraphGuiTest, TheSeriesHoldTheValuesAskedAtTheTimesAsked) {
  ChooseSpan("10m", 600000);  // about half a second a pixel: every ask is a point of its own
  WaitFor([](const GraphState& s) { return s.series.at("CPU").size() >= 3 && Last(s, "CPU", "45.5"); },
          "three CPU points at 45.5");
  Sim("LM75:0x49.TEMP=50");
  Sim("LM75:0x48.TEMP=41.5");
  const GraphState s = WaitFor([](const GraphState& st) { return Last(st, "CPU", "50.0") && Last(st, "PWR", "41.5"); },
                               "CPU 50.0 and PWR 41.5");
  const std::map<long long, graph::Sample> record = Record();
  ASSERT_FALSE(record.empty());
  // The record may already hold an ask that the window had not drawn when it
  // wrote the report: the asks up to the newest drawn one are compared.
  const long long drawn = s.series.at("CPU").back().time;
  // Every drawn point is an ask of the record, at its time and with its value,
  // and every ask in the view is drawn.
  for (const char* name : {"CPU", "PWR", "SYS", "Fan1", "Fan2", "Fan3", "VID", "+5V", "-12V"}) {
    const std::vector<Point>& points = s.series.at(name);
    std::size_t inView = 0;
    for (const auto& [time, sample] : record) {
      if (time >= s.from && time <= drawn && sample.Has(graph::SeriesIndex(name))) ++inView;
    }
    EXPECT_EQ(points.size(), inView) << name;
    for (const Point& p : points) {
      const auto it = record.find(p.time);
      ASSERT_NE(it, record.end()) << name << " at " << p.time << " was never asked";
      EXPECT_EQ(p.value, Text(it->second, name)) << name << " at " << p.time;
    }
  }
  // Minimum, maximum and mean of the span, from every ask in it.
  for (const char* name : {"CPU", "PWR", "Fan1"}) {
    const std::size_t k = graph::SeriesIndex(name);
    std::size_t n = 0;
    float lo = 1e9f, hi = -1e9f;
    double sum = 0;
    for (const auto& [time, sample] : record) {
      if (time < s.from || time > drawn || !sample.Has(k)) continue;
      ++n;
      lo = std::min(lo, sample.values[k]);
      hi = std::max(hi, sample.values[k]);
      sum += sample.values[k];
    }
    const auto& st = s.stats.at(name);
    EXPECT_EQ(st.at("n"), std::to_string(n)) << name;
    EXPECT_EQ(st.at("min"), graph::FormatReading(lo, graph::kSeries[k].decimals)) << name;
    EXPECT_EQ(st.at("max"), graph::FormatReading(hi, graph::kSeries[k].decimals)) << name;
    EXPECT_NEAR(std::stod(st.at("mean")), sum / static_cast<double>(n), 0.01) << name;
  }
  EXPECT_EQ(s.stats.at("CPU").at("max"), "50.0");
  EXPECT_EQ(s.stats.at("CPU").at("min"), "45.5");
  // The example board's other readings, and the switch from 45.5 to 50.0 once.
  EXPECT_EQ(s.series.at("Fan1").back().value, "4500");
  EXPECT_EQ(s.series.at("+5V").back().value, "5.01");
  EXPECT_EQ(s.series.at("-12V").back().value, "-12.02");
  int switches = 0;
  const std::vector<Point>& cpu = s.series.at("CPU");
  for (std::size_t i = 1; i < cpu.size(); ++i) {
    EXPECT_LT(cpu[i - 1].time, cpu[i].time);
    EXPECT_TRUE(cpu[i].value == "45.5" || cpu[i].value == "50.0") << cpu[i].value;
    switches += cpu[i].value != cpu[i - 1].value;
  }
  EXPECT_EQ(switches, 1);
}

// The three plots stand on one time axis: the same left edge and width,
// whatever their value labels; and a wheel step zooms to a span of no
// button, which then unchecks them all, until a step back.
TEST_F(QuengraphGuiTest, TheChartsShareOneTimeAxisAndAZoomUnchecksTheSpanButtons) {
  ChooseSpan("10m", 600000);
  const auto aligned = [](const GraphState& st) {
    if (st.plots.size() != 3) return false;
    const auto& t = st.plots.at("temperatures");
    for (const char* chart : {"fans", "voltages"}) {
      const auto& p = st.plots.at(chart);
      if (p.at("x") != t.at("x") || p.at("w") != t.at("w")) return false;
    }
    return t.at("w") > 100;
  };
  GraphState s = WaitFor([&](const GraphState& st) { return aligned(st) && st.series.at("Fan1").size() >= 2; },
                         "the three plots on one time axis");
  const auto& plot = s.plots.at("fans");
  const std::string x = std::to_string(plot.at("x") + plot.at("w") / 2);
  const std::string y = std::to_string(plot.at("y") + plot.at("h") / 2);
  ASSERT_TRUE(session_.Xdotool({"mousemove", x, y, "click", "4"}));  // the wheel, away from the user: in
  s = WaitFor([&](const GraphState& st) { return st.to - st.from == 480000 && aligned(st); },
              "a span of eight minutes, on one time axis");
  EXPECT_EQ(s.span, "") << "a span button is checked for a span it does not have";
  ASSERT_TRUE(session_.Xdotool({"mousemove", x, y, "click", "5"}));
  WaitFor([](const GraphState& st) { return st.to - st.from == 600000 && st.span == "10m"; },
          "ten minutes again, its button checked");
}

TEST_F(QuengraphGuiTest, PausedWarningAndSilentMonitorsShowTheirBands) {
  WaitFor([](const GraphState& s) { return s.series.at("CPU").size() >= 2; }, "two CPU points");
  Command(3);  // Stop: the monitor pauses
  GraphState s = WaitFor(
      [](const GraphState& st) {
        for (const auto& [kind, from, to] : st.bands) {
          if (kind == "paused" && to - from >= 2000) return true;
        }
        return false;
      },
      "a paused band of two seconds");
  Command(2);  // Start
  long long pausedFrom = 0, pausedTo = 0;
  s = WaitFor(
      [&](const GraphState& st) {
        for (const auto& [kind, from, to] : st.bands) {
          if (kind == "paused") pausedFrom = from, pausedTo = to;
        }
        return pausedTo > 0 && !st.series.at("CPU").empty() && st.series.at("CPU").back().time > pausedTo;
      },
      "a CPU point after the pause");
  // No point lies inside the pause: no value there at all, never a zero.
  for (const auto& [name, points] : s.series) {
    for (const Point& p : points) EXPECT_FALSE(p.time > pausedFrom && p.time < pausedTo) << name << " " << p.time;
  }

  Sim("LM75:0x49.TEMP=70");  // at or above WarnCPUTemp's default 60
  WaitFor(
      [](const GraphState& st) {
        for (const auto& [kind, from, to] : st.bands) {
          if (kind == "warning") return Last(st, "CPU", "70.0");
        }
        return false;
      },
      "a warning band with CPU 70.0");
  Sim("LM75:0x49.TEMP=45.5");

  monitor_->Signal(SIGSTOP);  // the monitor stops answering
  s = WaitFor(
      [](const GraphState& st) {
        for (const auto& [kind, from, to] : st.bands) {
          if (kind == "silent" && to - from >= 2000) return true;
        }
        return false;
      },
      "a silent band of two seconds");
  long long silentFrom = 0;
  for (const auto& [kind, from, to] : s.bands) {
    if (kind == "silent") silentFrom = from;
  }
  for (const auto& [name, points] : s.series) {
    for (const Point& p : points) EXPECT_LT(p.time, silentFrom) << name << ": a point while nobody answered";
  }
  monitor_->Signal(SIGCONT);
  WaitFor([&](const GraphState& st) { return !st.series.at("CPU").empty() && st.series.at("CPU").back().time > silentFrom; },
          "CPU points again after the silence");
  session_.Screenshot(guitest::ScreenshotDir() + "/quengraph-bands.png");
}

TEST_F(QuengraphGuiTest, ThePointerShowsTheTimeAndEveryValueOfThatMoment) {
  ChooseSpan("10m", 600000);
  WaitFor([](const GraphState& s) { return s.series.at("CPU").size() >= 3; }, "three CPU points");
  Sim("LM75:0x49.TEMP=47.0");
  Sim("LM78.FAN1=150");  // fan 1 at half its speed
  WaitFor([](const GraphState& s) { return Last(s, "CPU", "47.0") && s.series.at("CPU").size() >= 6; },
          "CPU 47.0 among six points");
  Sim("LM75:0x49.TEMP=48.5");
  GraphState s = WaitFor([](const GraphState& st) { return Last(st, "CPU", "48.5"); }, "CPU 48.5");
  // A moment in the middle of the points, under the pointer on the voltages chart.
  const std::vector<Point>& cpu = s.series.at("CPU");
  const long long target = cpu[cpu.size() / 2].time;
  const auto& plot = s.plots.at("voltages");
  const long long x = plot.at("x") + (target - s.from) * plot.at("w") / (s.to - s.from);
  const long long y = plot.at("y") + plot.at("h") / 2;
  ASSERT_TRUE(session_.Xdotool({"mousemove", std::to_string(x), std::to_string(y)}));
  s = WaitFor([](const GraphState& st) { return st.readout.count("at") && st.readout.at("time") != "-"; },
              "a read-out");
  // The pointer's moment is the target, to two pixels and the seconds the
  // view (which follows the present) may have moved on since; the read-out
  // is the ask nearest to it.
  const long long at = std::stoll(s.readout.at("at"));
  EXPECT_LE(std::llabs(at - target), 2 * (s.to - s.from) / plot.at("w") + 5000);
  const long long time = std::stoll(s.readout.at("time"));
  EXPECT_LE(std::llabs(time - at), 1000);
  const std::map<long long, graph::Sample> record = Record();
  const auto it = record.find(time);
  ASSERT_NE(it, record.end()) << "the read-out's moment was never asked";
  for (const graph::SeriesInfo& info : graph::kSeries) {
    EXPECT_EQ(s.readout.at(info.name), Text(it->second, info.name)) << info.name;
  }
  session_.Screenshot(guitest::ScreenshotDir() + "/quengraph-pointer.png");
}

}  // namespace
