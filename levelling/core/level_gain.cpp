#include "levelling/core/level_gain.h"

#include <algorithm>

double LevelGainDb(const LoudnessMeasurement& measured, double target) {
  if (!std::isfinite(measured.loudness)) return 0.0;
  double gain = target - measured.loudness;
  if (std::isfinite(measured.truePeak)) gain = std::min(gain, TruePeakCeiling - measured.truePeak);
  return gain;
}

std::optional<double> MedianGainDb(std::vector<double> gains) {
  if (gains.empty()) return std::nullopt;
  const auto middle = gains.begin() + static_cast<std::ptrdiff_t>((gains.size() - 1) / 2);
  std::nth_element(gains.begin(), middle, gains.end());
  return *middle;
}
