#!/usr/bin/env bash
# Resident memory and threads over many MIDI starts, both ways a file starts:
# handed over from the file before on the same playing pipeline (the
# gapless hand-over), and opened after a Close. 1 s .mid and 2 s .wav files
# in turn; each figure is read while the WAV after the 1st and after the last
# MIDI start plays. Beside each, a bare playbin doing the same in the same
# run (its next uri set at about-to-finish; NULL, uri, PAUSED, PLAYING for
# the restarts). The hand-overs play in real time (STARTS x 3 s), the device
# and the bare playbin at the same time, each in its own process.
# Goal: after the last at most 10 MB and 2 threads more than after the 1st.
#
#   bash bench/midi_starts.sh BENCH_TRACK_START [STARTS] [OUT_DIR]
#
# Prints one RESULT line per way (see scripts/bench.sh); the raw outputs go
# to OUT_DIR (a temporary folder by default).
set -uo pipefail
program=$(realpath "$1") starts=${2:-50} out=${3:-}
media=$(mktemp -d "${TMPDIR:-/tmp}/tandemia-bench-midi.XXXXXX")
trap 'rm -rf "$media"' EXIT
[ -n "$out" ] || out=$media/out
mkdir -p "$out"
source_dir=$(cd "$(dirname "$0")/.." && pwd)
bash "$source_dir/tests/support/make_media.sh" "$media" 1 one 440 >&2 || exit 1
bash "$source_dir/tests/support/make_media.sh" "$media" 2 two 440 >&2 || exit 1

"$program" midi device handover "$media" "$starts" >"$out/midi_handover_device.txt" 2>&1 &
device=$!
"$program" midi bare handover "$media" "$starts" >"$out/midi_handover_bare.txt" 2>&1 ||
  echo "midi_starts: the bare hand-over run failed: see $out/midi_handover_bare.txt" >&2
wait "$device" || echo "midi_starts: the device hand-over run failed: see $out/midi_handover_device.txt" >&2
for kind in device bare; do
  "$program" midi "$kind" restart "$media" "$starts" >"$out/midi_restart_$kind.txt" 2>&1 ||
    echo "midi_starts: the $kind restart run failed: see $out/midi_restart_$kind.txt" >&2
done

for way in handover restart; do
  label=$([ "$way" = handover ] && echo "handed over" || echo "after a Close")
  figure="VmRSS and threads, 1st and ${starts}th .mid start, $label"
  goal="<= +10 MB, <= +2 threads"
  d=$(grep -h '^midi device' "$out/midi_${way}_device.txt")
  b=$(grep -h '^midi bare' "$out/midi_${way}_bare.txt")
  if [ -z "$d" ]; then
    echo "RESULT|$figure|failed|-|$goal|MISS|$(tail -n 1 "$out/midi_${way}_device.txt")"
    continue
  fi
  awk -v d="$d" -v b="${b:-midi bare $way ? ? ? ? ? ?}" -v figure="$figure" -v goal="$goal" 'BEGIN {
    split(d, x, " "); split(b, y, " ")
    pass = (x[5] - x[4] <= 10240 && x[7] <= x[6] + 2) ? "PASS" : "MISS"
    printf "RESULT|%s|%.1f -> %.1f MB, %d -> %d threads|bare playbin %.1f -> %.1f MB, %s -> %s threads|%s|%s|largest %.1f MB, %d threads; 1 s .mid and 2 s .wav in turn\n",
      figure, x[4] / 1024, x[5] / 1024, x[6], x[7], y[4] / 1024, y[5] / 1024, y[6], y[7], goal, pass, x[8] / 1024, x[9]
  }'
done
