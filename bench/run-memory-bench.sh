#!/usr/bin/env bash
# The peak memory of the viewer and its decoding process together against qimgv, each stepping through a
# folder of ten 24-megapixel JPEGs under Xvfb with the key Right, one press every 400 ms (time enough for
# the pictures ahead to be decoded while one is shown). tovasel_tree_memory samples the viewer's process
# and all its descendants every 20 ms: the peak of their summed PSS, which counts the memory files the two
# processes share once, and for reference the peak of their summed RSS, which counts them in both.
# Usage: bench/run-memory-bench.sh [BUILD_DIR]
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-/tmp/tovasel-bench}
WORK=$BUILD/work-memory
ROUNDS=${ROUNDS:-3}
source "$ROOT/scripts/common.sh"
source "$ROOT/bench/timing.sh"
install_missing_packages "${TOVASEL_PACKAGES[@]}" qimgv xdotool x11-utils

cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVASEL_BENCH=ON -DTOVASEL_TESTS=OFF > /dev/null
cmake --build "$BUILD" --target viewer tovasel_tree_memory -j 2 > /dev/null
MAGICK=/usr/bin/convert-im6.q16
mkdir -p "$WORK/photos"

# Ten different 24-megapixel photos (6000 x 4000).
for i in $(seq -w 1 10); do
  [ -f "$WORK/photos/photo$i.jpg" ] || "$MAGICK" -seed "$i" -size 6000x4000 plasma:fractal -blur 0x2 -quality 90 "$WORK/photos/photo$i.jpg"
done
FIRST=$WORK/photos/photo01.jpg

# step_through COMMAND [ARGUMENT ...]: starts the viewer on the first photo, gives its window the keyboard
# once the photo has had time to show, presses Right nine times (every photo shown once), waits a second
# and ends the viewer; prints the sampler's "pss MiB rss MiB samples N".
step_through() {
  "$@" > /dev/null 2>&1 &
  local viewer=$!
  "$BUILD/bin/tovasel_tree_memory" "$viewer" 20 > "$WORK/peak" &
  local sampler=$!
  local window
  window=$(timeout 30 xdotool search --sync --onlyvisible --pid "$viewer" | head -1)
  sleep 1.5
  xdotool windowfocus --sync "$window"
  for _ in $(seq 9); do
    xdotool key Right
    sleep 0.4
  done
  sleep 1
  kill "$viewer"
  wait "$viewer" || true
  wait "$sampler"
  cat "$WORK/peak"
}

start_xvfb
echo "== $(load_note)"
echo "== peer: qimgv $(dpkg-query -W -f='${Version}' qimgv)"
echo "== peak memory stepping through ten 24 MP JPEGs, a key every 400 ms ($ROUNDS rounds, taking turns; MiB)"
declare -A PSS=() RSS=()
for _ in $(seq "$ROUNDS"); do
  for viewer in tovasel qimgv; do
    case $viewer in
      tovasel) command=("$BUILD/bin/Tovasel" "$FIRST") ;;
      qimgv) command=(qimgv "$FIRST") ;;
    esac
    read -r _ pss _ rss _ < <(step_through "${command[@]}")
    PSS[$viewer]+="$pss "
    RSS[$viewer]+="$rss "
  done
done
printf '%-10s %14s %14s   %s\n' viewer "peak PSS MiB" "peak RSS MiB" "all runs (PSS / RSS)"
for viewer in tovasel qimgv; do
  printf '%-10s %14s %14s   %s/ %s\n' "$viewer" "$(median_of "${PSS[$viewer]}")" "$(median_of "${RSS[$viewer]}")" \
    "${PSS[$viewer]}" "${RSS[$viewer]}"
done
echo "== $(load_note)"
