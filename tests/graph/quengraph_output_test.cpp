// quengraph --output as a user runs it for a report: no display at all, a
// known history log and a record of its own, and the picture read back (the
// SVG's drawn lines parsed, the PNG's size from its header).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "graph/sample_record.h"
#include "graph/series.h"
#include "tests/platform/temp_folder.h"
#include "tests/system/quentor_process.h"

namespace {

using graph::kSeries;
using graph::SeriesIndex;
using testing_support::QuentorProcess;
using testing_support::ReadFile;
using testing_support::TempFolder;
using testing_support::WriteFile;

struct XY {
  double x;
  double y;
};

// The two-point polylines Qt draws into the SVG, per stroke colour, in the
// order drawn, moved by their group's transform (one group per chart, and
// one per line of a series broken by a gap).
std::map<unsigned, std::vector<std::pair<XY, XY>>> DrawnStrokes(const std::string& svg) {
  std::map<unsigned, std::vector<std::pair<XY, XY>>> strokes;
  const std::regex group(R"re(<g fill="none" stroke="#([0-9a-f]{6})"[^>]*transform="matrix\(1,0,0,1,([-0-9.e]+),([-0-9.e]+)\)")re");
  const std::regex polyline(R"re(<polyline[^>]*points="([-0-9.e]+),([-0-9.e]+) ([-0-9.e]+),([-0-9.e]+) ")re");
  for (auto g = std::sregex_iterator(svg.begin(), svg.end(), group); g != std::sregex_iterator(); ++g) {
    const unsigned colour = static_cast<unsigned>(std::stoul((*g)[1].str(), nullptr, 16));
    const double dx = std::stod((*g)[2].str());
    const double dy = std::stod((*g)[3].str());
    const std::size_t from = static_cast<std::size_t>(g->position() + g->length());
    const std::size_t end = svg.find("</g>", from);
    const std::string body = svg.substr(from, end - from);
    for (auto p = std::sregex_iterator(body.begin(), body.end(), polyline); p != std::sregex_iterator(); ++p) {
      const XY a{std::stod((*p)[1].str()) + dx, std::stod((*p)[2].str()) + dy};
      const XY b{std::stod((*p)[3].str()) + dx, std::stod((*p)[4].str()) + dy};
      strokes[colour].emplace_back(a, b);
    }
  }
  return strokes;
}

// The strokes per colour chained into the points of the line.
std::map<unsigned, std::vector<XY>> DrawnLines(const std::string& svg) {
  std::map<unsigned, std::vector<XY>> lines;
  for (const auto& [colour, strokes] : DrawnStrokes(svg)) {
    std::vector<XY>& points = lines[colour];
    for (const auto& [a, b] : strokes) {
      if (points.empty() || std::fabs(points.back().x - a.x) > 0.01 || std::fabs(points.back().y - a.y) > 0.01) {
        points.push_back(a);
      }
      points.push_back(b);
    }
  }
  std::erase_if(lines, [](const auto& entry) { return entry.second.empty(); });
  return lines;
}

// The state report's lines (QUENGRAPH_STATE), split at the tabs.
std::vector<std::vector<std::string>> StateLines(const std::string& text) {
  std::vector<std::vector<std::string>> out;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> fields;
    std::stringstream split(line);
    for (std::string f; std::getline(split, f, '\t');) fields.push_back(f);
    if (!fields.empty()) out.push_back(fields);
  }
  return out;
}

// The value of NAME=VALUE among the fields, or empty.
std::string Field(const std::vector<std::string>& fields, const std::string& name) {
  for (const std::string& f : fields) {
    if (f.rfind(name + "=", 0) == 0) return f.substr(name.size() + 1);
  }
  return {};
}

class QuengraphOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder_.Path().empty());
    // The log's last line an hour ago, in the test's own time zone (UTC).
    start_ = std::time(nullptr) - 3600;
    std::string log;
    for (int i = 0; i < 40; ++i) {
      const std::time_t t = start_ + 2 * i;
      std::tm tm{};
      gmtime_r(&t, &tm);
      char line[160];
      std::snprintf(line, sizeof line, "%02d/%02d/%02d %02d:%02d:%02d  %.1f 38.0 30.0 2.80 1.50 3.30 5.01 -4.99 12.00 -12.02\n",
                    tm.tm_year % 100, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, 45.5 + 0.5 * i);
      log += line;
      if (i == 4) log += "a line the monitor never wrote\n";
    }
    WriteFile(folder_.File("history.log"), log);
    // The own record of 127.0.0.1:10005: ten samples right after the log, with fans.
    const std::string dir = folder_.File("state/quentor");
    ASSERT_EQ(std::system(("mkdir -p " + dir).c_str()), 0);
    std::string record;
    for (int i = 0; i < 10; ++i) {
      graph::Sample s;
      s.time = (static_cast<graph::TimeMs>(start_) + 80 + 2 * i) * 1000;
      s.values[SeriesIndex("Fan1")] = static_cast<float>(4000 + 100 * i);
      s.values[SeriesIndex("CPU")] = 65.5f;
      record += graph::SampleRecord::FormatLine(s) + "\n";
    }
    WriteFile(dir + "/quengraph-127.0.0.1_10005.record", record);
  }

  // Runs quengraph without a display; its exit status, standard error in err.
  int Run(const std::vector<std::string>& args, std::string& err, const std::vector<std::string>& env = {}) {
    static int runs = 0;
    const std::string name = "run" + std::to_string(runs++);
    std::vector<std::string> all = {"TZ=UTC0", "XDG_STATE_HOME=" + folder_.File("state"), "HOME=" + folder_.Path(),
                                    "XDG_RUNTIME_DIR=" + folder_.Path(), "QT_QPA_PLATFORM="};
    all.insert(all.end(), env.begin(), env.end());
    QuentorProcess p(std::string(QUENTOR_BIN_DIR) + "/quengraph", args, "graph", folder_.File(name + ".out"),
                     folder_.File(name + ".err"), std::nullopt, all);
    const int status = p.Wait(std::chrono::seconds(120));
    err = p.Err();
    return status;
  }

  TempFolder folder_;
  std::time_t start_ = 0;
};

TEST_F(QuengraphOutputTest, TheSvgHoldsTheLogsAndTheRecordsPoints) {
  std::string err;
  const std::string svg = folder_.File("graph.svg");
  ASSERT_EQ(Run({"--log", folder_.File("history.log"), "--output", svg, "--span", "10m"}, err), 0) << err;
  // One line about the one line of the log that could not be used, nothing else.
  EXPECT_EQ(err, "quengraph: " + folder_.File("history.log") +
                     ": 1 of 41 lines could not be read (the first is line 6); the other lines are plotted\n");
  const auto lines = DrawnLines(ReadFile(svg));

  // CPU: the log's 40 lines rising 0.5 degrees every 2 s, then the record's
  // ten samples at 65.5: 50 points, evenly spaced, rising evenly.
  const std::vector<XY>& cpu = lines.at(kSeries[SeriesIndex("CPU")].colour);
  ASSERT_EQ(cpu.size(), 50u);
  const double dx = cpu[1].x - cpu[0].x;
  const double dy = cpu[1].y - cpu[0].y;
  ASSERT_GT(dx, 0.5);
  ASSERT_LT(dy, -0.1);  // a higher value is drawn higher up
  for (std::size_t i = 1; i < 40; ++i) {
    EXPECT_NEAR(cpu[i].x - cpu[i - 1].x, dx, 0.01) << i;
    EXPECT_NEAR(cpu[i].y - cpu[i - 1].y, dy, 0.01) << i;
  }
  // 65.5 is one step (0.5) above the log's last 65.0, 80 s after the log's first line.
  EXPECT_NEAR(cpu[40].y - cpu[39].y, dy, 0.01);
  EXPECT_NEAR(cpu[40].x - cpu[0].x, 40 * dx, 0.05);  // the SVG's six digits
  for (std::size_t i = 41; i < 50; ++i) EXPECT_NEAR(cpu[i].y, cpu[40].y, 0.01);

  // PWR: 38.0 throughout the log, 15 steps of 0.5 below CPU's first 45.5, at
  // the same moments; the record has no PWR, so its line ends with the log.
  const std::vector<XY>& pwr = lines.at(kSeries[SeriesIndex("PWR")].colour);
  ASSERT_EQ(pwr.size(), 40u);
  for (std::size_t i = 0; i < 40; ++i) {
    EXPECT_NEAR(pwr[i].x, cpu[i].x, 0.01);
    EXPECT_NEAR(pwr[i].y, cpu[0].y - 15 * dy, 0.01);
  }
  // The voltages chart has the log's -12V; the fans chart the record's Fan1, rising 100 rpm a step.
  EXPECT_EQ(lines.at(kSeries[SeriesIndex("-12V")].colour).size(), 40u);
  const std::vector<XY>& fan = lines.at(kSeries[SeriesIndex("Fan1")].colour);
  ASSERT_EQ(fan.size(), 10u);
  for (std::size_t i = 2; i < fan.size(); ++i) EXPECT_NEAR(fan[i].y - fan[i - 1].y, fan[1].y - fan[0].y, 0.01);
  EXPECT_EQ(lines.count(kSeries[SeriesIndex("Fan2")].colour), 0u);  // never measured: no line, no zeros
}

// The dashed threshold lines of a profile: their heights, in the scale of the CPU line.
TEST_F(QuengraphOutputTest, TheProfilesThresholdsAreDrawnAtTheirValues) {
  WriteFile(folder_.File("QUENTOR.INI"), "[QUENTOR]\nWarnCPUTemp=55\nWarnPWRTemp=316\nWarnFan1=1\n");
  std::string err;
  const std::string path = folder_.File("limits.svg");
  ASSERT_EQ(Run({"--log", folder_.File("history.log"), "--profile", folder_.File("QUENTOR.INI"), "--output", path,
                 "--span", "10m"},
                err),
            0)
      << err;
  const std::string svg = ReadFile(path);
  const auto lines = DrawnLines(svg);
  const std::vector<XY>& cpu = lines.at(kSeries[SeriesIndex("CPU")].colour);
  ASSERT_GE(cpu.size(), 2u);
  const double dy = cpu[1].y - cpu[0].y;  // 0.5 degrees
  const std::regex dashed(
      R"re(<g fill="none" stroke="#([0-9a-f]{6})"[^>]*stroke-dasharray[^>]*transform="matrix\(1,0,0,1,([-0-9.e]+),([-0-9.e]+)\)"[^>]*>\s*<path[^>]*d="M([-0-9.e]+),([-0-9.e]+) L([-0-9.e]+),([-0-9.e]+)")re");
  std::vector<double> heights;
  std::vector<unsigned> colours;
  for (auto m = std::sregex_iterator(svg.begin(), svg.end(), dashed); m != std::sregex_iterator(); ++m) {
    EXPECT_EQ((*m)[5].str(), (*m)[7].str());  // level
    heights.push_back(std::stod((*m)[3].str()) + std::stod((*m)[5].str()));
    colours.push_back(static_cast<unsigned>(std::stoul((*m)[1].str(), nullptr, 16)));
  }
  // Each in its own series' colour.
  EXPECT_EQ(colours, (std::vector<unsigned>{kSeries[SeriesIndex("CPU")].colour, kSeries[SeriesIndex("PWR")].colour,
                                            kSeries[SeriesIndex("SYS")].colour, kSeries[SeriesIndex("Fan1")].colour}));
  // CPU 55, PWR 316 kept as 60 (its low 8 bits), SYS at its default 60, and fan 1 at 0 rpm.
  ASSERT_EQ(heights.size(), 4u) << svg.size();
  EXPECT_NEAR(heights[0], cpu[0].y + 19 * dy, 0.05);
  EXPECT_NEAR(heights[1], cpu[0].y + 29 * dy, 0.05);
  EXPECT_NEAR(heights[2], cpu[0].y + 29 * dy, 0.05);
}

// A record with a restart in it: a warning at -5 h, then nothing until -1 h.
// The warning band is one interval wide, the CPU line is two lines with no
// stroke across the four hours, and the three plots share their left and
// right edges.
TEST_F(QuengraphOutputTest, ARestartGapHasNoBandAndNoLineAcrossIt) {
  const graph::TimeMs now = static_cast<graph::TimeMs>(std::time(nullptr)) * 1000;
  const graph::TimeMs hour = 3600 * 1000;
  std::string record;
  const auto add = [&](graph::TimeMs t, graph::SampleState state, float cpu) {
    graph::Sample s;
    s.time = t;
    s.state = state;
    s.values[SeriesIndex("CPU")] = cpu;
    s.values[SeriesIndex("Fan1")] = 4000;
    s.values[SeriesIndex("+5V")] = 5.01f;
    record += graph::SampleRecord::FormatLine(s) + "\n";
  };
  const graph::TimeMs warned = now - 5 * hour;
  add(warned - 2000, graph::SampleState::Measuring, 40.0f);
  add(warned, graph::SampleState::Warning, 61.0f);
  for (int i = 0; i < 1800; ++i) {
    add(now - hour + i * 2000, graph::SampleState::Measuring, 45.0f + static_cast<float>(i % 7));
  }
  WriteFile(folder_.File("state/quentor/quengraph-127.0.0.1_10005.record"), record);
  std::string err;
  const std::string svg = folder_.File("gap.svg");
  ASSERT_EQ(Run({"--output", svg, "--span", "6h"}, err, {"QUENGRAPH_STATE=" + folder_.File("gap.state")}), 0) << err;
  EXPECT_EQ(err, "");

  std::vector<std::vector<std::string>> bands, cpuLines;
  std::map<std::string, std::vector<std::string>> plots;
  for (const auto& f : StateLines(ReadFile(folder_.File("gap.state")))) {
    if (f[0] == "band") bands.push_back(f);
    if (f[0] == "series" && f.size() >= 4 && f[1] == "CPU") cpuLines.push_back(f);
    if (f[0] == "plot") plots[f[1]] = f;
  }
  ASSERT_EQ(bands.size(), 1u);
  EXPECT_EQ(bands[0][1], "warning");
  EXPECT_EQ(Field(bands[0], "from"), std::to_string(warned));
  EXPECT_EQ(Field(bands[0], "to"), std::to_string(warned + 2000));
  // Two lines: the two samples before the gap, and those after it.
  ASSERT_EQ(cpuLines.size(), 2u);
  EXPECT_EQ(cpuLines[0][3], std::to_string(warned - 2000) + ":40.0," + std::to_string(warned) + ":61.0");
  EXPECT_EQ(cpuLines[1][3].rfind(std::to_string(now - hour) + ":45.0,", 0), 0u) << cpuLines[1][3];

  // In the picture: the key of the bands' colours (the warning band's own
  // colour is painted twice, band and key), and no stroke of any series
  // crosses the gap.
  const std::string picture = ReadFile(svg);
  for (const char* text : {">warning<", ">not answering<", ">paused<"}) {
    EXPECT_NE(picture.find(text), std::string::npos) << text;
  }
  const auto fills = [&](const std::string& colour) {
    std::size_t n = 0;
    for (std::size_t at = picture.find("fill=\"" + colour + "\" fill-opacity=\"0.235294\""); at != std::string::npos;
         at = picture.find("fill=\"" + colour + "\" fill-opacity=\"0.235294\"", at + 1)) {
      ++n;
    }
    return n;
  };
  EXPECT_GE(fills("#e67800"), 2u);
  EXPECT_GE(fills("#c80000"), 1u);
  EXPECT_GE(fills("#787878"), 1u);
  const auto strokes = DrawnStrokes(picture);
  for (const char* name : {"CPU", "Fan1", "+5V"}) {
    const auto& lines = strokes.at(kSeries[SeriesIndex(name)].colour);
    double left = 1e9, right = -1e9, longest = 0;
    for (const auto& [a, b] : lines) {
      left = std::min({left, a.x, b.x});
      right = std::max({right, a.x, b.x});
      longest = std::max(longest, std::fabs(b.x - a.x));
    }
    // The gap is four fifths of the drawn width; a stroke is a bucket wide at most.
    ASSERT_GT(right - left, 100) << name;
    EXPECT_LT(longest, (right - left) / 50) << name;
  }

  // The three plot areas on one time axis: the same left edge and width.
  ASSERT_EQ(plots.size(), 3u);
  for (const char* chart : {"fans", "voltages"}) {
    EXPECT_EQ(Field(plots.at(chart), "x"), Field(plots.at("temperatures"), "x")) << chart;
    EXPECT_EQ(Field(plots.at(chart), "w"), Field(plots.at("temperatures"), "w")) << chart;
  }
}

TEST_F(QuengraphOutputTest, ThePngHasTheSizeAsked) {
  std::string err;
  const std::string png = folder_.File("graph.png");
  ASSERT_EQ(Run({"--log", folder_.File("history.log"), "--output", png, "--span", "1h", "--size", "640x480"}, err), 0)
      << err;
  const std::string bytes = ReadFile(png);
  ASSERT_GT(bytes.size(), 24u);
  ASSERT_EQ(bytes.substr(1, 3), "PNG");
  const auto u32 = [&](std::size_t at) {
    return (static_cast<unsigned>(static_cast<unsigned char>(bytes[at])) << 24) |
           (static_cast<unsigned>(static_cast<unsigned char>(bytes[at + 1])) << 16) |
           (static_cast<unsigned>(static_cast<unsigned char>(bytes[at + 2])) << 8) |
           static_cast<unsigned>(static_cast<unsigned char>(bytes[at + 3]));
  };
  EXPECT_EQ(bytes.substr(12, 4), "IHDR");
  EXPECT_EQ(u32(16), 640u);
  EXPECT_EQ(u32(20), 480u);
}

TEST_F(QuengraphOutputTest, APictureThatCannotBeWrittenIsOneLineAndStatusOne) {
  std::string err;
  const std::string png = folder_.File("no/such/folder/graph.png");
  EXPECT_EQ(Run({"--output", png}, err, {"LC_ALL=C", "LANGUAGE="}), 1);
  // The C library's reason (translated as the C library's texts are).
  EXPECT_EQ(err, "quengraph: " + png + ": cannot be written (No such file or directory)\n");
  EXPECT_FALSE(testing_support::Exists(png));
}

TEST_F(QuengraphOutputTest, TheWindowWithoutADisplayIsOneLineAndStatusOne) {
  std::string err;
  EXPECT_EQ(Run({"--interval", "1", "127.0.0.1:9"}, err), 1);
  EXPECT_EQ(err, "quengraph: no display to open the window on (DISPLAY); --output FILE makes a picture without one\n");
}

TEST_F(QuengraphOutputTest, ALogWithoutStampsIsOneLineAndThePictureIsStillMade) {
  WriteFile(folder_.File("plain.log"), "45.5 38.0 30.0 2.80 1.50 3.30 5.01 -4.99 12.00 -12.02\n");
  std::string err;
  const std::string svg = folder_.File("plain.svg");
  ASSERT_EQ(Run({"--log", folder_.File("plain.log"), "--output", svg, "--span", "10m"}, err), 0) << err;
  EXPECT_EQ(err, "quengraph: " + folder_.File("plain.log") +
                     ": the lines have no date and time stamps (LogDateTime=3 writes them); lines not "
                     "plotted: 1\n");
  // The record's ten CPU samples are still drawn (ten minutes: a bucket
  // of its own for each).
  EXPECT_EQ(DrawnLines(ReadFile(svg)).at(kSeries[SeriesIndex("CPU")].colour).size(), 10u);
}

}  // namespace
