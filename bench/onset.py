#!/usr/bin/python3
"""The moments sound begins, read live from a recorder's raw output.

    parec -d SINK.monitor --raw --format=s16le --rate=44100 --channels=2 \
        --latency-msec=5 | onset.py [THRESHOLD_DBFS [QUIET_MS]]

Reads 10 ms windows of 16-bit stereo at 44,100 Hz from its standard input and
prints "sound SECONDS" (the wall clock, time.time(), when the window arrived)
for the first loud window (RMS at or above the threshold, default -40 dBFS)
after at least QUIET_MS (default 300) of silence or after the start, and
"ready SECONDS" when the first window arrives. The time is when the window
reached this program, so it is late by the recorder's latency (about 5 to 10
ms with --latency-msec=5) and at most one window.
"""
import math
import struct
import sys
import time


def main():
    threshold = 10 ** (float(sys.argv[1] if len(sys.argv) > 1 else -40) / 20)
    quiet_needed = int(sys.argv[2] if len(sys.argv) > 2 else 300) // 10
    frames = 441
    size = frames * 4
    quiet = quiet_needed
    stream = sys.stdin.buffer
    first = True
    while True:
        data = stream.read(size)
        if len(data) < size:
            return
        now = time.time()
        if first:
            print(f"ready {now:.4f}", flush=True)
            first = False
        values = struct.unpack(f"<{frames * 2}h", data)
        mono = [(values[i] + values[i + 1]) / 65536.0 for i in range(0, len(values), 2)]
        rms = math.sqrt(sum(v * v for v in mono) / frames)
        if rms >= threshold:
            if quiet >= quiet_needed:
                print(f"sound {now:.4f}", flush=True)
            quiet = 0
        else:
            quiet += 1


if __name__ == "__main__":
    main()
