/*
 * Keeps the process-wide reading source behind one mutex, for both replacing and fetching.
 */
#include "monitor/reading_source.h"

#include <mutex>
#include <utility>

namespace {

std::mutex& SourceLock() {
  static std::mutex lock;
  return lock;
}

std::shared_ptr<ReadingSource>& Source() {
  static std::shared_ptr<ReadingSource> source;
  return source;
}

}  // namespace

std::shared_ptr<ReadingSource> SetReadingSource(std::shared_ptr<ReadingSource> source) {
  std::lock_guard<std::mutex> guard(SourceLock());
  return std::exchange(Source(), std::move(source));
}

std::shared_ptr<ReadingSource> GetReadingSource() {
  std::lock_guard<std::mutex> guard(SourceLock());
  // The shared_ptr is copied under the lock, so a caller's source outlives a replacement during
  // its use.
  return Source();
}
