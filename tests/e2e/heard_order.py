"""Prints the order of the tones heard in a recording, one name per item.

Usage: python3 heard_order.py [--runs] RECORDING.wav NAME=HZ [NAME=HZ ...]

The recording is cut into 50 ms windows; a loud enough window is named after
the known pitch nearest its zero-crossing rate (within 6 %). Runs of at least
four windows (0.2 s) of one pitch are items. Equal neighbours merge, so the
programme given must never follow an item by itself.

With --runs, prints each run instead, one a line: "NAME START END", in
seconds from the recording's start, equal neighbours apart.
"""
import struct
import sys
import wave


def main():
    args = sys.argv[1:]
    runs = args[:1] == ["--runs"]
    if runs:
        args = args[1:]
    pitches = {}
    for pair in args[1:]:
        name, hz = pair.split("=")
        pitches[name] = float(hz)
    with wave.open(args[0], "rb") as w:
        rate, channels, width = w.getframerate(), w.getnchannels(), w.getsampwidth()
        frames = w.readframes(w.getnframes())
    if width != 2:
        sys.exit("the recording is not 16-bit")
    samples = struct.unpack("<%dh" % (len(frames) // 2), frames)[::channels]

    window = rate // 20
    labels = []
    for start in range(0, len(samples) - window, window):
        part = samples[start:start + window]
        if sum(s * s for s in part) / window < 300 ** 2:
            labels.append(None)
            continue
        crossings = sum(1 for a, b in zip(part, part[1:]) if (a < 0) != (b < 0))
        hz = crossings / 2 * rate / window
        name = min(pitches, key=lambda k: abs(pitches[k] - hz))
        labels.append(name if abs(pitches[name] - hz) < pitches[name] * 0.06 else None)

    order, run, current = [], 0, None
    for index, label in enumerate(labels + [None]):
        if label == current:
            run += 1
            continue
        if runs and current is not None and run >= 4:
            print(current, round((index - run) * 0.05, 2), round(index * 0.05, 2))
        if current is not None and run >= 4 and (not order or order[-1] != current):
            order.append(current)
        current, run = label, 1
    if not runs:
        print(" ".join(order))


if __name__ == "__main__":
    main()
