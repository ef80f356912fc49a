// WarnCommand: the program that a change of the warning conditions runs, on a
// thread of its own so that the measurement never waits for it.
//
// One run at a time. A change that comes while a run is under way waits for
// its end; of several such changes only the newest is run (it carries the
// conditions as they are now). A run that has not ended after the limit is
// killed, with every process of its group. The program's exit status and
// every line of its standard error go to the report, one line each; its
// standard input and output are /dev/null (the headless monitor's standard
// output carries the readings lines that other programs read). A command
// line that cannot be split, or a program that cannot be started, is
// reported once for that command line, not on every change.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "monitor/latest_job_worker.h"

// The line that reports a WarnCommand that cannot be split (error: why).
std::string UnusableCommandLine(const std::string& commandLine, const std::string& error);

class WarningCommand {
 public:
  // One line for standard error, without its line end; called on the
  // command's thread.
  using Report = std::function<void(const std::string& line)>;

  WarningCommand(Report report, std::chrono::milliseconds limit);
  // Kills a run under way (a change that is still waiting is dropped) and
  // joins the thread.
  ~WarningCommand();
  WarningCommand(const WarningCommand&) = delete;
  WarningCommand& operator=(const WarningCommand&) = delete;

  // Asks for a run of commandLine (Exec rules, monitor/exec_line.h) with the
  // monitor's environment plus environment ("NAME=value", replacing a variable
  // of the same name). Never blocks on a run.
  void Submit(const std::string& commandLine, std::vector<std::string> environment);

  // Waits until no run is under way or waiting; for tests.
  void WaitIdle();

 private:
  struct Job {
    std::string commandLine;
    std::vector<std::string> environment;
  };
  void Run(const Job& job);
  void ReportOnce(const std::string& commandLine, const std::string& line);

  Report report_;
  std::chrono::milliseconds limit_;
  int wakeFd_ = -1;       // an eventfd that ends the wait for a run at the stop
  std::string reported_;  // command thread: the command line last reported as unusable
  LatestJobWorker<Job> worker_;  // last: its thread uses the members above
};
