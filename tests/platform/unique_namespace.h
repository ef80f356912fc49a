// A QUENTOR_NAMESPACE of named objects that no other test (or test process
// under ctest -j) uses; the previous value comes back at the end. Set it
// before any thread of the test starts.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <string>

namespace testing_support {

class UniqueNamespace {
 public:
  UniqueNamespace() {
    static std::atomic<int> counter{0};
    const char* old = ::getenv("QUENTOR_NAMESPACE");
    if (old != nullptr) previous_ = old, hadPrevious_ = true;
    name_ = "t" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
    ::setenv("QUENTOR_NAMESPACE", name_.c_str(), 1);
  }
  ~UniqueNamespace() {
    if (hadPrevious_) {
      ::setenv("QUENTOR_NAMESPACE", previous_.c_str(), 1);
    } else {
      ::unsetenv("QUENTOR_NAMESPACE");
    }
  }
  UniqueNamespace(const UniqueNamespace&) = delete;
  UniqueNamespace& operator=(const UniqueNamespace&) = delete;

  const std::string& Name() const { return name_; }
  // Where the segment of a named mutex of this namespace lies.
  std::string SegmentPath(const std::string& mutexName) const {
    return "/dev/shm/quentor-" + std::to_string(::geteuid()) + "-" + name_ + "-" + mutexName;
  }

 private:
  std::string name_;
  std::string previous_;
  bool hadPrevious_ = false;
};

}  // namespace testing_support
