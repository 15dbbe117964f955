#!/usr/bin/python3
"""The silences between items in a recording of the sink's monitor.

    gaps.py RECORDING.wav [THRESHOLD_DBFS [ITEMS]]

Cuts the recording into 10 ms windows; a window is silent when its RMS is
below the threshold (default -40 dBFS). The silences between two stretches of
sound are the gaps between items (leading and trailing silence are not gaps;
a stretch of sound shorter than 50 ms is not an item). With ITEMS, only the
first ITEMS stretches of sound count, and the gaps between them. Prints one
line:
    gaps COUNT MEDIAN_MS MAX_MS SOUND_STRETCHES
"""
import sys
import wave

import numpy as np


def main():
    path = sys.argv[1]
    threshold = 10 ** (float(sys.argv[2] if len(sys.argv) > 2 else -40) / 20)
    items = int(sys.argv[3]) if len(sys.argv) > 3 else 0
    with wave.open(path, "rb") as w:
        rate, channels, width = w.getframerate(), w.getnchannels(), w.getsampwidth()
        data = w.readframes(w.getnframes())
    if width != 2:
        sys.exit("gaps.py: 16-bit recordings only")
    samples = np.frombuffer(data, dtype="<i2").astype(np.float64) / 32768.0
    samples = samples[: len(samples) // channels * channels].reshape(-1, channels).mean(axis=1)
    window = rate // 100
    n = len(samples) // window
    rms = np.sqrt((samples[: n * window].reshape(n, window) ** 2).mean(axis=1))
    loud = rms >= threshold
    # Runs of equal loudness: (is_loud, length in windows).
    runs = []
    for value in loud:
        if runs and runs[-1][0] == value:
            runs[-1][1] += 1
        else:
            runs.append([bool(value), 1])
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
    if not gaps:
        print(f"gaps 0 0 0 {stretches}")
        return
    print(f"gaps {len(gaps)} {np.median(gaps):.0f} {max(gaps):.0f} {stretches}")


if __name__ == "__main__":
    main()
