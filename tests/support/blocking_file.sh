#!/usr/bin/env bash
# A path that looks like a sound file and whose read never returns, as a file
# on a dead network share or a failing USB stick does, for tests.
#
# Usage:
#   blocking_file.sh make PATH   makes PATH (e.g. /tmp/x/stuck.wav) a symbolic
#                                link to such a file; prints nothing
#   blocking_file.sh release PATH  lets every read of it return (end of file)
#                                and removes what make set up, PATH included
#
# The file is the trace_pipe of a tracing instance of our own in the kernel's
# tracefs: a regular file (stat says so) whose read waits for trace data that
# never comes. Its own instance, because the system's trace_pipe takes one
# reader at a time. tracefs is used where it is mounted, or mounted by make on
# a folder beside PATH (root only). release writes lines of trace data with
# the instance's tracing turned off after each: a reader that has read
# something then gets the end of the file, so the blocked reads return.
#
# A program that has the file open should run release with exec (popen("exec
# bash blocking_file.sh release ...")), so that no shell between them keeps a
# copy of its descriptor.
#
# make exits 77 with the reason when this machine offers no such file (no
# tracefs, not root, no right to mount), 1 on any other failure.
set -uo pipefail

usage() {
  sed -n '2,/^set -uo/p' "$0" | sed '$d' >&2
  exit 2
}
[ $# -eq 2 ] || usage
action=$1
path=$2
state="$path.blocking"  # what make set up, for release

unavailable() {
  echo "blocking_file.sh: no file that blocks on read here: $*" >&2
  exit 77
}

make_file() {
  local tracefs="" mounted=""
  for candidate in /sys/kernel/tracing /sys/kernel/debug/tracing; do
    if [ -d "$candidate/instances" ]; then
      tracefs=$candidate
      break
    fi
  done
  if [ -z "$tracefs" ]; then
    [ "$(id -u)" -eq 0 ] || unavailable "tracefs is not mounted and mounting it needs root"
    mounted="$path.tracefs"
    mkdir -p "$mounted" || exit 1
    if ! mount -t tracefs nodev "$mounted" 2>"$mounted.err"; then
      local why
      why=$(cat "$mounted.err")
      rm -f "$mounted.err"
      rmdir "$mounted"
      unavailable "cannot mount tracefs ($why)"
    fi
    rm -f "$mounted.err"
    tracefs=$mounted
  fi
  local instance
  instance="$tracefs/instances/tandemia-$$-$RANDOM"
  if ! mkdir "$instance" 2>/dev/null; then
    [ -n "$mounted" ] && umount "$mounted" && rmdir "$mounted"
    unavailable "cannot make a tracing instance in $tracefs (not root?)"
  fi
  printf '%s\n%s\n' "$instance" "$mounted" >"$state"
  ln -s "$instance/trace_pipe" "$path"
}

release_file() {
  [ -f "$state" ] || return 0
  local instance mounted i
  instance=$(sed -n 1p "$state")
  mounted=$(sed -n 2p "$state")
  rm -f "$path"
  if [ -d "$instance" ]; then
    # A program that reads it and starts this script hands its descriptor
    # down to it (GStreamer does not open files close-on-exec): this copy
    # would keep the instance busy.
    local fd
    for fd in /proc/$$/fd/*; do
      case "$(readlink "$fd" 2>/dev/null)" in
        "$instance"/*) eval "exec ${fd##*/}<&-" ;;
      esac
    done
    # Turning tracing off does not wake a read that waits already: each
    # round wakes it with a line, and the read after that line finds tracing
    # off and returns the end of the file.
    for ((i = 0; i < 50; i++)); do
      echo 1 >"$instance/tracing_on" 2>/dev/null
      echo "tandemia: end of the test" >"$instance/trace_marker" 2>/dev/null
      echo 0 >"$instance/tracing_on" 2>/dev/null
      sleep 0.1
      rmdir "$instance" 2>/dev/null && break
    done
    [ -d "$instance" ] && echo "blocking_file.sh: $instance is still open; left behind" >&2
  fi
  if [ -n "$mounted" ]; then
    umount "$mounted" 2>/dev/null || umount -l "$mounted"
    rmdir "$mounted" 2>/dev/null
  fi
  rm -f "$state"
}

case "$action" in
  make) make_file ;;
  release) release_file ;;
  *) usage ;;
esac
