/*
 * Runs the monitor against a simulated board inside a private X session and drives it with real
 * mouse clicks. The constructor starts the session and writes the board file; a start method then
 * spawns the process, and the look-up methods find windows, controls and boxes by reading the
 * state report afresh on each call. The process methods share pid_ and status_: Running reaps the
 * child, and waiting, signalling and destruction go through it.
 */
#include "tests/gui/quentor_on_screen.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

namespace guitest {
namespace {

// Physical values, and what the monitor shows for them with its default
// settings (the LM78 registers as in sim/scenarios/example.ini).
constexpr const char* kScenario =
    "[LM78]\n"
    "PORT=0x295\n"
    "IN0=175\nIN1=94\nIN2=206\nIN3=188\nIN4=200\nIN5=216\nIN6=206\n"
    "TEMP=33\n"
    "FAN1=75\nFAN2=112\nFAN3=255\nFANDIV=0xA8\n"
    "[SMBUS]\nBASE=0xE800\nDELAY_MS=1\n"
    "[LM75:0x49]\nTEMP=52.5\n"
    "[LM75:0x48]\nTEMP=41.0\n"
    "[DRIVER]\nPRESENT=1\n";

// Together with the process id this gives each start its own namespace, even for two starts of one
// object.
std::atomic<int> gInstance{0};

}  // namespace

// The order matters at the front: RunHeadless takes the first text as its sign that readings have
// arrived. IN0=175 at the LM78's 16 mV per count gives 175 * 0.016 = 2.80.
const ExpectedText kBoardTexts[13] = {
    {1001, "52.5"}, {1016, "41.0"}, {1002, "33.0"}, {1003, "4500"},  {1004, "3013"},
    {1005, "0"},    {1006, "2.80"}, {1007, "1.50"}, {1008, "3.30"},  {1009, "5.01"},
    {1010, "-4.99"}, {1011, "12.00"}, {1012, "-12.02"},
};

// If the session fails, scenario_ stays empty, which tells the destructor that there is no board
// to remove.
QuentorOnScreen::QuentorOnScreen() {
  started_ = session_.Start(error_);
  if (started_) {
    scenario_ = session_.Dir() + "/board.ini";
    std::ofstream(scenario_) << kScenario;
  }
}

// The program ends before its board is removed. session_ is a member, so it is destroyed only
// after this body.
QuentorOnScreen::~QuentorOnScreen() {
  if (Running()) {
    kill(pid_, SIGTERM);
    // The pid_ check keeps the SIGKILL from going to pid -1, which would address every process the
    // user may signal.
    if (WaitForExit(10000) == -1 && pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  if (!scenario_.empty()) RunProgram({std::string(QUENTOR_BIN_DIR) + "/quensim", scenario_, "remove"});
}

void QuentorOnScreen::WriteProfile(const std::string& extraLines) {
  std::ofstream(ProfilePath()) << "[QUENTOR]\nVersion=1.50\n" << extraLines;
}

std::string QuentorOnScreen::ReadProfile() const { return testing_support::ReadFile(ProfilePath()); }

// The first line starting with the key and "=" wins, whatever its section; the "=" keeps a key
// from matching a longer one.
std::optional<std::string> QuentorOnScreen::ProfileValue(const std::string& key) const {
  std::stringstream in(ReadProfile());
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  }
  return std::nullopt;
}

std::vector<std::string> QuentorOnScreen::Command(bool headless, const std::string& board) const {
  // Network stays off (the default); were it on, the kernel would pick the port.
  const std::string port = "0";
  std::vector<std::string> argv{std::string(QUENTOR_BIN_DIR) + "/quentor", "--board",
                                board.empty() ? "sim:" + scenario_ : board,
                                "--profile", ProfilePath(), "--udp-port", port};
  if (headless) argv.insert(argv.begin() + 1, "--headless");
  return argv;
}

std::vector<std::string> QuentorOnScreen::Environment() const {
  const std::string ns = "gui-" + std::to_string(getpid()) + "-" + std::to_string(gInstance++);
  // The language is the test's (SetEnvironment), not the machine's.
  std::vector<std::string> env = {"QUENTOR_NAMESPACE=" + ns, "QUENTOR_QT_STATE=" + session_.Dir() + "/state",
                                  "XDG_CONFIG_HOME=" + session_.Dir() + "/config", "LANG=C.UTF-8",
                                  "LC_ALL=C.UTF-8", "LANGUAGE="};
  // Appended last, so a test's LC_ALL comes after the default one.
  env.insert(env.end(), extraEnv_.begin(), extraEnv_.end());
  return env;
}

// True means only that the process was spawned; its window may not exist yet, so callers poll the
// report.
bool QuentorOnScreen::Start() {
  pid_ = Spawn(Command(false), Environment(), session_.Dir() + "/quentor.log");
  return pid_ > 0;
}

bool QuentorOnScreen::StartOnBoard(const std::string& board,
                                   const std::vector<std::string>& extraEnv) {
  std::vector<std::string> env = Environment();
  env.insert(env.end(), extraEnv.begin(), extraEnv.end());
  pid_ = Spawn(Command(false, board), env, session_.Dir() + "/quentor.log");
  return pid_ > 0;
}

// Keeps its own pid, so a program begun with Start is left alone.
int QuentorOnScreen::RunHeadless() {
  const std::string log = session_.Dir() + "/headless.log";
  std::remove(log.c_str());  // only this run's output counts
  const pid_t pid = Spawn(Command(true), Environment(), log);
  if (pid <= 0) return -1;
  const bool read = WaitUntil([&] { return HeadlessLog().find(kBoardTexts[0].text) != std::string::npos; }, 15000);
  kill(pid, SIGTERM);
  int status = 0;
  if (!WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 10000)) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
  }
  // Without the first reading, or when a signal killed the process, the result is -1; a status
  // needs a normal exit after SIGTERM.
  return read && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// waitpid hands out an exit status once, so it is stored here and pid_ is cleared. Death by signal
// is stored as 128 plus its number: SIGKILL gives 137.
bool QuentorOnScreen::Running() {
  if (pid_ <= 0) return false;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) == pid_) {
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    pid_ = -1;
    return false;
  }
  return true;
}

void QuentorOnScreen::Signal(int sig) {
  if (Running()) kill(pid_, sig);
}

// Before any start this returns at once with the initial -1; after an exit, repeated calls give
// the same status.
int QuentorOnScreen::WaitForExit(int timeoutMs) {
  if (!WaitUntil([&] { return !Running(); }, timeoutMs)) return -1;
  return status_;
}

std::optional<ReportRecord> QuentorOnScreen::Find(const std::string& kind, const std::string& firstField) const {
  for (const ReportRecord& r : Report()) {
    if (r.kind == kind && (firstField.empty() || (!r.fields.empty() && r.fields[0] == firstField))) return r;
  }
  return std::nullopt;
}

std::optional<ReportRecord> QuentorOnScreen::MainWindow() const {
  for (const ReportRecord& r : Report()) {
    if (r.kind == "window" && r.Named("template") == "102") return r;
  }
  return std::nullopt;
}

// An id alone is not enough: 1016 is a temperature in the status window and the version text in
// dialog 100. Both passes use one report, so the window's id and its controls belong together. A
// missing control and an empty one both give an empty string.
std::string QuentorOnScreen::ControlText(int id, int templateId) const {
  const std::vector<ReportRecord> report = Report();
  std::string window;
  for (const ReportRecord& r : report) {
    // Later matches overwrite earlier ones, so the newest window of the template is used.
    if (r.kind == "window" && r.Named("template") == std::to_string(templateId)) window = r.fields[0];
  }
  for (const ReportRecord& r : report) {
    if (r.kind == "control" && r.fields.size() >= 5 && r.fields[0] == window && r.fields[1] == std::to_string(id)) {
      return Unescape(r.fields[4]);
    }
  }
  return std::string();
}

// Matches the id in any window; the first record in the report wins.
std::optional<XRect> QuentorOnScreen::ControlBox(int id) const {
  for (const ReportRecord& r : Report()) {
    if (r.kind == "control" && r.fields.size() >= 4 && r.fields[1] == std::to_string(id)) return ParseBox(r.fields[3]);
  }
  return std::nullopt;
}

std::optional<XRect> QuentorOnScreen::LabelBox(const std::string& text) const {
  for (const ReportRecord& r : Report()) {
    if (r.kind == "control" && r.fields.size() >= 5 && r.fields[2] == "label" && Unescape(r.fields[4]) == text) {
      return ParseBox(r.fields[3]);
    }
  }
  return std::nullopt;
}

// Hidden windows are included, so callers check "visible" themselves.
std::vector<ReportRecord> QuentorOnScreen::WindowsOf(int templateId) const {
  std::vector<ReportRecord> found;
  for (const ReportRecord& r : Report()) {
    if (r.kind == "window" && r.Named("template") == std::to_string(templateId)) found.push_back(r);
  }
  return found;
}

std::uint32_t QuentorOnScreen::MainXWindow() {
  const std::optional<ReportRecord> w = MainWindow();
  return w ? XWindowOf(*w) : 0;
}

std::uint32_t QuentorOnScreen::XWindowOf(const ReportRecord& r) {
  const std::string xid = r.Named("xid");
  return xid.empty() ? 0 : static_cast<std::uint32_t>(std::stoul(xid));
}

void QuentorOnScreen::WaitOutDoubleClick() const {
  std::this_thread::sleep_until(lastClick_ + std::chrono::milliseconds(600));
}

// Clicks the middle of the box: x=10 with width 20 gives 20. Repeats come 80 ms apart, well within
// Qt's double-click time.
bool QuentorOnScreen::Click(const XRect& r, int button, int times) {
  lastClick_ = std::chrono::steady_clock::now();
  return session_.Xdotool({"mousemove", std::to_string(r.x + r.width / 2), std::to_string(r.y + r.height / 2),
                           "click", "--repeat", std::to_string(times), "--delay", "80", std::to_string(button)});
}

void QuentorOnScreen::Screenshot(const std::string& name) { session_.Screenshot(ScreenshotDir() + "/" + name + ".png"); }

std::string QuentorOnScreen::HeadlessLog() const { return testing_support::ReadFile(session_.Dir() + "/headless.log"); }

std::string QuentorOnScreen::Log() const { return testing_support::ReadFile(session_.Dir() + "/quentor.log"); }

}  // namespace guitest
