#!/usr/bin/env bash
# The next picture in order, by the screen, for two builds of the viewer taking turns: key Right to the
# next picture on the screen in a folder of 24-megapixel JPEGs and in one of 12-megapixel PNGs, each
# key pressed once the screen has been still for 400 ms (tovasel_screen_watch), as a user steps after a
# look at each picture; qimgv, which decodes the neighbours of the shown picture too, steps beside them
# (PEERS=0 leaves it out). Each build is a Release tree with -DTOVASEL_BENCH=ON, tovasel_first_paint and
# tovasel_screen_watch built (with the modules, and the decoding process where the build has one).
# Usage: bench/run-step-bench.sh BEFORE_BUILD AFTER_BUILD [WORK_DIR] [ROUNDS]
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BEFORE=$1
AFTER=$2
WORK=${3:-/tmp/tovasel-step-bench}
ROUNDS=${4:-5}
source "$ROOT/bench/timing.sh"
MAGICK=/usr/bin/convert-im6.q16
mkdir -p "$WORK/jpeg" "$WORK/png"

# Six different pictures of each kind, the first shown and five steps after it: 6000 x 4000 JPEGs, and
# the same photos at 4000 x 3000 as 24-bit PNGs.
for i in 1 2 3 4 5 6; do
  [ -f "$WORK/jpeg/photo$i.jpg" ] || "$MAGICK" -seed "$i" -size 6000x4000 plasma:fractal -blur 0x2 -quality 90 "$WORK/jpeg/photo$i.jpg"
  [ -f "$WORK/png/photo$i.png" ] || "$MAGICK" "$WORK/jpeg/photo$i.jpg" -resize '4000x3000!' -type TrueColor "PNG24:$WORK/png/photo$i.png"
done

BUILDS=(before after)
[ "${PEERS:-1}" = 0 ] || BUILDS+=(qimgv)
start_xvfb

echo "== $(load_note)"
echo "== key Right to the next picture on the screen, 5 steps a run ($ROUNDS rounds, taking turns)"
declare -A STEPS=()
for _ in $(seq "$ROUNDS"); do
  for kind in jpeg png; do
    for build in "${BUILDS[@]}"; do
      if [ "$build" = qimgv ]; then
        first=$(find "$WORK/$kind" -type f | sort | head -1)
        command=(qimgv "$first")
      else
        dir=$BEFORE
        [ "$build" = after ] && dir=$AFTER
        command=("$dir/bin/tovasel_first_paint" "$WORK/$kind" 0)
      fi
      if ! read -r _ _ _ steps < <(timeout 300 "$AFTER/bin/tovasel_screen_watch" 6 "${command[@]}" 2> /dev/null); then
        echo "$build, $kind: no figure in this round" >&2
        continue
      fi
      STEPS[$build, $kind]+="$steps "
    done
  done
done
printf '%-8s %-6s %16s   %s\n' build kind "median step ms" "all steps"
for kind in jpeg png; do
  for build in "${BUILDS[@]}"; do
    printf '%-8s %-6s %16s   %s\n' "$build" "$kind" "$(median_of "${STEPS[$build, $kind]}")" "${STEPS[$build, $kind]}"
  done
done
echo "== $(load_note)"
