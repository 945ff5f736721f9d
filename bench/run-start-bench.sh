#!/usr/bin/env bash
# The viewer's start against feh and a bare Qt window, under Xvfb and timed by the screen: start to the
# photo on the screen, for an 800 x 600 photo and a 24-megapixel one (6000 x 4000), each alone in its
# folder. The bare Qt window (tovasel_bare_window: a QLabel, the picture read with QImageReader, decoded
# reduced to its window) is the floor a Qt program can reach. Usage: bench/run-start-bench.sh [BUILD_DIR]
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-/tmp/tovasel-bench}
WORK=$BUILD/work-start
ROUNDS=${ROUNDS:-9}
source "$ROOT/scripts/common.sh"
source "$ROOT/bench/timing.sh"
install_missing_packages "${TOVASEL_PACKAGES[@]}" feh xdotool x11-utils

cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVASEL_BENCH=ON -DTOVASEL_TESTS=OFF > /dev/null
cmake --build "$BUILD" --target viewer tovasel_screen_watch tovasel_bare_window -j 2 > /dev/null
WATCH=$BUILD/bin/tovasel_screen_watch
MAGICK=/usr/bin/convert-im6.q16
mkdir -p "$WORK/small" "$WORK/large"
SMALL=$WORK/small/photo.jpg
LARGE=$WORK/large/photo.jpg
[ -f "$SMALL" ] || "$MAGICK" -seed 1 -size 800x600 plasma:fractal -blur 0x2 -quality 90 "$SMALL"
[ -f "$LARGE" ] || "$MAGICK" -seed 1 -size 6000x4000 plasma:fractal -blur 0x2 -quality 90 "$LARGE"

start_xvfb
echo "== $(load_note)"
echo "== peers: feh $(dpkg-query -W -f='${Version}' feh), Qt $(dpkg-query -W -f='${Version}' libqt6widgets6)"

# feh in a window of our default size, the picture fitted into it as ours is.
FEH="feh -g 800x500 --scale-down"
for size in small large; do
  [ $size = small ] && photo=$SMALL pixels="800 x 600" || photo=$LARGE pixels="6000 x 4000"
  echo
  echo "== start to the photo on the screen, $pixels JPEG ($ROUNDS rounds, taking turns)"
  watch_turns "$ROUNDS" \
    "tovasel $size" "'$BUILD/bin/Tovasel' '$photo'" \
    "feh $size" "$FEH '$photo'" \
    "bare Qt window $size" "'$BUILD/bin/tovasel_bare_window' '$photo'"
  echo "tovasel / feh $(ratio "${MEDIAN[tovasel $size]}" "${MEDIAN[feh $size]}")," \
    "tovasel / bare Qt window $(ratio "${MEDIAN[tovasel $size]}" "${MEDIAN[bare Qt window $size]}")"
done
echo "== $(load_note)"
