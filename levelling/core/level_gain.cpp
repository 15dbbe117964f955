/*
 * Screens one file's measurement for plausibility before turning it into a decibel gain, and picks
 * the lower median of several gains; it keeps no state.
 */
#include "levelling/core/level_gain.h"

#include <algorithm>

namespace {

bool FiniteOrMinusInfinity(double value) { return std::isfinite(value) || value == -HUGE_VAL; }

}  // namespace

bool PlausibleMeasurement(const LoudnessMeasurement& measured) {
  if (!FiniteOrMinusInfinity(measured.loudness) || !FiniteOrMinusInfinity(measured.truePeak)) return false;
  if (!std::isfinite(measured.loudness)) return true;
  // The hundredth of a unit covers the rounding of a value on the floor.
  return measured.loudness >= MeterFloor - 0.01 && std::isfinite(measured.truePeak) &&
         measured.loudness - measured.truePeak <= MaxLoudnessOverPeak;
}

double LevelGainDb(const LoudnessMeasurement& measured, double target) {
  if (!PlausibleMeasurement(measured) || !std::isfinite(measured.loudness)) return 0.0;
  double gain = target - measured.loudness;
  // The peak is finite here, as the plausibility check requires it beside a finite loudness. At
  // -24 LUFS, peak -3 and target -16, the 8 dB wanted becomes 2.
  gain = std::min(gain, TruePeakCeiling - measured.truePeak);
  return std::min(gain, MaxGainDb);
}

std::optional<double> MedianGainDb(std::vector<double> gains) {
  if (gains.empty()) return std::nullopt;
  // Four gains give index 1, five give index 2; the empty check keeps size() - 1 from wrapping.
  const auto middle = gains.begin() + static_cast<std::ptrdiff_t>((gains.size() - 1) / 2);
  std::nth_element(gains.begin(), middle, gains.end());
  return *middle;
}
