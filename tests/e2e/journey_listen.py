"""Names the tones of a recording while it is being written, one line each.

Usage: python3 journey_listen.py RECORDING.wav SECONDS NAME=HZ [NAME=HZ ...]

Follows a 16-bit WAV file that another process (parec) is still writing and
prints the name of each item as soon as it has sounded for 0.2 s, so that a
script can act while the item plays. The rules are those of heard_order.py:
50 ms windows, loud windows named after the known pitch nearest their
zero-crossing rate (within 6 %), runs of four windows of one pitch make an
item, and an item equal to the one before is not printed again. Gives up
after SECONDS.
"""
import struct
import sys
import time


def data_start(head):
    """Offset of the samples: just after the "data" chunk's header."""
    at = head.find(b"data")
    return -1 if at < 0 else at + 8


def main():
    path, limit = sys.argv[1], time.monotonic() + float(sys.argv[2])
    pitches = {}
    for pair in sys.argv[3:]:
        name, hz = pair.split("=")
        pitches[name] = float(hz)

    with open(path, "rb") as f:
        head = b""
        while data_start(head) < 0:
            if time.monotonic() > limit:
                sys.exit("no WAV data in " + path)
            time.sleep(0.05)
            f.seek(0)
            head = f.read(4096)
        # The format chunk: channels at 22, rate at 24, bits at 34.
        channels, rate = struct.unpack_from("<HI", head, 22)
        if struct.unpack_from("<H", head, 34)[0] != 16:
            sys.exit("the recording is not 16-bit")
        f.seek(data_start(head))

        window = rate // 20
        size = window * channels * 2
        last, current, run = None, None, 0
        pending = b""
        while time.monotonic() < limit:
            chunk = f.read(size - len(pending))
            if not chunk:
                time.sleep(0.02)
                continue
            pending += chunk
            if len(pending) < size:
                continue
            part = struct.unpack("<%dh" % (window * channels), pending)[::channels]
            pending = b""
            label = None
            if sum(s * s for s in part) / window >= 300 ** 2:
                crossings = sum(1 for a, b in zip(part, part[1:]) if (a < 0) != (b < 0))
                hz = crossings / 2 * rate / window
                name = min(pitches, key=lambda k: abs(pitches[k] - hz))
                if abs(pitches[name] - hz) < pitches[name] * 0.06:
                    label = name
            run = run + 1 if label == current else 1
            current = label
            if current is not None and run == 4 and current != last:
                last = current
                print(current, flush=True)


if __name__ == "__main__":
    main()
