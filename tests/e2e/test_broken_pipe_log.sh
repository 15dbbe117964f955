#!/usr/bin/env bash
# The month's proof-of-play log is a named pipe, and its reader goes away while
# the player is writing a line into it: the player says once that the log
# cannot be written and plays on, and its close saves the lists and ends with
# status 0 (a SIGPIPE would end it at once, with status 141, the lists lost).
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}" python3

# A track whose path is long enough that two lines nearly fill a pipe of one
# page: the third one waits in its write until the reader leaves.
deep=$E2E_TMP/media
for part in a b c d e f; do deep=$deep/$(printf "$part%.0s" $(seq 200)); done
mkdir -p "$deep"
e2e_tone "$deep/t1.wav" 1 440 'Tono uno'
# N = 5, M = 1, list order; LF line ends, which the save makes CR LF.
printf '7\n8\n9\n5\n1\n0\n' >"$E2E_RUN/config.ini"
printf '\n%s\n' "$deep/t1.wav" "$deep/t1.wav" "$deep/t1.wav" >"$E2E_RUN/lista_1.dat"
# The month may turn during the run: both months' files are pipes.
for month in "$(date +%Y-%m)" "$(date -d '+1 hour' +%Y-%m)"; do
  [ -p "$E2E_RUN/registro-$month.csv" ] || mkfifo "$E2E_RUN/registro-$month.csv"
done

e2e_start_x
e2e_start_audio
e2e_run_program --reproducir

# The reader: holds the pipe open without reading, with a pipe of one page,
# and leaves once one of the player's threads waits in a write into it.
python3 - "$E2E_RUN/registro-$(date +%Y-%m).csv" "$E2E_PID" >"$E2E_TMP/reader.log" 2>&1 <<'EOF' &
import fcntl, glob, os, sys, time
path, pid = sys.argv[1], sys.argv[2]
fd = os.open(path, os.O_RDONLY | os.O_NONBLOCK)
fcntl.fcntl(fd, 1031, 4096)  # F_SETPIPE_SZ
target = os.path.realpath(path)
# A thread of the player waits in a pipe write whose descriptor is this pipe.
def writing():
    for task in glob.glob(f"/proc/{pid}/task/*"):
        try:
            wchan = open(f"{task}/wchan").read()
            call = open(f"{task}/syscall").read().split()
            if "pipe" in wchan and len(call) > 1 and \
                    os.readlink(f"/proc/{pid}/fd/{int(call[1], 16)}") == target:
                return True
        except (OSError, ValueError):
            pass
    return False
deadline = time.time() + 60
while not writing():
    if time.time() > deadline:
        held = int.from_bytes(fcntl.ioctl(fd, 0x541B, b"\0" * 4), "little")  # FIONREAD
        print(f"no write waited in the pipe within 60 s; it holds {held} bytes")
        sys.exit(1)
    time.sleep(0.05)
print("a write waits: the reader leaves")
os.close(fd)
EOF
reader=$!

main=$(e2e_wait_window "Tandemia Reproductor multimedia" 20) || e2e_fail "the main window did not appear"
e2e_wait_gone "About" 12 || e2e_fail "the about window stayed"
reader_done() { _e2e_dead "$reader"; }
e2e_poll 600 reader_done || e2e_fail "the reader is still there after 60 s: $(cat "$E2E_TMP/reader.log")"
wait "$reader" || e2e_fail "the reader failed: $(cat "$E2E_TMP/reader.log")"

box=$(e2e_wait_window "Tandemia" 10) || {
  e2e_program_running || { e2e_wait_exit 1; e2e_fail "the player ended with status $E2E_STATUS when the log's reader left"; }
  e2e_screenshot no-box >/dev/null
  e2e_fail "the failed log write was not reported"
}
e2e_screenshot log-error >/dev/null
e2e_key "$box" Return
e2e_wait_gone "Tandemia" 5 || e2e_fail "the error box did not close"
sleep 1
e2e_program_running || { e2e_wait_exit 1; e2e_fail "the player ended with status $E2E_STATUS after the log failed"; }
[ -z "$(e2e_windows "Tandemia")" ] || e2e_fail "the failure was reported more than once"

# The close saves.
e2e_close_main "$main"
e2e_expect_file_bytes "$E2E_RUN/config.ini" '1\r\n1\r\n1\r\n5\r\n1\r\n0\r\n'
[ "$(grep -c $'t1.wav\r$' "$E2E_RUN/lista_1.dat")" -eq 3 ] || e2e_fail "lista_1.dat was not written back: $(cat -A "$E2E_RUN/lista_1.dat")"
exit 0
