// Template part of x_session.h.
#pragma once

#include <chrono>
#include <thread>

namespace guitest {

template <typename Pred>
bool WaitUntil(Pred pred, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (pred()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace guitest
