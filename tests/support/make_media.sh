#!/usr/bin/env bash
# Makes short audio files for the tests.
#
# Usage: make_media.sh DIR [SECONDS] [NAME] [FREQUENCY]
#
#   DIR        folder to write into (made if missing)
#   SECONDS    length of the tone files, whole seconds (default 2)
#   NAME       stem of the tone files (default "tone")
#   FREQUENCY  pitch of the sine in Hz (default 440); give each file set its
#              own pitch when a recording must tell them apart
#
# Writes, each of SECONDS:
#   NAME.wav   sine, 44100 Hz, stereo, 16 bit (sox)
#   NAME.mp3   the same sine, 128 kbit/s CBR (GStreamer lamemp3enc), with no
#              frame-count header, tagged by id3v2 (ID3v2 at the start and
#              ID3v1 at the end): title NAME, artist "Tandemia Pruebas",
#              album "Tonos", year 2024
#   NAME.wma   the same sine, WMA v2 in ASF (GStreamer avenc_wmav2 + asfmux)
#   NAME.mid   Standard MIDI File written by hand: one note held SECONDS
#              (120 beats a minute, 480 ticks a beat)
# and, whatever the arguments, these fixtures:
#   long.mp3       4 s sine at 660 Hz
#   truncated.mp3  the first half of long.mp3's bytes (plays about 2 s)
#   empty.mp3      an empty file
#   text.mp3       a plain text file with an .mp3 name
#   canci\xf3n.wav   (byte 0xF3: "canción" in Windows-1252, not valid UTF-8)
#                  a 1 s sine whose name is not UTF-8
#
# Needs sox, id3v2 and gst-launch-1.0 (lamemp3enc, avenc_wmav2, asfmux). Exits 77 with
# a message naming the missing tool when one is missing, 1 on any other
# failure, 0 when every file was written. Prints nothing on success.
#
# Example (bash):
#   media="$(mktemp -d)"
#   bash "$TANDEMIA_SOURCE_DIR/tests/support/make_media.sh" "$media" 3 track 440
#   bash "$TANDEMIA_SOURCE_DIR/tests/support/make_media.sh" "$media" 1 spot 880
set -euo pipefail

if [ $# -lt 1 ]; then
  sed -n '2,/^set -euo/p' "$0" | sed '$d' >&2
  exit 2
fi
dir="$1"
seconds="${2:-2}"
name="${3:-tone}"
frequency="${4:-440}"
case "$seconds" in
  ''|*[!0-9]*) echo "make_media.sh: SECONDS must be a whole number, got '$seconds'" >&2; exit 2 ;;
esac
[ "$seconds" -ge 1 ] || { echo "make_media.sh: SECONDS must be at least 1" >&2; exit 2; }

missing() { echo "make_media.sh: missing $1" >&2; exit 77; }
command -v sox >/dev/null || missing "sox (Debian package sox)"
command -v gst-launch-1.0 >/dev/null || missing "gst-launch-1.0 (Debian package gstreamer1.0-tools)"
command -v id3v2 >/dev/null || missing "id3v2 (Debian package id3v2)"
for element in lamemp3enc avenc_wmav2 asfmux wavparse; do
  gst-inspect-1.0 "$element" >/dev/null 2>&1 || missing "the GStreamer element $element"
done

mkdir -p "$dir"

sine_wav() {  # out seconds frequency
  sox -q -n -r 44100 -c 2 -b 16 "$1" synth "$2" sine "$3" vol 0.5
}
wav_to() {  # in out encoder-and-muxer...
  local in="$1" out="$2"
  shift 2
  gst-launch-1.0 -q filesrc location="$in" ! wavparse ! audioconvert ! "$@" ! filesink location="$out" \
    >/dev/null
}

sine_wav "$dir/$name.wav" "$seconds" "$frequency"
wav_to "$dir/$name.wav" "$dir/$name.mp3" lamemp3enc target=bitrate bitrate=128 cbr=true
id3v2 -t "$name" -a "Tandemia Pruebas" -A "Tonos" -y 2024 "$dir/$name.mp3" >/dev/null
wav_to "$dir/$name.wav" "$dir/$name.wma" avenc_wmav2 ! asfmux

# A MIDI delta time as a variable-length quantity, as \x escapes for printf.
vlq() {
  local value=$1 bytes out="" first=1
  bytes=$(printf '\\x%02x' $((value & 0x7f)))
  value=$((value >> 7))
  while [ "$value" -gt 0 ]; do
    bytes=$(printf '\\x%02x' $(((value & 0x7f) | 0x80)))"$bytes"
    value=$((value >> 7))
  done
  printf '%s' "$bytes"
}
# Format 0, one track, 480 ticks a beat, tempo 500000 us a beat (120 a minute):
# a SECONDS-long note is SECONDS * 960 ticks.
delta="$(vlq $((seconds * 960)))"
track='\x00\xff\x51\x03\x07\xa1\x20'   # tempo
track+='\x00\xc0\x00'                  # program: acoustic grand piano
track+='\x00\x90\x45\x7f'              # note on A4, loudest
track+="$delta"'\x80\x45\x40'          # note off after SECONDS
track+='\x00\xff\x2f\x00'              # end of track
track_length=$(printf "$track" | wc -c)
{
  printf 'MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xe0'
  printf 'MTrk'
  printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $((track_length >> 24 & 255)) \
    $((track_length >> 16 & 255)) $((track_length >> 8 & 255)) $((track_length & 255)))"
  printf "$track"
} >"$dir/$name.mid"

# The fixtures.
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
sine_wav "$scratch/long.wav" 4 660
wav_to "$scratch/long.wav" "$dir/long.mp3" lamemp3enc target=bitrate bitrate=128 cbr=true
size=$(stat -c %s "$dir/long.mp3")
head -c $((size / 2)) "$dir/long.mp3" >"$dir/truncated.mp3"
: >"$dir/empty.mp3"
printf 'Esto no es un archivo de sonido.\nSolo texto.\n' >"$dir/text.mp3"
sine_wav "$dir/$(printf 'canci\xf3n.wav')" 1 550
