/*
 * Holds the process-wide problem text and advice; one mutex guards both, and the getters return
 * copies made under it, so no caller reads a string that another thread is replacing.
 */
#include "platform/ports/port_access_problem.h"

#include <mutex>

namespace win {
namespace {

std::mutex g_lock;
std::string g_problem;
PortAccessAdvice g_advice;

}  // namespace

void SetPortAccessProblem(std::string text) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_problem = std::move(text);
}

std::string PortAccessProblem() {
  std::lock_guard<std::mutex> guard(g_lock);
  return g_problem;
}

void SetPortAccessAdvice(PortAccessAdvice advice) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_advice = std::move(advice);
}

PortAccessAdvice GetPortAccessAdvice() {
  std::lock_guard<std::mutex> guard(g_lock);
  return g_advice;
}

}  // namespace win
