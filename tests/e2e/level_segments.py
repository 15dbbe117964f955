"""Finds the items of a recording of tones: one line "NAME START END EDGE"
for each stretch of at least a second of one known pitch, with its start and
end in seconds and EDGE, how far (dB) the level of its second and its last
but one window lies from its median window's: a gain that changed before or
after the switch between two items shows there.

Usage: python3 level_segments.py RECORDING.wav NAME=HZ [NAME=HZ ...]

50 ms windows of a 16-bit WAV; a window louder than -50 dBFS is named after
the known pitch nearest its zero-crossing rate (within 6 %). Unlike
heard_order.py it gives the times, so that each item can be measured on its
own, and it counts an item again when it comes back after another one.
"""
import math
import struct
import sys
import wave


def main():
    path = sys.argv[1]
    pitches = {}
    for pair in sys.argv[2:]:
        name, hz = pair.split("=")
        pitches[name] = float(hz)
    with wave.open(path, "rb") as w:
        channels, rate, width = w.getnchannels(), w.getframerate(), w.getsampwidth()
        if width != 2:
            sys.exit("the recording is not 16-bit")
        frames = w.readframes(w.getnframes())
    samples = struct.unpack("<%dh" % (len(frames) // 2), frames)[::channels]
    window = rate // 20
    labels, levels = [], []
    for start in range(0, len(samples) - window + 1, window):
        part = samples[start:start + window]
        label = None
        power = sum(s * s for s in part) / window
        levels.append(10 * math.log10(max(power, 1e-9)))
        if power >= 100 ** 2:
            crossings = sum(1 for a, b in zip(part, part[1:]) if (a < 0) != (b < 0))
            hz = crossings / 2 * rate / window
            name = min(pitches, key=lambda k: abs(pitches[k] - hz))
            if abs(pitches[name] - hz) < pitches[name] * 0.06:
                label = name
        labels.append(label)
    runs = []
    for i, label in enumerate(labels + [None]):
        if runs and runs[-1][0] == label:
            runs[-1][2] = i + 1
        else:
            runs.append([label, i, i + 1])
    for label, first, end in runs:
        if label is not None and end - first >= 20:
            inner = sorted(levels[first:end])
            median = inner[len(inner) // 2]
            edge = max(abs(levels[first + 1] - median), abs(levels[end - 2] - median))
            print("%s %.3f %.3f %.2f" % (label, first * window / rate, end * window / rate, edge))


if __name__ == "__main__":
    main()
