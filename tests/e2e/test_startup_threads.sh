#!/usr/bin/env bash
# The two threads that decode the pictures and read the font configuration run
# while the application object is made, and that object sets up Qt's state and
# the process's locale without a lock. They must share nothing with it: under
# valgrind's helgrind, from the launch to the main window on the screen, no
# possible data race involves either of them. (Such races are the suspected
# cause of a platform set-up that failed about once in a hundred starts.)
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}" valgrind python3
e2e_start_x

report=$E2E_TMP/helgrind.log
mkdir -p "$E2E_TMP/bin"
printf '#!/bin/sh\nexec valgrind --tool=helgrind --log-file="%s" "%s" "$@"\n' "$report" "$E2E_PROGRAM" \
  >"$E2E_TMP/bin/tandemia-under-helgrind"
chmod +x "$E2E_TMP/bin/tandemia-under-helgrind"
E2E_PROGRAM=$E2E_TMP/bin/tandemia-under-helgrind
e2e_run_program
main=$(e2e_wait_window "Tandemia Reproductor multimedia" 180) ||
  e2e_fail "the main window did not appear within 180 s under helgrind"
e2e_log "the main window is up under helgrind"
# Both threads have been joined before the first window is made.
kill -TERM "$E2E_PID" 2>/dev/null
e2e_wait_exit 60 || e2e_fail "the player did not end within 60 s of SIGTERM"
cp -f "$report" "$E2E_ARTIFACTS/" 2>/dev/null
grep -q "Helgrind" "$report" || e2e_fail "helgrind wrote no report"

# A thread helgrind names in a race is announced with the stack that made it.
found=$(python3 - "$report" <<'EOF'
import re, sys
text = open(sys.argv[1], errors="replace").read()
warm = {m.group(1) for m in re.finditer(r"Thread #(\d+) was created\n((?:==\d+==\s+(?:at|by) .*\n)+)", text)
        if "StartWarmUp" in m.group(2)}
races = [b for b in text.split("-" * 64) if "Possible data race" in b]
mine = [b for b in races if set(re.findall(r"by thread #(\d+)", b)) & warm]
print(len(mine))
for b in mine[:3]:
    print("\n".join(line.split("== ", 1)[-1] for line in b.strip().splitlines()[:14]), file=sys.stderr)
EOF
)
[ "$found" = 0 ] || e2e_fail "$found possible data races involve the start-up threads (the first ones above; the whole report is in the artefacts)"
e2e_log "no possible data race involves the start-up threads"
exit 0
