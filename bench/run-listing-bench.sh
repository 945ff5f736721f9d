#!/usr/bin/env bash
# Two builds of the viewer against each other, taking turns, started on a ZIP file of 1000 photos under
# Xvfb and timed by the screen (tovasel_screen_watch --window): start to the window on the screen, and
# start to the first photo. Each build needs the targets viewer (the program, its decoding process and
# modules); the watch comes from AFTER_BUILD, the same yardstick for both.
# Usage: bench/run-listing-bench.sh BEFORE_BUILD AFTER_BUILD [WORK_DIR]
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BEFORE=$1
AFTER=$2
WORK=${3:-/tmp/tovasel-listing-bench}
ROUNDS=${ROUNDS:-7}
source "$ROOT/bench/timing.sh"
MAGICK=/usr/bin/convert-im6.q16
WATCH=$AFTER/bin/tovasel_screen_watch
mkdir -p "$WORK/photos"

# Ten different 2-megapixel photos, each stored a hundred times under names of its own.
ZIP=$WORK/photos.zip
if [ ! -f "$ZIP" ]; then
  for i in $(seq 0 9); do
    "$MAGICK" -seed "$i" -size 1600x1200 plasma:fractal -blur 0x2 -quality 90 "$WORK/photo$i.jpg"
    for j in $(seq 0 99); do cp "$WORK/photo$i.jpg" "$WORK/photos/p$(printf %04d $((j * 10 + i))).jpg"; done
  done
  (cd "$WORK/photos" && zip -q "$ZIP" ./*.jpg)
fi

start_xvfb
echo "== $(load_note)"
echo "== ZIP file of 1000 photos ($(du -h "$ZIP" | cut -f1)): start to the window and to the first photo on the screen ($ROUNDS rounds, taking turns)"
watch_turns "$ROUNDS" --window \
  before "'$BEFORE/bin/Tovasel' '$ZIP'" \
  after "'$AFTER/bin/Tovasel' '$ZIP'"
echo "== $(load_note)"
