#!/usr/bin/python3
"""Reads a program's windows as a screen reader does, through AT-SPI.

    atspi_tree.py APPLICATION WINDOW SECONDS [ROLE=NAME]...

Waits at most SECONDS for the application named APPLICATION to show a window
named WINDOW on the accessibility bus, prints that window's tree (one control
a line, indented by depth: its role, its name in quotes, and its states among
focusable, focused, enabled; and "= VALUE" for a control with a value, a
spin button's number), then checks that each ROLE=NAME is in the tree,
a NAME ending in "*" being a prefix. Exits 0 when all are there, 1 naming
those that are missing, 2 when the window never came.
"""
import sys
import time

import pyatspi

WATCHED_STATES = (
    (pyatspi.STATE_FOCUSABLE, "focusable"),
    (pyatspi.STATE_FOCUSED, "focused"),
    (pyatspi.STATE_ENABLED, "enabled"),
)


def find_window(app_name, window_name):
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is None or app.name != app_name:
            continue
        for window in app:
            if window is not None and window.name == window_name:
                return window
    return None


def walk(node, depth, rows, lines):
    try:
        role = node.getRoleName()
        name = node.name or ""
        states = node.getState()
        marks = [word for state, word in WATCHED_STATES if states.contains(state)]
    except Exception as error:  # a control that went away while read
        lines.append("  " * depth + "(gone: %s)" % error)
        return
    rows.append((role, name))
    value = ""
    try:
        value = " = %g" % node.queryValue().currentValue
    except NotImplementedError:
        pass
    except Exception:  # no value interface, or gone while read
        pass
    lines.append("%s%s \"%s\"%s%s" % ("  " * depth, role, name, " [" + ", ".join(marks) + "]" if marks else "", value))
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            walk(child, depth + 1, rows, lines)


def matches(rows, role, name):
    for got_role, got_name in rows:
        if got_role != role:
            continue
        if name.endswith("*") and got_name.startswith(name[:-1]):
            return True
        if got_name == name:
            return True
    return False


def main():
    app_name, window_name, seconds = sys.argv[1], sys.argv[2], float(sys.argv[3])
    wanted = [arg.split("=", 1) for arg in sys.argv[4:]]
    deadline = time.monotonic() + seconds
    window = None
    missing = wanted
    lines = []
    # The tree fills in as the program builds it: read again until every
    # wanted control is there or the time is up.
    while time.monotonic() < deadline:
        window = find_window(app_name, window_name)
        if window is not None:
            rows, lines = [], []
            walk(window, 0, rows, lines)
            missing = [(role, name) for role, name in wanted if not matches(rows, role, name)]
            if not missing:
                break
        time.sleep(0.3)
    if window is None:
        print("no window \"%s\" of \"%s\" on the accessibility bus" % (window_name, app_name), file=sys.stderr)
        return 2
    print("\n".join(lines))
    for role, name in missing:
        print("missing: %s \"%s\"" % (role, name), file=sys.stderr)
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
