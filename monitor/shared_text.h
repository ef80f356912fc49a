// A text that one thread replaces while others copy it.
//
// The window thread rewrites the display texts and the caption text; the
// animation thread copies the CPU text and the caption text at each of its
// steps (and the server thread copies the readings into its snapshot through
// the window thread). A reader must never see a text in the middle of being
// replaced, so every access goes through a short lock, and readers get a copy.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>

class SharedText {
 public:
  SharedText() = default;
  explicit SharedText(std::string initial) : text_(std::move(initial)) {}
  SharedText(const SharedText&) = delete;
  SharedText& operator=(const SharedText&) = delete;

  void Set(std::string text) {
    std::lock_guard<std::mutex> hold(lock_);
    text_.swap(text);
  }
  std::string Get() const {
    std::lock_guard<std::mutex> hold(lock_);
    return text_;
  }
  // Copies at most size - 1 characters and a terminator into buffer (size >= 1).
  // Returns the number of characters copied.
  std::size_t CopyTo(char* buffer, std::size_t size) const {
    std::lock_guard<std::mutex> hold(lock_);
    const std::size_t n = text_.size() < size - 1 ? text_.size() : size - 1;
    text_.copy(buffer, n);
    buffer[n] = '\0';
    return n;
  }

 private:
  mutable std::mutex lock_;
  std::string text_;
};
