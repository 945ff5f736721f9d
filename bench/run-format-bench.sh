#!/usr/bin/env bash
# The JPEG XL and HEIF modules against the libraries' own tools, and the cost of the conversion to
# sRGB, in one run: a 12-megapixel photo-like picture (4000 x 3000) as JPEG XL (cjxl -d 1) and HEIC
# (heif-enc -q 80), decoded by tovasel_decode (in the process, the module's GetPicture and the picture
# loader taking turns) and, as whole processes taking turns with ours, by djxl (pixels discarded) and
# heif-convert (to raw YUV in memory, the least it can write); and a 24-megapixel JPEG (6000 x 4000)
# with and without an Adobe RGB profile, the same pixels, so that the difference is the conversion;
# beside them djpeg decoding the JPEG, and LittleCMS's tificc converting its pixels from a plain TIFF.
# Usage: bench/run-format-bench.sh [BUILD_DIR]  (default /tmp/tovasel-bench)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-/tmp/tovasel-bench}
WORK=$BUILD/work-formats
source "$ROOT/scripts/common.sh"
source "$ROOT/bench/timing.sh"
install_missing_packages "${TOVASEL_PACKAGES[@]}"

cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVASEL_BENCH=ON -DTOVASEL_TESTS=OFF > /dev/null
cmake --build "$BUILD" --target tovasel_decode colour_bench -j 2 > /dev/null
DECODE=$BUILD/bin/tovasel_decode
MAGICK=/usr/bin/convert-im6.q16
PROFILE=/usr/share/color/icc/colord/AdobeRGB1998.icc
mkdir -p "$WORK"

SOURCE12=$WORK/photo12.png
JXL=$WORK/photo12.jxl
HEIC=$WORK/photo12.heic
SOURCE24=$WORK/photo24.ppm
JPEG=$WORK/photo24.jpg
TAGGED=$WORK/photo24-adobe.jpg
TAGGED_TIFF=$WORK/photo24-adobe.tif
# No gamma chunk: cjxl would keep it as the picture's colour space.
[ -f "$SOURCE12" ] || "$MAGICK" -seed 2 -size 4000x3000 plasma:fractal -blur 0x2 -define png:exclude-chunk=gAMA,cHRM,sRGB "PNG24:$SOURCE12"
[ -f "$JXL" ] || cjxl "$SOURCE12" "$JXL" -d 1 > /dev/null 2>&1
[ -f "$HEIC" ] || heif-enc -q 80 "$SOURCE12" -o "$HEIC" > /dev/null
[ -f "$SOURCE24" ] || "$MAGICK" -seed 1 -size 6000x4000 plasma:fractal -blur 0x2 "$SOURCE24"
[ -f "$JPEG" ] || "$MAGICK" "$SOURCE24" -quality 90 "$JPEG"
[ -f "$TAGGED" ] || "$MAGICK" "$SOURCE24" -profile "$PROFILE" -quality 90 "$TAGGED"
# The JPEG's own pixels in a plain TIFF with the same profile, for LittleCMS's tificc.
[ -f "$TAGGED_TIFF" ] || { djpeg -outfile "$WORK/photo24-adobe.ppm" "$TAGGED" && "$MAGICK" "$WORK/photo24-adobe.ppm" -profile "$PROFILE" -compress none "$TAGGED_TIFF" && rm "$WORK/photo24-adobe.ppm"; }

echo "== $(load_note)"
echo "== peers: $(dpkg-query -W -f='libjxl-tools ${Version}' libjxl-tools), $(dpkg-query -W -f='libheif-examples ${Version}' libheif-examples), $(dpkg-query -W -f='liblcms2 ${Version}' liblcms2-2)"

for picture in "$JXL" "$HEIC" "$JPEG" "$TAGGED"; do
  echo
  echo "== $(basename "$picture"): in the process, the three ways taking turns (9 runs each)"
  "$DECODE" all "$picture" 9
done

echo
echo "== whole processes, taking turns (9 rounds; ours loads every module and the picture through the loader)"
interleave 9 \
  "tovasel_decode loader (JPEG XL)" "'$DECODE' loader '$JXL' 1" \
  "djxl (pixels discarded)" "djxl '$JXL'"
interleave 9 \
  "tovasel_decode loader (HEIC)" "'$DECODE' loader '$HEIC' 1" \
  "heif-convert to /dev/shm y4m" "heif-convert --quiet '$HEIC' /dev/shm/tovasel-bench.y4m"
rm -f /dev/shm/tovasel-bench.y4m
interleave 9 \
  "tovasel_decode module (JPEG)" "'$DECODE' module '$JPEG' 1" \
  "tovasel_decode module (JPEG, Adobe RGB)" "'$DECODE' module '$TAGGED' 1" \
  "djpeg (JPEG, Adobe RGB; rows discarded)" "djpeg -outfile /dev/null '$TAGGED'" \
  "tificc -t0 (the same pixels, TIFF to TIFF)" "tificc -t0 '$TAGGED_TIFF' /dev/shm/tovasel-bench.tif"
rm -f /dev/shm/tovasel-bench.tif
echo "conversion to sRGB, whole process: $(awk -v a="${MEDIAN[tovasel_decode module (JPEG, Adobe RGB)]}" -v b="${MEDIAN[tovasel_decode module (JPEG)]}" 'BEGIN { printf "%.1f ms, %.0f %% of the decode", a - b, 100 * (a - b) / b }')"

echo
echo "== the conversion alone on one thread, against LittleCMS's transform (medians of 5)"
"$BUILD/bin/colour_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true 2> /dev/null | grep median
echo "== $(load_note)"
