// The samples quengraph shows: its own record, the live asks and the past
// of a history log, in time order, the last kKeptMs of them.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "graph/sample.h"

namespace graph {

class SampleHistory {
 public:
  // Takes samples in time order (the record's, read at the start) as the
  // first ones, without a copy; the history must be empty.
  void Assign(std::vector<Sample>&& samples);
  // Appends a sample (live or from the record); one older than the last is
  // put in its place.
  void Add(const Sample& sample);
  // Adds the past of a log where the samples hold nothing less than `near`
  // away from a log line (the record already has that measurement).
  void AddPast(const std::vector<Sample>& samples, TimeMs near);
  // Drops the samples older than now - kKeptMs.
  void Trim(TimeMs now);

  const std::vector<Sample>& Samples() const { return samples_; }
  bool Empty() const { return samples_.empty(); }
  TimeMs First() const { return samples_.empty() ? 0 : samples_.front().time; }
  TimeMs Last() const { return samples_.empty() ? 0 : samples_.back().time; }

  // Index of the first sample at or after t.
  std::size_t LowerBound(TimeMs t) const;
  // The sample nearest to t, when one lies within tolerance of it.
  std::optional<Sample> Nearest(TimeMs t, TimeMs tolerance) const;

 private:
  std::vector<Sample> samples_;
};

}  // namespace graph
