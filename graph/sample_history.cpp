/*
 * Holds the samples in one vector sorted by time, and LowerBound, Nearest and Trim rely on that
 * order for their binary searches. Assign and AddPast take their input as already sorted and do
 * not check it; Add finds the place for a late sample itself. AddPast and Nearest reach the vector
 * through LowerBound.
 */
#include "graph/sample_history.h"

#include <algorithm>

namespace graph {
namespace {
bool Earlier(const Sample& s, TimeMs t) { return s.time < t; }
bool ByTime(const Sample& a, const Sample& b) { return a.time < b.time; }
}  // namespace

void SampleHistory::Assign(std::vector<Sample>&& samples) {
  samples_ = std::move(samples);
  // Room for a day of asks at 2 s beyond the start, so that the first
  // appends do not double a week's worth of memory.
  samples_.reserve(samples_.size() + 43200);
}

void SampleHistory::Add(const Sample& sample) {
  if (samples_.empty() || samples_.back().time <= sample.time) {
    samples_.push_back(sample);
    return;
  }
  // upper_bound puts a sample after those of the same time, so equal times stay in order of
  // arrival.
  samples_.insert(std::upper_bound(samples_.begin(), samples_.end(), sample, ByTime), sample);
}

void SampleHistory::AddPast(const std::vector<Sample>& samples, TimeMs near) {
  std::vector<Sample> past;
  for (const Sample& s : samples) {
    // The first sample less than near before s, or later. With near 1000 and s at 5000 the search
    // starts at 4001, and a hit below 6000 means s is already covered.
    const std::size_t at = LowerBound(s.time - near + 1);
    if (at < samples_.size() && samples_[at].time < s.time + near) continue;
    past.push_back(s);
  }
  if (past.empty()) return;
  std::vector<Sample> merged;
  merged.reserve(samples_.size() + past.size());
  std::merge(samples_.begin(), samples_.end(), past.begin(), past.end(), std::back_inserter(merged), ByTime);
  samples_.swap(merged);
}

void SampleHistory::Trim(TimeMs now) {
  const std::size_t old = LowerBound(now - kKeptMs);
  // Dropped in batches (an hour's worth or more at a time), not one per sample.
  if (old == 0 || (old < samples_.size() && samples_[old].time - samples_.front().time < 3600 * kSecondMs &&
                   old < samples_.size() / 8)) {
    return;
  }
  samples_.erase(samples_.begin(), samples_.begin() + static_cast<std::ptrdiff_t>(old));
}

std::size_t SampleHistory::LowerBound(TimeMs t) const {
  return static_cast<std::size_t>(std::lower_bound(samples_.begin(), samples_.end(), t, Earlier) -
                                  samples_.begin());
}

std::optional<Sample> SampleHistory::Nearest(TimeMs t, TimeMs tolerance) const {
  const std::size_t at = LowerBound(t);
  std::optional<Sample> best;
  // One more than tolerance, so that a sample exactly tolerance away still passes the strict
  // comparison below. On a tie the earlier sample stays.
  TimeMs distance = tolerance + 1;
  for (std::size_t i : {at == 0 ? at : at - 1, at}) {
    if (i >= samples_.size()) continue;
    const TimeMs d = samples_[i].time > t ? samples_[i].time - t : t - samples_[i].time;
    if (d < distance) {
      distance = d;
      best = samples_[i];
    }
  }
  return best;
}

}  // namespace graph
