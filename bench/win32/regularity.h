// The regularity of a series of tick times: mean period and the 99th percentile of the
// deviation of single periods from the nominal one.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace dmx::bench {

struct Regularity {
  double meanMs = 0;
  double p99DeviationMs = 0;
  double longestMs = 0;
  int skipped = 0;  // periods of more than one and a half nominal periods
};

// `stamps` in counts of a counter running at `frequency` per second.
inline Regularity MeasureRegularity(const std::vector<std::int64_t>& stamps, std::int64_t frequency,
                                    double periodMs) {
  std::vector<double> deviations;
  double longest = 0;
  int skipped = 0;
  for (std::size_t i = 1; i < stamps.size(); ++i) {
    const double period =
        static_cast<double>(stamps[i] - stamps[i - 1]) * 1000.0 / static_cast<double>(frequency);
    deviations.push_back(std::fabs(period - periodMs));
    longest = std::max(longest, period);
    if (period > 1.5 * periodMs) ++skipped;
  }
  if (deviations.empty()) return {};
  std::sort(deviations.begin(), deviations.end());
  const double span =
      static_cast<double>(stamps.back() - stamps.front()) * 1000.0 / static_cast<double>(frequency);
  const auto p99 = static_cast<std::size_t>(0.99 * static_cast<double>(deviations.size() - 1));
  return {span / static_cast<double>(deviations.size()), deviations[p99], longest, skipped};
}

}  // namespace dmx::bench
