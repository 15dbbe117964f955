#!/usr/bin/env bash
# hang_fs.sh as an end-to-end script uses it: a file served whole, a read that
# waits until the share revives, a limit of bytes, and a dead share whose stop
# frees its readers with an error. Exits 77 where no FUSE share can be mounted.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
share() { bash "$here/hang_fs.sh" "$@"; }

tmp=$(mktemp -d /tmp/tandemia-hang-fs-script-XXXXXX)
mnt="$tmp/share"
cleanup() {
  share stop "$mnt"
  rm -rf "$tmp"
}
trap cleanup EXIT
failures=0
check() {  # check DESCRIPTION COMMAND...
  local what=$1
  shift
  if "$@"; then
    echo "ok: $what"
  else
    echo "FAILED: $what"
    failures=$((failures + 1))
  fi
}
# Waits, at most $2 seconds, for file $1 to exist.
appears() {
  local i
  for ((i = 0; i < $2 * 20; i++)); do
    [ -e "$1" ] && return 0
    sleep 0.05
  done
  return 1
}

mkdir "$tmp/source"
head -c 300000 /dev/urandom >"$tmp/source/song one.bin"
echo hello >"$tmp/source/note.txt"

share start "$tmp/source" "$mnt" >/dev/null
rc=$?
[ $rc -eq 77 ] && exit 77
[ $rc -eq 0 ] || { echo "FAILED: start ($rc)"; exit 1; }

check "the file is served whole" cmp -s "$tmp/source/song one.bin" "$mnt/song one.bin"
check "an unknown command fails" bash -c "! bash '$here/hang_fs.sh' ctl '$mnt' frobnicate 2>/dev/null"

share ctl "$mnt" block-read "song one.bin"
(
  cat "$mnt/song one.bin" >"$tmp/read"
  echo $? >"$tmp/read.rc"
) &
check "the read waits" share wait-parked "$mnt" 1 10
check "status counts it" test "$(share ctl "$mnt" status)" = 1
check "the other files answer" test "$(cat "$mnt/note.txt")" = hello
check "the reader has not ended" test ! -e "$tmp/read.rc"
share ctl "$mnt" revive
check "revived, the read ends" appears "$tmp/read.rc" 10
check "with every byte" cmp -s "$tmp/source/song one.bin" "$tmp/read"

share ctl "$mnt" block-after "song one.bin" 1000
(
  dd if="$mnt/song one.bin" of="$tmp/limited" bs=4096 status=none
  echo $? >"$tmp/limited.rc"
) &
check "after the limit, the read waits" share wait-parked "$mnt" 1 10
check "having got exactly the limit" test "$(stat -c %s "$tmp/limited")" = 1000

share ctl "$mnt" die
(
  stat "$mnt/note.txt" >/dev/null 2>&1
  echo $? >"$tmp/stat.rc"
) &
check "dead, a stat waits too" share wait-parked "$mnt" 2 10
share stop "$mnt"
check "stopped, the reader ends" appears "$tmp/limited.rc" 10
check "with an error" test "$(cat "$tmp/limited.rc" 2>/dev/null)" != 0
check "so does the stat" appears "$tmp/stat.rc" 10
check "with an error" test "$(cat "$tmp/stat.rc" 2>/dev/null)" != 0
check "and the mount is gone" bash -c "! findmnt -n --mountpoint '$mnt' >/dev/null"

[ $failures -eq 0 ]
