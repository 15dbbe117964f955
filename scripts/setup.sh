#!/usr/bin/env bash
# Installs what Tandemia needs on Debian 12 (only what is missing) and builds it
# into ./build. With --tests it also installs what the test suite uses, with
# --bench what the benchmarks use (scripts/bench.sh); with --no-build it only
# installs.
set -euo pipefail
cd "$(dirname "$0")/.."

runtime=(
  cmake g++ make pkg-config
  qt6-base-dev libgl-dev libfontconfig-dev libpng-dev libxcb1-dev
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev libebur128-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad
  gstreamer1.0-plugins-ugly gstreamer1.0-libav gstreamer1.0-pulseaudio
  gstreamer1.0-tools timgm6mb-soundfont
  fonts-liberation2 fonts-dejavu-core qt6-translations-l10n
  dpkg-dev
)
# The benchmarks' own needs; the tests use them too.
bench=(
  xvfb xdotool x11-utils pulseaudio pulseaudio-utils sox python3-numpy
  libbenchmark-dev libx11-dev time gstreamer1.0-plugins-base-apps
  libfuse3-dev fuse3 id3v2 lame
)
testing=(
  "${bench[@]}"
  libgtest-dev libgmock-dev imagemagick openbox wmctrl
  libsox-fmt-mp3 fluid-soundfont-gm faketime libfaketime
  clang libclang-rt-14-dev clang-format python3
  lintian appstream desktop-file-utils man-db strace valgrind ffmpeg
  dbus at-spi2-core python3-pyatspi
  poppler-utils libreoffice-calc-nogui
  pipewire pipewire-pulse wireplumber dbus-daemon
  syncthing curl
)

want=("${runtime[@]}")
build_type=RelWithDebInfo
build=1
for arg in "$@"; do
  case "$arg" in
    --tests) want+=("${testing[@]}") ;;
    --bench) want+=("${bench[@]}") ;;
    --no-build) build=0 ;;
    *) echo "setup.sh: unknown option $arg (--tests, --bench, --no-build)" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

[ "$build" = 1 ] || exit 0
cmake -S . -B build -DCMAKE_BUILD_TYPE="$build_type" >/dev/null
cmake --build build -j"$(nproc)"
