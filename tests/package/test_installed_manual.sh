#!/usr/bin/env bash
# An installed copy opens its own help page: installed into a temporary
# prefix, moved to another one, and run with the source and build folders out
# of its reach, "AYUDA" opens that prefix's share/tandemia/manual.html.
set -uo pipefail
here=$(dirname "$0")
source "$here/../e2e/lib.sh"
source "$here/lib.sh"
e2e_init "${1:-}"
PACKAGE_BUILD_DIR=$(dirname "$E2E_PROGRAM")

# Stripped, as a package installs it: the debugging sections name the sources.
cmake --install "$PACKAGE_BUILD_DIR" --prefix "$E2E_TMP/installed" --strip >"$E2E_TMP/install.log" 2>&1 ||
  e2e_fail "cmake --install failed: $(tail -n 5 "$E2E_TMP/install.log")"
# The prefix is not fixed at build time either: the copy works where it is moved to.
prefix=$E2E_TMP/moved
mv "$E2E_TMP/installed" "$prefix"
[ -f "$prefix/share/tandemia/manual.html" ] || e2e_fail "the help page was not installed in share/tandemia"
package_no_build_paths "$prefix/bin/tandemia"
package_out_of_reach "$prefix/bin/tandemia" "$E2E_SOURCE_DIR" "$PACKAGE_BUILD_DIR"

e2e_fake_browser
e2e_start_x
e2e_start_audio
e2e_run_program
main=$(e2e_wait_window "Tandemia Reproductor multimedia" 20) || e2e_fail "the main window did not appear"
package_expect_manual "$main" "$prefix/share/tandemia/manual.html"
e2e_close_main "$main"
exit 0
