// quengraph: the readings of a QUENTOR monitor over time (Qt 6, Qt Charts).
//   quengraph [--timeout MS] [--interval S] [--log FILE] [--profile FILE]
//             [--output FILE.png|FILE.svg [--span SPAN] [--size WxH]] [HOST[:PORT]]
// Exit status: 0 done, 1 no display for the window or the picture could not be
// written, 2 bad arguments.
#include <QApplication>
#include <QDateTime>
#include <QMetaObject>

#include <xcb/xcb.h>

#include <clocale>
#include <cstdio>
#include <memory>
#include <mutex>

#include "graph/graph_options.h"
#include "graph/history_log.h"
#include "graph/monitor_poller.h"
#include "graph/qt/graph_window.h"
#include "graph/qt/render_file.h"
#include "graph/qt/state_file.h"
#include "graph/sample_record.h"
#include "graph/span_view.h"
#include "graph/thresholds.h"
#include "platform/system/translate.h"

namespace {

// Qt's notes that mean nothing for a picture made without a display.
void QuietOffscreen(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (text.contains(QStringLiteral("propagateSizeHints")) || text.startsWith(QStringLiteral("QStandardPaths:"))) {
    return;
  }
  std::fprintf(stderr, "%s\n", qFormatLogMessage(type, context, text).toLocal8Bit().constData());
}

// Whether a window can be shown: Qt would end the program with an abort
// when its platform finds no display, so the X display (or a Wayland one, or
// a platform chosen by QT_QPA_PLATFORM) is looked for first.
bool DisplayReachable() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((platform != nullptr && *platform != '\0') || (wayland != nullptr && *wayland != '\0')) return true;
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  const bool ok = xcb_connection_has_error(c) == 0;
  xcb_disconnect(c);
  return ok;
}

graph::TimeMs Now() { return QDateTime::currentMSecsSinceEpoch(); }

void Report(const std::string& line) { std::fprintf(stderr, "quengraph: %s\n", line.c_str()); }

std::string Format(const char* format, const std::string& a, const std::string& b = {}) {
  return win::Format(win::Tr(format), a.c_str(), b.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  win::SetUpLanguage();
  graph::GraphOptions o;
  if (auto status = graph::ParseGraphOptions(argc, argv, o)) return *status;
  const bool picture = !o.output.empty();
  // A picture needs no display: Qt's offscreen platform renders it.
  if (picture) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(QuietOffscreen);
  } else if (!DisplayReachable()) {
    Report(win::Tr("no display to open the window on (DISPLAY); --output FILE makes a picture without one"));
    return 1;
  }
  QApplication app(argc, argv);
  // Qt set the locale from the environment; readings are formatted and read
  // without it (reading_text.h), so only the texts follow the user's language.

  graph::GraphWindow window(QString::fromStdString(o.target), o.intervalMs, Now);
  if (const char* state = std::getenv("QUENGRAPH_STATE"); state != nullptr && *state != '\0') {
    window.SetStateFile(std::make_unique<graph::StateFile>(QString::fromLocal8Bit(state)));
  }
  if (!o.profile.empty()) {
    const graph::ProfileThresholds t = graph::ReadThresholds(o.profile);
    if (!t.problem.empty()) {
      Report(Format(win::TrNoop("%s: cannot be read (%s); no warning thresholds drawn"), o.profile, t.problem));
    }
    window.SetThresholds(t.lines);
  }

  // The own record: kept (locked, appended) while the window asks, only read for a picture.
  const std::string recordPath = graph::RecordPathFor(o.host, o.port);
  std::unique_ptr<graph::SampleRecord> record;
  std::vector<graph::Sample> past;
  if (recordPath.empty()) {
    Report(win::Tr("no folder for the record (neither XDG_STATE_HOME nor HOME is usable); none is kept"));
  } else {
    record = std::make_unique<graph::SampleRecord>(recordPath, graph::RecordCapacity(o.intervalMs), Now);
    std::string problem;
    const bool ok = picture ? record->Read(past, problem) : record->Open(past, problem);
    if (!ok) {
      Report(Format(win::TrNoop("%s: %s; no record is kept"), recordPath, problem));
      record.reset();
    } else if (picture) {
      record.reset();
    }
  }
  window.History().Assign(std::move(past));
  if (!o.log.empty()) {
    const graph::LogContents log = graph::ReadHistoryLog(o.log);
    if (const std::string line = graph::DescribeLog(o.log, log); !line.empty()) {
      std::fprintf(stderr, "%s\n", line.c_str());
    }
    // A log line within half an interval of a recorded ask is the same measurement.
    window.History().AddPast(log.samples, o.intervalMs / 2);
  }
  window.SetPastPace(graph::MedianStep(window.History().Samples()));

  if (picture) {
    window.SetSpan(o.span);
    window.resize(o.width, o.height);
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.show();
    QCoreApplication::processEvents();
    window.EndAtLatest();
    QCoreApplication::processEvents();
    // The charts are lined up once each has laid itself out.
    for (int i = 0; i < 20 && !window.PlotsAligned(); ++i) QCoreApplication::processEvents();
    window.EndAtLatest();  // again, now that the charts know their plot areas
    for (int i = 0; i < 20 && !window.PlotsAligned(); ++i) QCoreApplication::processEvents();
    QString problem;
    if (!graph::RenderToFile(window, QString::fromStdString(o.output), QSize(o.width, o.height), problem)) {
      Report(Format(win::TrNoop("%s: cannot be written (%s)"), o.output, problem.toStdString()));
      return 1;
    }
    return 0;
  }

  graph::MonitorPoller poller(o.target, o.timeoutMs, Now);
  std::mutex reportMutex;
  std::string lastReport;
  poller.Start(o.intervalMs, [&](const graph::AskResult& r) {
    if (record) record->Append(r.sample);  // only this thread writes the record
    {
      // A report is printed when it changes, not once per interval.
      std::lock_guard<std::mutex> lock(reportMutex);
      if (r.report != lastReport && !r.report.empty()) Report(r.report);
      lastReport = r.report;
    }
    QMetaObject::invokeMethod(&window, [&window, r] { window.AddSample(r); }, Qt::QueuedConnection);
  });
  window.show();
  const int status = QApplication::exec();
  poller.Stop();
  return status;
}
