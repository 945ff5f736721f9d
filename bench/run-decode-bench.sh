#!/usr/bin/env bash
# A 24-megapixel JPEG (6000 x 4000, photo-like) decoded in the process through the picture loader and
# through the decoding process (request, decode, sealed shared pixels, mapping, holder), taking turns,
# and the decoding process's start. Usage: bench/run-decode-bench.sh [BUILD_DIR]  (default
# /tmp/tovasel-bench)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-/tmp/tovasel-bench}
WORK=$BUILD/work-decode
source "$ROOT/scripts/common.sh"
source "$ROOT/bench/timing.sh"
install_missing_packages "${TOVASEL_PACKAGES[@]}"

cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVASEL_BENCH=ON -DTOVASEL_TESTS=OFF > /dev/null
cmake --build "$BUILD" --target tovasel_decode_round_trip -j 2 > /dev/null
# Call ImageMagick itself, not a wrapper that may sit earlier on PATH.
MAGICK=/usr/bin/convert-im6.q16
mkdir -p "$WORK"

JPEG=$WORK/photo24.jpg
[ -f "$JPEG" ] || "$MAGICK" -seed 1 -size 6000x4000 plasma:fractal -blur 0x2 -quality 90 "$JPEG"

echo "== $(load_note)"
echo "== $(basename "$JPEG"): in the process and through the decoding process, taking turns (15 rounds)"
"$BUILD/bin/tovasel_decode_round_trip" "$JPEG" 15
echo "== $(load_note)"
