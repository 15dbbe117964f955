// The gain that brings a file to the programme's loudness, from its
// measurement (EBU R128 integrated loudness and true peak).
//
// The target is -16 LUFS: the level most streaming services and
// recommendations for music played without a mastering chain of its own
// settle on. It is quiet enough that the usual loud masters (-8 to -12 LUFS)
// are turned down, which costs them nothing, while most quiet recordings
// (a phone, an old CD at -20 to -24 LUFS) can be raised to it before their
// true peak reaches the ceiling; a louder target would leave more of them
// short of it, and announcements, set higher still, sooner.
#pragma once

#include <cmath>
#include <optional>
#include <vector>

struct LoudnessMeasurement {
  double loudness = 0;  // integrated, LUFS; -infinity for a silent file
  double truePeak = 0;  // dBTP; -infinity for a silent file
};

inline constexpr double TargetLoudness = -16.0;  // LUFS
inline constexpr double TruePeakCeiling = -1.0;  // dBTP

// The gain in dB that brings `measured` to `target` (LUFS), less where its
// true peak would then pass TruePeakCeiling. A silent file (no finite
// loudness) is left as it is.
double LevelGainDb(const LoudnessMeasurement& measured, double target);

// The gain of the list's median file, from the gains of its measured files;
// none when none is measured. An even count takes the lower of the two middle
// files, so that the guess errs towards the quieter side.
std::optional<double> MedianGainDb(std::vector<double> gains);

inline double DbToFactor(double db) { return std::pow(10.0, db / 20.0); }
