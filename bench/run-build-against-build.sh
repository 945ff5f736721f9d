#!/usr/bin/env bash
# Two builds of the viewer against each other, taking turns, for a change that must cost nothing: the
# first fitted 24-megapixel JPEG and four steps after it (whole processes under Xvfb), the decode of a
# 24-megapixel JPEG and a 12-megapixel PNG through the picture loader (whole processes), and a page of
# ten thumbnails (offscreen). Each build is a Release tree with -DTOVASEL_BENCH=ON, its bench targets
# built (tovasel_first_paint, tovasel_decode, tovasel_thumbnail_page and the modules).
# Usage: bench/run-build-against-build.sh BEFORE_BUILD AFTER_BUILD [WORK_DIR]
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BEFORE=$1
AFTER=$2
WORK=${3:-/tmp/tovasel-build-against-build}
source "$ROOT/bench/timing.sh"
MAGICK=/usr/bin/convert-im6.q16
mkdir -p "$WORK/photos"

for i in $(seq 1 10); do
  [ -f "$WORK/photos/photo$i.jpg" ] || "$MAGICK" -seed "$i" -size 6000x4000 plasma:fractal -blur 0x2 -quality 90 "$WORK/photos/photo$i.jpg"
done
PHOTO=$WORK/photos/photo1.jpg
[ -d "$WORK/five" ] || { mkdir -p "$WORK/five" && cp "$WORK"/photos/photo{1..5}.jpg "$WORK/five/"; }
PNG=$WORK/photo12.png
[ -f "$PNG" ] || "$MAGICK" -seed 2 -size 4000x3000 plasma:fractal -blur 0x2 -type TrueColor "PNG24:$PNG"

start_xvfb

echo "== $(load_note)"
echo "== whole processes under Xvfb (9 rounds, taking turns)"
interleave 9 \
  "before, first picture" "'$BEFORE/bin/tovasel_first_paint' '$PHOTO'" \
  "after, first picture" "'$AFTER/bin/tovasel_first_paint' '$PHOTO'" \
  "before, 5 pictures" "'$BEFORE/bin/tovasel_first_paint' '$WORK/five' 5" \
  "after, 5 pictures" "'$AFTER/bin/tovasel_first_paint' '$WORK/five' 5"
for build in before after; do
  echo "$build: one step $(awk -v a="${MEDIAN[$build, 5 pictures]}" -v b="${MEDIAN[$build, first picture]}" 'BEGIN { printf "%.0f", (a - b) / 4 }') ms"
done

echo
echo "== decode through the picture loader, whole processes (9 rounds, taking turns)"
interleave 9 \
  "before, JPEG 24 MP" "'$BEFORE/bin/tovasel_decode' loader '$PHOTO' 1" \
  "after, JPEG 24 MP" "'$AFTER/bin/tovasel_decode' loader '$PHOTO' 1" \
  "before, PNG 12 MP" "'$BEFORE/bin/tovasel_decode' loader '$PNG' 1" \
  "after, PNG 12 MP" "'$AFTER/bin/tovasel_decode' loader '$PNG' 1"

echo
echo "== a page of ten thumbnails, offscreen (3 rounds, taking turns)"
for round in 1 2 3; do
  for build in before after; do
    dir=$BEFORE
    [ "$build" = after ] && dir=$AFTER
    echo "$build, round $round: $(QT_QPA_PLATFORM=offscreen "$dir/bin/tovasel_thumbnail_page" "$WORK/photos" | tr '\n' ' ')"
  done
done
echo "== $(load_note)"
