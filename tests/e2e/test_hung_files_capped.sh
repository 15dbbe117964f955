#!/usr/bin/env bash
# Fifty tracks on a network share whose every file hangs at its first read
# (tests/support/hang_fs.sh), and one track on the local disc. Over a whole
# pass of the list and the share's retry (20 s later here, a minute in a
# shop: the player runs with a 2 s tag read and that retry, so that the whole
# takes half a minute), the player spends no thread and no descriptor per
# file: its threads and open descriptors stay within 10 of what it had
# before REPRODUCIR, the share holds no more than a
# few waiting reads, one box tells of the share (answered, no other comes
# for its other files), the local track plays and the window answers its
# window manager's ping within 3 s throughout. Once the share answers again,
# the threads and descriptors left in its reads go away.
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}" python3

served=$E2E_TMP/served
local_media=$E2E_TMP/local
mkdir -p "$served" "$local_media"
e2e_tone "$served/p01.wav" 3 440 'Tono compartido'
names=(p01.wav)
for ((i = 2; i <= 50; i++)); do
  name=$(printf 'p%02d.wav' "$i")
  cp "$served/p01.wav" "$served/$name"
  names+=("$name")
done
e2e_tone "$local_media/local.wav" 3 660 'Tono local'
share=$E2E_TMP/recurso
e2e_start_share "$served" "$share"
for name in "${names[@]}"; do
  e2e_share ctl block-read "$name" || e2e_fail "the share did not take block-read $name"
done
here=$local_media/local.wav

share_text="La carpeta \"\"$share\"\" no responde"
local_played="tema;$here;Tono local;Prueba;emitido"
boxes() { e2e_windows "Tandemia" | wc -l; }
# The player's descriptors open on the share, and its threads waiting for an
# answer of a FUSE file system (the kernel's request_wait_answer); neither
# looks into the share.
share_fds() { find "/proc/$E2E_PID/fd" -lname "$share/*" 2>/dev/null | wc -l; }
threads_in_share() {
  local n=0 task
  for task in /proc/"$E2E_PID"/task/*; do
    [ "$(cat "$task/wchan" 2>/dev/null)" = request_wait_answer ] && n=$((n + 1))
  done
  echo "$n"
}

e2e_test_durations "tag=2000 retry=20000"
e2e_write_config "$E2E_RUN/config.ini" 999 1 0   # no break; list order
e2e_write_list "$E2E_RUN/lista_1.dat" "${names[@]/#/$share/}" "$here"

e2e_start_player
# The lists are loaded and the sound library set up once the threads and
# descriptors have stayed the same for two seconds, three at the least after
# the window came.
sleep 1
threads0=
fds0=
same=0
for ((i = 0; i < 20 && same < 2; i++)); do
  sleep 1
  t=$(e2e_threads)
  f=$(e2e_descriptors)
  if [ "$t" = "$threads0" ] && [ "$f" = "$fds0" ]; then same=$((same + 1)); else same=0; fi
  threads0=$t
  fds0=$f
done
[ -n "$threads0" ] || e2e_fail "the player ended"
e2e_log "before REPRODUCIR: $threads0 threads, $fds0 descriptors"
e2e_watch_answers "$main"

e2e_click_on "$main" main.SpeedButton4   # REPRODUCIR
started=$SECONDS
threads_most=$threads0
fds_most=$fds0
share_fds_most=0
in_share_most=0
parked_most=0
seen_boxes=()
# A pass: the first file's read waits 2 s, the 49 others are passed over,
# then the local track; 20 s after the first, the share is tried again.
while [ $((SECONDS - started)) -lt 30 ]; do
  t=$(e2e_threads)
  f=$(e2e_descriptors)
  [ -n "$t" ] || e2e_fail "the player ended"
  [ "$t" -gt "$threads_most" ] && threads_most=$t
  [ "$f" -gt "$fds_most" ] && fds_most=$f
  [ "$t" -le $((threads0 + 10)) ] ||
    e2e_fail "the player holds $t threads after $((SECONDS - started)) s of play, $threads0 before"
  [ "$f" -le $((fds0 + 10)) ] ||
    e2e_fail "the player holds $f descriptors after $((SECONDS - started)) s of play, $fds0 before"
  n=$(share_fds)
  [ "$n" -gt "$share_fds_most" ] && share_fds_most=$n
  n=$(threads_in_share)
  [ "$n" -gt "$in_share_most" ] && in_share_most=$n
  parked=$(e2e_share ctl status)
  [ "$parked" -gt "$parked_most" ] && parked_most=$parked
  [ "$(boxes)" -le 1 ] || { e2e_screenshot boxes >/dev/null; e2e_fail "$(boxes) boxes on the screen at once"; }
  for box in $(e2e_windows "Tandemia"); do
    case " ${seen_boxes[*]} " in
      *" $box "*) ;;
      *)
        seen_boxes+=("$box")
        [ "${#seen_boxes[@]}" -eq 2 ] && e2e_screenshot second-box >/dev/null
        ;;
    esac
  done
  # The first box is left open a while (the share's other files fail
  # meanwhile), then answered; any other is answered at once, as a user would.
  box=$(e2e_windows "Tandemia" | head -n 1)
  if [ -n "$box" ] && { [ "${#seen_boxes[@]}" -gt 1 ] || [ $((SECONDS - started)) -ge 12 ]; }; then
    [ "${#seen_boxes[@]}" -eq 1 ] && e2e_screenshot share-box >/dev/null
    e2e_key "$box" Return
    _box_gone() { ! e2e_windows "Tandemia" | grep -qx "$box"; }
    e2e_poll 50 _box_gone || e2e_fail "a box did not close on Enter"
  fi
  sleep 0.5
done
e2e_log "over the run: at most $threads_most threads, $fds_most descriptors ($share_fds_most on the share), $in_share_most threads in its reads, $parked_most reads waiting on the share"
[ "${#seen_boxes[@]}" -ge 1 ] || e2e_fail "no box told of the share"
[ "$(e2e_log_count "$share_text")" -ge 49 ] ||
  e2e_fail "only $(e2e_log_count "$share_text") failed starts were logged for the share's files (a pass has 50)"
[ "$(e2e_log_count "$local_played")" -ge 1 ] || e2e_fail "the local track did not play"
[ "$parked_most" -ge 1 ] || e2e_fail "no read ever waited on the share"
[ "$parked_most" -le 4 ] || e2e_fail "$parked_most reads waited on the share at once"
[ "$share_fds_most" -le 4 ] || e2e_fail "the player held $share_fds_most descriptors on the share at once"
[ "$in_share_most" -ge 1 ] && [ "$in_share_most" -le 4 ] ||
  e2e_fail "$in_share_most threads of the player waited on the share at once"

# The share answers: the reads left waiting return and their threads end.
e2e_share ctl revive || e2e_fail "the share did not revive"
e2e_click_on "$main" main.SpeedButton6   # PARAR
# What playing the local track set up for good (the sound server's stream,
# the pipeline's thread) may stay.
_back() {
  [ "$(share_fds)" -eq 0 ] && [ "$(threads_in_share)" -eq 0 ] &&
    [ "$(e2e_threads)" -le $((threads0 + 3)) ] && [ "$(e2e_descriptors)" -le $((fds0 + 3)) ]
}
e2e_poll 100 _back ||
  e2e_fail "10 s after the share answered and PARAR the player holds $(e2e_threads) threads ($(threads_in_share) waiting on the share) and $(e2e_descriptors) descriptors ($(share_fds) on the share), $threads0 and $fds0 before REPRODUCIR"
e2e_log "after the share answered: $(e2e_threads) threads, $(e2e_descriptors) descriptors"
e2e_watch_end
e2e_log "the slowest answer took $E2E_SLOWEST_ANSWER ms"
# Last, so that the checks above are made whatever this one finds.
[ "${#seen_boxes[@]}" -eq 1 ] ||
  e2e_fail "${#seen_boxes[@]} boxes came for one share that does not answer (the second one: second-box.png)"
e2e_close_main "$main"
exit 0
