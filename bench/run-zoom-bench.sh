#!/usr/bin/env bash
# Zoom and pan over a 100-megapixel scan (12000 x 8400 JPEG), offscreen: the time of one drag step and
# what the zoomed view adds to the memory. Usage: bench/run-zoom-bench.sh [BUILD_DIR]  (default
# /tmp/tovasel-bench)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-/tmp/tovasel-bench}
WORK=$BUILD/work-zoom
source "$ROOT/scripts/common.sh"
source "$ROOT/bench/timing.sh"
install_missing_packages "${TOVASEL_PACKAGES[@]}"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVASEL_BENCH=ON -DTOVASEL_TESTS=OFF > /dev/null
cmake --build "$BUILD" --target tovasel_zoom_pan -j 2 > /dev/null
mkdir -p "$WORK"
SCAN=$WORK/scan100.jpg
# A smaller plasma enlarged: ImageMagick takes many minutes for a plasma of this size.
[ -f "$SCAN" ] || /usr/bin/convert-im6.q16 -seed 3 -size 3000x2100 plasma:fractal -blur 0x2 -resize 12000x8400! -quality 90 "$SCAN"
echo "== $(load_note)"
for run in 1 2 3; do
  echo "run $run:"
  QT_QPA_PLATFORM=offscreen "$BUILD/bin/tovasel_zoom_pan" "$SCAN" 2> /dev/null
done
