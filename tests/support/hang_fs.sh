#!/usr/bin/env bash
# A share that stops answering, for end-to-end scripts: the hang_fs daemon
# (tests/support/hang_fs.cpp, whose top comment lists the commands) serving a
# folder on a mount point, driven by the mount point's name.
#
# Usage:
#   hang_fs.sh start SOURCE_DIR MOUNTPOINT   serves SOURCE_DIR (read-only) on
#                        MOUNTPOINT, made if missing; returns once it answers
#                        and prints the daemon's control socket
#   hang_fs.sh ctl MOUNTPOINT COMMAND [ARGUMENT...]
#                        e.g. "ctl $m block-read song.mp3", "ctl $m die",
#                        "ctl $m revive", "ctl $m status" (prints how many
#                        requests wait)
#   hang_fs.sh wait-parked MOUNTPOINT N TIMEOUT_S
#                        waits until at least N requests wait; exits 1 when
#                        TIMEOUT_S seconds pass first
#   hang_fs.sh stop MOUNTPOINT
#                        kills the daemon, which fails every request still
#                        waiting (the readers get ECONNABORTED or ENOTCONN),
#                        and unmounts lazily
#
# The daemon is $TANDEMIA_HANG_FS (the build sets it for the tests that ask).
# It keeps its control socket, its process id and its log in MOUNTPOINT.hang_fs
# beside the mount point, and ends by itself with the process that ran start
# (the calling script), or with process $HANG_FS_OWNER when that is set (0: with
# none). A reader blocked on the share cannot be killed, not even by SIGKILL,
# until it is answered or the share is stopped: never `wait` for one without
# stopping the share in the script's EXIT trap.
#
# start exits 77 with the reason when this machine can run no such share (no
# daemon built, no /dev/fuse, no fusermount3, no right to mount), 1 on any other
# failure. Every wait is bounded.
set -uo pipefail

usage() {
  sed -n '2,/^set -uo/p' "$0" | sed '$d' >&2
  exit 2
}
[ $# -ge 2 ] || usage
action=$1
if [ "$action" = start ]; then
  [ $# -eq 3 ] || usage
  source=$2
  mountpoint=${3%/}
else
  mountpoint=${2%/}
fi
state="$mountpoint.hang_fs"
program=${TANDEMIA_HANG_FS:-}

unavailable() {
  echo "hang_fs.sh: no hanging share here: $*" >&2
  exit 77
}

fail() {
  echo "hang_fs.sh: $*" >&2
  exit 1
}

gone() {  # whether process $1 has ended (a zombie has)
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 0
  stat=${stat##*) }
  [[ $stat == [ZX]* ]]
}

start() {
  local pid i rc
  [ -n "$program" ] || unavailable "TANDEMIA_HANG_FS is not set (hang_fs is built only where libfuse3 is)"
  [ -x "$program" ] || unavailable "$program is not a program"
  [ -e /dev/fuse ] || unavailable "no /dev/fuse"
  command -v fusermount3 >/dev/null || unavailable "no fusermount3 (Debian package fuse3)"
  [ -d "$source" ] || fail "no folder $source"
  if [ ! -d "$mountpoint" ]; then
    mkdir -p "$mountpoint" || fail "cannot make $mountpoint"
    made=1
  fi
  mkdir -p "$state" || fail "cannot make $state"
  [ -n "${made:-}" ] && : >"$state/made"
  : >"$state/log"
  "$program" serve "$source" "$mountpoint" "$state/control" --owner "${HANG_FS_OWNER:-$PPID}" \
    </dev/null >"$state/log" 2>&1 &
  pid=$!
  echo "$pid" >"$state/pid"
  for ((i = 0; i < 200; i++)); do
    if grep -qx ready "$state/log"; then
      echo "$state/control"
      return 0
    fi
    if gone "$pid"; then
      wait "$pid"
      rc=$?
      local why
      why=$(tr '\n' ' ' <"$state/log")
      rm -rf "$state"
      [ -n "${made:-}" ] && rmdir "$mountpoint"
      [ $rc -eq 77 ] && unavailable "$why"
      fail "the daemon ended ($rc): $why"
    fi
    sleep 0.05
  done
  why=$(tr '\n' ' ' <"$state/log")
  stop_share
  fail "the daemon did not start within 10 s: $why"
}

ctl() {
  [ $# -ge 1 ] || usage
  [ -S "$state/control" ] || fail "no share on $mountpoint"
  "$program" ctl "$state/control" "$@"
}

wait_parked() {
  [ $# -eq 2 ] || usage
  local want=$1 timeout=$2 parked end
  end=$((SECONDS + timeout))
  while :; do
    parked=$(ctl status) || exit 1
    [ "$parked" -ge "$want" ] && return 0
    if [ $SECONDS -ge $end ]; then
      echo "hang_fs.sh: $parked requests wait on $mountpoint, not $want, after $timeout s: $(ctl list)" >&2
      exit 1
    fi
    sleep 0.05
  done
}

stop_share() {
  local pid i
  pid=$(cat "$state/pid" 2>/dev/null)
  if [ -n "$pid" ]; then
    kill -KILL "$pid" 2>/dev/null
    for ((i = 0; i < 100; i++)); do
      gone "$pid" && break
      sleep 0.05
    done
    gone "$pid" || echo "hang_fs.sh: the daemon $pid has not ended" >&2
  fi
  if findmnt -n --mountpoint "$mountpoint" >/dev/null 2>&1; then
    timeout 5 fusermount3 -u -z -q "$mountpoint" 2>/dev/null ||
      { [ "$(id -u)" -eq 0 ] && umount -l "$mountpoint"; }
  fi
  [ -e "$state/made" ] && rmdir "$mountpoint" 2>/dev/null
  rm -rf "$state"
  return 0
}

case "$action" in
  start) start ;;
  ctl) shift 2; ctl "$@" ;;
  wait-parked) shift 2; wait_parked "$@" ;;
  stop) [ $# -eq 2 ] || usage; stop_share ;;
  *) usage ;;
esac
