#!/usr/bin/env bash
# Installs what Tandemia needs on Debian 12 (only what is missing) and builds it
# into ./build. With --tests it also installs what the test suite uses.
set -euo pipefail
cd "$(dirname "$0")/.."

runtime=(
  cmake g++ make pkg-config
  qt6-base-dev libgl-dev libfontconfig-dev libpng-dev
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad
  gstreamer1.0-plugins-ugly gstreamer1.0-libav gstreamer1.0-pulseaudio
  gstreamer1.0-tools timgm6mb-soundfont
  fonts-liberation2 fonts-dejavu-core qt6-translations-l10n
  dpkg-dev
)
testing=(
  libgtest-dev libgmock-dev xvfb xdotool x11-utils imagemagick openbox wmctrl
  pulseaudio pulseaudio-utils sox libsox-fmt-mp3 id3v2 fluid-soundfont-gm
  clang libclang-rt-14-dev python3 python3-numpy
  libbenchmark-dev libx11-dev time gstreamer1.0-plugins-base-apps
  lintian appstream desktop-file-utils man-db strace valgrind
)

want=("${runtime[@]}")
build_type=RelWithDebInfo
for arg in "$@"; do
  case "$arg" in
    --tests) want+=("${testing[@]}") ;;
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

cmake -S . -B build -DCMAKE_BUILD_TYPE="$build_type" >/dev/null
cmake --build build -j"$(nproc)"
