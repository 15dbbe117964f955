#!/usr/bin/env bash
# The Debian package made by CPack from the build folder: its name, its file
# list (what the program and the desktop read at run time, nothing twice),
# its control fields, lintian, the metainfo and the desktop entry; then the
# program extracted from it, run with the source and build folders out of its
# reach, starts and opens the packaged help page from "AYUDA".
set -uo pipefail
here=$(dirname "$0")
source "$here/../e2e/lib.sh"
source "$here/lib.sh"
e2e_init "${1:-}"
PACKAGE_BUILD_DIR=$(dirname "$E2E_PROGRAM")
for tool in cpack dpkg-deb lintian appstreamcli desktop-file-validate identify; do
  command -v "$tool" >/dev/null || e2e_fail "the tool '$tool' is missing (bash scripts/setup.sh --tests installs it)"
done

# The package's version is the changelog's top entry: the program's version
# (the window's "v 2.50") and the release's number after it, greater than
# every earlier release's and than the program's own, so that a repository
# offers the upgrade.
program_version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$PACKAGE_BUILD_DIR/CMakeCache.txt")
[ -n "$program_version" ] || e2e_fail "no project version in $PACKAGE_BUILD_DIR/CMakeCache.txt"
version=$(sed -n '1s/^tandemia (\([^)]*\)).*/\1/p' "$E2E_SOURCE_DIR/resources/debian/changelog.in")
[[ "$version" == "$program_version".[1-9]* ]] ||
  e2e_fail "the changelog's top version '$version' is not $program_version followed by a release's number"
dpkg --compare-versions "$version" gt "$program_version" ||
  e2e_fail "the package's version $version is not greater than $program_version"
deb_name=tandemia_${version}_$(dpkg --print-architecture).deb
(cd "$PACKAGE_BUILD_DIR" && cpack -G DEB -B "$E2E_TMP/deb") >"$E2E_TMP/cpack.log" 2>&1 ||
  e2e_fail "cpack -G DEB failed: $(tail -n 10 "$E2E_TMP/cpack.log")"
deb=$E2E_TMP/deb/$deb_name
[ -f "$deb" ] || e2e_fail "cpack made no $deb_name: $(ls "$E2E_TMP/deb")"
cp -f "$deb" "$E2E_ARTIFACTS/"

# The files: the program, its help page, the desktop entry, the icons, the
# metainfo, the manual pages, the autostart entry (enabled for nobody) and the
# package's own documents. The pictures
# are inside the program and must not come again.
metainfo=usr/share/metainfo/example.tandemia.Tandemia.metainfo.xml
expected_files="usr/bin/tandemia
usr/share/applications/tandemia.desktop
usr/share/doc/tandemia/changelog.gz
usr/share/doc/tandemia/copyright
usr/share/icons/hicolor/128x128/apps/tandemia.png
usr/share/icons/hicolor/256x256/apps/tandemia.png
usr/share/icons/hicolor/48x48/apps/tandemia.png
usr/share/icons/hicolor/64x64/apps/tandemia.png
usr/share/icons/hicolor/scalable/apps/tandemia.svg
usr/share/man/es/man1/tandemia.1.gz
usr/share/man/man1/tandemia.1.gz
$metainfo
usr/share/tandemia/manual.html
usr/share/tandemia/tandemia-autostart.desktop"
dpkg-deb -c "$deb" >"$E2E_TMP/contents.log" || e2e_fail "dpkg-deb -c cannot read $deb_name"
files=$(awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' "$E2E_TMP/contents.log" | LC_ALL=C sort)
[ "$files" = "$(LC_ALL=C sort <<<"$expected_files")" ] ||
  e2e_fail "the package's files differ from the expected ones:
$(diff <(LC_ALL=C sort <<<"$expected_files") <(echo "$files"))"
awk '$2 != "root/root" { bad = 1; print } END { exit bad }' "$E2E_TMP/contents.log" ||
  e2e_fail "files not owned by root in the package"

# The control fields.
field() { dpkg-deb -f "$deb" "$1"; }
expect_field() {  # NAME VALUE
  [ "$(field "$1")" = "$2" ] || e2e_fail "the package's $1 is '$(field "$1")', expected '$2'"
}
expect_field Package tandemia
expect_field Version "$version"
# The packaged changelog: an entry for this version at its head, each entry
# older than the one above it, and its date the metainfo's release date.
changelog=$E2E_TMP/changelog
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/tandemia/changelog.gz | gunzip >"$changelog" ||
  e2e_fail "the package has no readable changelog.gz"
[ "$(dpkg-parsechangelog -l "$changelog" -S Version)" = "$version" ] ||
  e2e_fail "the changelog's last entry is $(dpkg-parsechangelog -l "$changelog" -S Version), not $version"
mapfile -t releases < <(dpkg-parsechangelog -l "$changelog" --all --format rfc822 | sed -n 's/^Version: //p')
[ "${#releases[@]}" -ge 2 ] || e2e_fail "the changelog holds ${#releases[@]} entries, not one per release"
for ((i = 1; i < ${#releases[@]}; i++)); do
  dpkg --compare-versions "${releases[$((i - 1))]}" gt "${releases[$i]}" ||
    e2e_fail "the changelog's entry ${releases[$((i - 1))]} is not newer than the ${releases[$i]} below it"
done
expect_field Architecture "$(dpkg --print-architecture)"
expect_field Section sound
expect_field Priority optional
[[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] ||
  e2e_fail "the Maintainer field '$(field Maintainer)' is not 'Name <address>'"
description=$(field Description)
for word in announcements locuciones; do
  grep -q "$word" <<<"$description" || e2e_fail "the description lacks '$word' (English and Spanish): $description"
done
# Every package the player needs at run time, by name: what it links, the
# window-system plugin, the GStreamer plugin sets and the PulseAudio sink, the
# MIDI sound font, the fonts of its windows, Qt's Spanish texts and the loudness
# meter.
depends=$(field Depends)
depends_names=$(tr ',|' '\n\n' <<<"$depends" | sed 's/(.*//; s/[[:space:]]//g' | grep -v '^$')
for needed in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 qt6-qpa-plugins \
  libgstreamer1.0-0 gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad \
  gstreamer1.0-plugins-ugly gstreamer1.0-libav gstreamer1.0-pulseaudio timgm6mb-soundfont \
  fonts-liberation2 fonts-dejavu-core qt6-translations-l10n libfontconfig1 libpng16-16 libebur128-1; do
  grep -qx -- "$needed" <<<"$depends_names" || e2e_fail "Depends does not name $needed: $depends"
done
# ... and each of them is a real package, installed here, where the player runs.
while read -r name; do
  dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q 'install ok installed' ||
    e2e_fail "Depends names $name, which is not installed on this machine"
done <<<"$depends_names"

# What the player uses when it is there: the desktop's opener for the help
# page and the links, and a sound server (PulseAudio, or PipeWire's stand-in).
expect_field Recommends "xdg-utils, pulseaudio | pipewire-pulse"
expect_field Suggests "syncthing"

# lintian: no errors.
lintian --fail-on error --display-info "$deb" >"$E2E_TMP/lintian.log" 2>&1
lintian_status=$?
cp -f "$E2E_TMP/lintian.log" "$E2E_ARTIFACTS/"
grep -v '^N:' "$E2E_TMP/lintian.log" >&2
[ "$lintian_status" -eq 0 ] && ! grep -q '^E:' "$E2E_TMP/lintian.log" ||
  e2e_fail "lintian found errors (status $lintian_status): $(grep '^E:' "$E2E_TMP/lintian.log")"

# The extracted files: the metainfo, the desktop entry, the icon sizes.
root=$E2E_TMP/root
dpkg-deb -x "$deb" "$root" || e2e_fail "dpkg-deb -x failed"
# Offline: the example addresses of a test build answer nowhere.
appstreamcli validate --no-net "$root/$metainfo" >"$E2E_TMP/appstream.log" 2>&1 ||
  e2e_fail "appstreamcli validate --no-net failed: $(cat "$E2E_TMP/appstream.log")"
release_date=$(date -u -d "$(dpkg-parsechangelog -l "$changelog" -S Date)" +%F)
grep -q "<release version=\"$version\" date=\"$release_date\"/>" "$root/$metainfo" ||
  e2e_fail "the metainfo's release is not $version of $release_date: $(grep '<release ' "$root/$metainfo")"
desktop-file-validate "$root/usr/share/applications/tandemia.desktop" >"$E2E_TMP/desktop.log" 2>&1 &&
  [ ! -s "$E2E_TMP/desktop.log" ] || e2e_fail "desktop-file-validate: $(cat "$E2E_TMP/desktop.log")"
# The autostart entry: valid, and a copy left in ~/.config/autostart after the
# package is removed does nothing (the session skips an entry whose TryExec is
# not found).
autostart=$root/usr/share/tandemia/tandemia-autostart.desktop
desktop-file-validate "$autostart" >"$E2E_TMP/autostart.log" 2>&1 &&
  [ ! -s "$E2E_TMP/autostart.log" ] || e2e_fail "desktop-file-validate (autostart): $(cat "$E2E_TMP/autostart.log")"
grep -qx 'TryExec=tandemia' "$autostart" || e2e_fail "the autostart entry has no TryExec=tandemia"
for size in 48 64 128 256; do
  got=$(identify -format '%wx%h' "$root/usr/share/icons/hicolor/${size}x${size}/apps/tandemia.png")
  [ "$got" = "${size}x${size}" ] || e2e_fail "the ${size}x${size} icon is $got"
done
# Without a warning also under LANG=C, where man renders in plain ASCII and
# troff has no glyph for a character outside it.
for page in usr/share/man/man1/tandemia.1.gz usr/share/man/es/man1/tandemia.1.gz; do
  LC_ALL= LANG=C MANWIDTH=80 man --warnings -l "$root/$page" 2>"$E2E_TMP/man.log" >/dev/null
  [ ! -s "$E2E_TMP/man.log" ] || e2e_fail "$page under LANG=C: $(cat "$E2E_TMP/man.log")"
  LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$root/$page" 2>"$E2E_TMP/man.log" >"$E2E_TMP/man.txt"
  [ ! -s "$E2E_TMP/man.log" ] || e2e_fail "$page: $(cat "$E2E_TMP/man.log")"
  for word in config.ini lista_1.dat lista_2.dat manual.html XDG_DATA_DIRS TANDEMIA_VENDOR_SITE; do
    grep -q "$word" "$E2E_TMP/man.txt" || e2e_fail "$page does not name $word"
  done
done

# The packaged program, with the source and build folders out of reach.
package_no_build_paths "$root/usr/bin/tandemia"
package_out_of_reach "$root/usr/bin/tandemia" "$E2E_SOURCE_DIR" "$PACKAGE_BUILD_DIR"
e2e_fake_browser
e2e_start_x
e2e_start_audio
e2e_run_program
main=$(e2e_wait_window "Tandemia Reproductor multimedia" 20) || e2e_fail "the packaged program's main window did not appear"
e2e_screenshot main_window "$main" >/dev/null
package_expect_manual "$main" "$root/usr/share/tandemia/manual.html"
e2e_close_main "$main"
exit 0
