#!/usr/bin/env bash
# The MIDI synthesiser's OpenMP teams: libfluidsynth loads a sound font's
# samples in a team of one thread per core, and libgomp keeps the team's
# threads, waiting inside libgomp, for every thread that ever led one. The
# player's streaming threads lead their teams alone, so after MIDI files have
# played (and been measured by the levelling) no thread of the player waits in
# libgomp; a value of OMP_NUM_THREADS that the user has set stands (teams of
# that size, whose threads wait there), and the player's own environment is
# left as the user gave it.
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}" python3
e2e_start_x
e2e_start_audio

bash "$E2E_SOURCE_DIR/tests/support/make_media.sh" "$E2E_TMP/media" 1 a 440 >/dev/null || e2e_fail "no test media"
bash "$E2E_SOURCE_DIR/tests/support/make_media.sh" "$E2E_TMP/media" 1 b 880 >/dev/null || e2e_fail "no test media"

# in_libgomp PID: how many of PID's threads are stopped in a system call made
# from libgomp's code (its idle team threads wait on a futex of their own).
in_libgomp() {
  python3 - "$1" <<'EOF'
import os, sys
pid = sys.argv[1]
spans = []
for line in open(f"/proc/{pid}/maps"):
    fields = line.split()
    if len(fields) >= 6 and "libgomp" in fields[5] and "x" in fields[1]:
        low, high = (int(x, 16) for x in fields[0].split("-"))
        spans.append((low, high))
count = 0
for tid in os.listdir(f"/proc/{pid}/task"):
    try:
        words = open(f"/proc/{pid}/task/{tid}/syscall").read().split()
    except OSError:
        continue
    if len(words) >= 3 and words[0] not in ("running", "-1"):
        pc = int(words[-1], 16)
        count += any(low <= pc < high for low, high in spans)
print(count)
EOF
}
starts() { grep -c ';emitido;' "$E2E_RUN"/registro-*.csv 2>/dev/null | awk -F: '{ n += $NF } END { print n + 0 }'; }
at_least_starts() { [ "$(starts)" -ge "$1" ]; }
setting_of() { tr '\0' '\n' <"/proc/$1/environ" | sed -n 's/^OMP_NUM_THREADS=//p'; }

# The user's setting, then whether threads may wait in libgomp.
for run in "- none" "4 some"; do
  read -r wanted waiting <<<"$run"
  e2e_log "OMP_NUM_THREADS: $wanted"
  rm -f "$E2E_RUN"/registro-*.csv "$E2E_RUN/niveles.dat"
  e2e_write_config "$E2E_RUN/config.ini" 1 1 0
  e2e_write_list "$E2E_RUN/lista_1.dat" "$E2E_TMP/media/a.mid" "$E2E_TMP/media/a.mid"
  e2e_write_list "$E2E_RUN/lista_2.dat" "$E2E_TMP/media/b.mid" "$E2E_TMP/media/b.mid"
  if [ "$wanted" = - ]; then unset OMP_NUM_THREADS; else export OMP_NUM_THREADS=$wanted; fi
  e2e_run_program --reproducir
  unset OMP_NUM_THREADS
  e2e_wait_window "Tandemia Reproductor multimedia" 20 >/dev/null || e2e_fail "the main window did not appear"
  e2e_poll 300 at_least_starts 4 || e2e_fail "4 MIDI starts were not logged within 30 s (logged: $(starts))"
  sleep 1
  seen=$(setting_of "$E2E_PID")
  [ "${seen:--}" = "$wanted" ] || e2e_fail "OMP_NUM_THREADS is '$seen' in the player started with '$wanted'"
  parked=$(in_libgomp "$E2E_PID")
  e2e_log "threads: $(ls "/proc/$E2E_PID/task" | wc -l), of which waiting in libgomp: $parked"
  if [ "$waiting" = none ]; then
    [ "$parked" = 0 ] || e2e_fail "$parked threads of OpenMP teams wait in libgomp after 4 MIDI starts"
  else
    [ "$parked" -gt 0 ] || e2e_fail "with OMP_NUM_THREADS=$wanted no team thread waits in libgomp: the user's setting was overridden"
  fi
  e2e_stop_program
done
exit 0
