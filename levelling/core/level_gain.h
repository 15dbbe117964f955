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
// No file is ever raised by more than this: a gain that large only ever
// comes from a recording of little more than noise, and the engine's volume
// stops at the same factor (10).
inline constexpr double MaxGainDb = 20.0;

// The meter's floor: blocks quieter than -70 LUFS are gated out, so the
// integrated loudness of a file is -70 LUFS or more, or -infinity when no
// block is left.
inline constexpr double MeterFloor = -70.0;  // LUFS
// How far the loudness can lie above the true peak. Each block's loudness is
// its K-weighted power: no more than the square of the filtered signal's
// largest sample, which is at most the sum of the filter's impulse response
// (3.34, +10.5 dB) times the true peak; summed over at most five weighted
// channels (1 + 1 + 1 + 1.41 + 1.41, +7.7 dB) less the 0.691 offset, that is
// 17.4 dB at worst, and about 11 dB for a real signal. A loudness more than
// 20 dB above its true peak cannot come from any file.
inline constexpr double MaxLoudnessOverPeak = 20.0;  // dB

// Whether the numbers can be those of a real file: neither a NaN nor +infinity,
// a finite loudness not below MeterFloor with a finite true peak at most
// MaxLoudnessOverPeak under it, or no loudness (-infinity: silent or below
// the floor) with any true peak.
bool PlausibleMeasurement(const LoudnessMeasurement& measured);

// The gain in dB that brings `measured` to `target` (LUFS), less where its
// true peak would then pass TruePeakCeiling, and never above MaxGainDb. A
// silent file (no finite loudness), or one whose numbers are not plausible,
// is left as it is.
double LevelGainDb(const LoudnessMeasurement& measured, double target);

// The gain of the list's median file, from the gains of its measured files;
// none when none is measured. An even count takes the lower of the two middle
// files, so that the guess errs towards the quieter side.
std::optional<double> MedianGainDb(std::vector<double> gains);

inline double DbToFactor(double db) { return std::pow(10.0, db / 20.0); }
