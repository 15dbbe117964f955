#!/usr/bin/python3
"""The silences between items in a recording of the sink's monitor.

    gaps.py RECORDING.wav [THRESHOLD_DBFS [ITEMS]]
    gaps.py RECORDING.wav THRESHOLD_DBFS ITEMS --pitches F1,F2[,...] [--tags T1,T2,...]

Cuts the recording into 10 ms windows; a window is silent when its RMS is
below the threshold (default -40 dBFS).

Without --pitches, the silences between two stretches of sound are the gaps
between items (leading and trailing silence are not gaps; a stretch of sound
shorter than 50 ms is not an item). With ITEMS, only the first ITEMS stretches
of sound count, and the gaps between them. Prints one line:
    gaps COUNT MEDIAN_MS MAX_MS SOUND_STRETCHES
Two items that follow each other without a silence make one stretch here.

With --pitches, the items are told apart by their tone instead: each loud
window takes the nearest of the given frequencies (Goertzel), an item is a run
of windows of one tone (runs under 50 ms are noise), and consecutive items
must differ in tone. The gap between two items is the longest run of samples
whose level stays under the threshold (as a peak, |x| < 10^(dB/20)) from the
last window of the one to the first window of the next, so a hand-over
without any silence is 0 ms and the figure is not rounded to the windows; runs
under 1 ms are a sine's zero crossings and count as 0. Prints the same "gaps"
line over the first ITEMS - 1 changes, then, with --tags (one per change,
several joined by "+"), one line per tag in the order first seen:
    group TAG COUNT MEDIAN_MS MAX_MS
and one line per change:
    change INDEX FROM_HZ TO_HZ GAP_MS AT_S
"""
import sys
import wave

import numpy as np


def read(path):
    with wave.open(path, "rb") as w:
        rate, channels, width = w.getframerate(), w.getnchannels(), w.getsampwidth()
        data = w.readframes(w.getnframes())
    if width != 2:
        sys.exit("gaps.py: 16-bit recordings only")
    samples = np.frombuffer(data, dtype="<i2").astype(np.float64) / 32768.0
    return rate, samples[: len(samples) // channels * channels].reshape(-1, channels).mean(axis=1)


def runs_of(values):
    """[value, length] for each run of equal values."""
    runs = []
    for value in values:
        if runs and runs[-1][0] == value:
            runs[-1][1] += 1
        else:
            runs.append([value, 1])
    return runs


def stretch_gaps(loud, items):
    runs = [[bool(v), n] for v, n in runs_of(loud)]
    # Sound stretches shorter than 50 ms are clicks, not items: fold them into
    # the silence around them.
    merged = []
    for value, length in runs:
        if value and length < 5:
            value = False
        if merged and merged[-1][0] == value:
            merged[-1][1] += length
        else:
            merged.append([value, length])
    while merged and not merged[0][0]:
        merged.pop(0)
    if items:
        loud_seen = 0
        for i, (value, _) in enumerate(merged):
            loud_seen += value
            if loud_seen == items:
                merged = merged[: i + 1]
                break
    while merged and not merged[-1][0]:
        merged.pop()
    gaps = [length * 10 for value, length in merged if not value]
    stretches = sum(1 for value, _ in merged if value)
    return gaps, stretches


def tone_changes(samples, rate, window, loud, pitches, threshold):
    """(from_hz, to_hz, gap_ms, at_s) for each change of tone."""
    n = len(loud)
    frames = samples[: n * window].reshape(n, window)
    t = np.arange(window) / rate
    power = np.stack([np.abs(frames @ np.exp(-2j * np.pi * f * t)) for f in pitches], axis=1)
    label = np.where(loud, power.argmax(axis=1), -1)
    # Items: runs of one tone, silence skipped, runs under 50 ms dropped.
    items = []  # [tone, first window, last window, windows]
    for i in range(n):
        if label[i] < 0:
            continue
        if items and items[-1][0] == label[i] and items[-1][2] == i - 1:
            items[-1][2] = i
            items[-1][3] += 1
        else:
            items.append([int(label[i]), i, i, 1])
    items = [it for it in items if it[3] >= 5]
    joined = []
    for it in items:
        if joined and joined[-1][0] == it[0]:
            joined[-1][2] = it[2]
            joined[-1][3] += it[3]
        else:
            joined.append(list(it))
    quiet = np.abs(samples) < threshold
    changes = []
    for a, b in zip(joined, joined[1:]):
        lo, hi = a[2] * window, (b[1] + 1) * window
        longest = max((length for value, length in runs_of(quiet[lo:hi]) if value), default=0)
        gap = longest * 1000.0 / rate
        changes.append((pitches[a[0]], pitches[b[0]], gap if gap >= 1.0 else 0.0, lo / rate))
    return changes, len(joined)


def summary(values):
    if not values:
        return "0 0 0"
    return f"{len(values)} {np.median(values):.0f} {max(values):.0f}"


def main():
    args = sys.argv[1:]
    pitches, tags = None, None
    if "--pitches" in args:
        i = args.index("--pitches")
        pitches = [float(f) for f in args[i + 1].split(",")]
        del args[i : i + 2]
    if "--tags" in args:
        i = args.index("--tags")
        tags = args[i + 1].split(",")
        del args[i : i + 2]
    path = args[0]
    threshold = 10 ** (float(args[1] if len(args) > 1 else -40) / 20)
    items = int(args[2]) if len(args) > 2 else 0
    rate, samples = read(path)
    window = rate // 100
    n = len(samples) // window
    rms = np.sqrt((samples[: n * window].reshape(n, window) ** 2).mean(axis=1))
    loud = rms >= threshold
    if pitches is None:
        gaps, stretches = stretch_gaps(loud, items)
        print(f"gaps {summary(gaps) if gaps else '0 0 0'} {stretches}")
        return
    changes, heard = tone_changes(samples, rate, window, loud, pitches, threshold)
    if items:
        changes = changes[: items - 1]
        heard = min(heard, items)
    gaps = [c[2] for c in changes]
    print(f"gaps {summary(gaps)} {heard}")
    if tags:
        groups = {}
        for change, tag in zip(changes, tags):
            for name in tag.split("+"):
                groups.setdefault(name, []).append(change[2])
        for name, values in groups.items():
            print(f"group {name} {summary(values)}")
    for i, (a, b, gap, at) in enumerate(changes):
        print(f"change {i} {a:.0f} {b:.0f} {gap:.1f} {at:.2f}")


if __name__ == "__main__":
    main()
