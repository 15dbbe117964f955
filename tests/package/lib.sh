#!/usr/bin/env bash
# Helpers for the tests of an installed or packaged player, on top of
# tests/e2e/lib.sh: the program run with the source and build folders out of
# its reach, and the help page it opens.
#
#   source "$(dirname "$0")/../e2e/lib.sh"
#   source "$(dirname "$0")/lib.sh"
#   e2e_init "$1"
#   package_no_build_paths "$prefix/bin/tandemia"
#   package_out_of_reach "$prefix/bin/tandemia" "$E2E_SOURCE_DIR" "$build"
#   e2e_fake_browser; e2e_start_x; e2e_start_audio; e2e_run_program
#   package_expect_manual "$main" "$prefix/share/tandemia/manual.html"

# package_no_build_paths FILE: FILE must not name the source or the build
# folder: an installed program that looked there would work only on the
# machine it was built on.
package_no_build_paths() {
  local file=$1 dir
  for dir in "$E2E_SOURCE_DIR" "$PACKAGE_BUILD_DIR"; do
    [ -n "$dir" ] || continue
    if grep -qaF -- "$dir" "$file"; then
      e2e_fail "$file names the folder $dir: $(grep -aoF -- "$dir" "$file" | head -n 1)..."
    fi
  done
}

# package_out_of_reach PROGRAM DIR...: makes E2E_PROGRAM a wrapper that runs
# PROGRAM in a private mount namespace where every DIR is an empty read-only
# folder, so that nothing under them (the source tree, the build folder) can
# be read by the program. Fails when the namespace cannot be made.
package_out_of_reach() {
  local program=$1 dir
  shift
  for dir in "$@"; do
    case "$E2E_TMP/" in
      "$dir"/*) e2e_fail "the temporary folder $E2E_TMP lies inside $dir, which is to be hidden" ;;
    esac
  done
  local unshare_args=(--mount --propagation private)
  [ "$(id -u)" -eq 0 ] || unshare_args=(--user --map-root-user "${unshare_args[@]}")
  local wrapper=$E2E_TMP/out-of-reach
  {
    echo '#!/usr/bin/env bash'
    echo '# Runs the player (or the command given) with folders hidden.'
    printf 'program=%q\n' "$program"
    printf 'hidden=('
    printf ' %q' "$@"
    printf ' )\n'
    printf 'if [ -z "${PACKAGE_HIDDEN:-}" ]; then\n'
    printf '  PACKAGE_HIDDEN=1 exec unshare'
    printf ' %q' "${unshare_args[@]}"
    printf ' -- "$0" "$@"\n'
    printf 'fi\n'
    cat <<'BODY'
for dir in "${hidden[@]}"; do
  [ -d "$dir" ] || continue  # already under an earlier one
  mount -t tmpfs -o ro,size=16k,mode=0755 out-of-reach "$dir" || exit 126
done
unset PACKAGE_HIDDEN
if [ $# -gt 0 ]; then exec "$@"; fi
exec "$program"
BODY
  } >"$wrapper"
  chmod +x "$wrapper"
  # The folders really are empty for the program.
  for dir in "$@"; do
    "$wrapper" sh -c '[ -z "$(ls -A "$1" 2>/dev/null)" ]' - "$dir" 2>"$E2E_TMP/out-of-reach.log" ||
      e2e_fail "could not hide $dir from the program (unshare ${unshare_args[*]}): $(cat "$E2E_TMP/out-of-reach.log")"
  done
  E2E_PROGRAM=$wrapper
}

# package_expect_manual MAIN-WID PAGE: a click on "AYUDA" in the main window
# opens exactly the file PAGE, as a file:// address.
package_expect_manual() {
  local main=$1 page
  page=$(realpath "$2") || e2e_fail "$2 does not exist"
  : >"$E2E_OPENED"
  e2e_click_on "$main" main.SpeedButton11   # AYUDA
  e2e_wait_opened 1 5 || e2e_fail "\"AYUDA\" opened nothing (expected file://$page)"
  local got
  got=$(sed -n 1p "$E2E_OPENED")
  [ "$got" = "file://$page" ] || e2e_fail "\"AYUDA\" opened '$got', expected 'file://$page'"
}
