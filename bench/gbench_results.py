#!/usr/bin/python3
"""Turns the Google Benchmark JSON of the list benchmarks into RESULT lines.

    gbench_results.py CORE.json UI.json

Each figure is the median of the repetitions (real time). The goals are
absolute, so the baseline column holds the goal itself.
"""
import json
import sys

FIGURES = [
    # (benchmark, label, goal in ms, note)
    ("BM_LoadStateBothLists", "LoadState of both lists (core only)", 200, "2 x 65,535 rows, ~63-byte paths"),
    ("BM_LoadStateAndShowBothLists", "LoadState of both lists, shown in the two list views", 200,
     "until both views have painted (offscreen)"),
    ("BM_SaveStateBothLists", "SaveState of both lists", 100, "synced temporaries and renames"),
    ("BM_ClearMarkers", "ClearMarkers on 65,535 rows", 5, "every row marked before"),
    ("BM_RemoveSelectedRows", "RemoveSelectedRows, 60,000 of 65,535 selected", 50, "selection spread over the list"),
    ("BM_ScheduleTurnOverAFullList", "An announcement's turn, 65,535 spots with a schedule, none within it", 50,
     "each row's schedule asked on the GUI thread"),
    ("BM_CargarTemasFullFolder", "\"Cargar temas\" on a folder of 65,535 files", 1000,
     "listing, select all, append, both lists painted"),
]


def medians(paths):
    found = {}
    for path in paths:
        with open(path) as f:
            data = json.load(f)
        for b in data["benchmarks"]:
            if b.get("aggregate_name") == "median":
                name = b["run_name"].split("/")[0]
                scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
                found[name] = b["real_time"] * scale
            if b.get("error_occurred"):
                found[b["run_name"].split("/")[0]] = None
    return found


def main():
    found = medians(sys.argv[1:])
    for name, label, goal, note in FIGURES:
        if name not in found:
            continue
        value = found[name]
        if value is None:
            print(f"RESULT|{label}|failed|goal {goal} ms|< {goal} ms|MISS|{note}")
            continue
        verdict = "PASS" if value < goal else "MISS"
        print(f"RESULT|{label}|{value:.2f} ms|goal {goal} ms|< {goal} ms|{verdict}|{note}")


if __name__ == "__main__":
    main()
