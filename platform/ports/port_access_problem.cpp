/*
 * Keeps one process-wide text under a mutex; each set replaces the last, and readers get a copy.
 */
#include "platform/ports/port_access_problem.h"

#include <mutex>

namespace win {
namespace {

std::mutex g_lock;
std::string g_problem;

}  // namespace

void SetPortAccessProblem(std::string text) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_problem = std::move(text);
}

std::string PortAccessProblem() {
  std::lock_guard<std::mutex> guard(g_lock);
  return g_problem;
}

}  // namespace win
