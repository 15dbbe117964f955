#!/usr/bin/python3
"""Prints the RESULT lines gathered by scripts/bench.sh as one table.

    summary.py RESULTS.txt
"""
import sys


def main():
    rows = []
    with open(sys.argv[1], encoding="utf-8") as f:
        for line in f:
            if line.startswith("RESULT|"):
                parts = line.rstrip("\n").split("|")[1:]
                rows.append((parts + [""] * 6)[:6])
    heads = ("Figure", "Measured", "Baseline", "Goal", "Verdict", "Note")
    widths = [max(len(h), *(len(r[i]) for r in rows)) if rows else len(h) for i, h in enumerate(heads)]
    widths[5] = len(heads[5])  # the note is left unpadded
    line = lambda cells: "| " + " | ".join(c.ljust(w) for c, w in zip(cells, widths)) + " |"
    print(line(heads))
    print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    for r in rows:
        print(line(r))
    missed = sum(1 for r in rows if r[4] == "MISS")
    print(f"\n{len(rows)} figures, {missed} missed")


if __name__ == "__main__":
    main()
