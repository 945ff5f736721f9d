#!/usr/bin/env bash
# The window while a 24-megapixel picture (6000 x 4000, 24-bit BMP) becomes the wallpaper, offscreen,
# on two desktops: GNOME's settings (gsettings on its keyfile backend, in the work folder) and a plain
# X11 session (xwallpaper on an Xvfb of the script's own, which needs a PNG copy of the BMP). Printed:
# the longest gap between the window's 1 ms timer ticks from the command to its message, with the work
# on a pool thread (the K command) and, taking turns with it, the same work on the window's thread.
# Usage:
# bench/run-wallpaper-bench.sh [BUILD_DIR] [ROUNDS]  (default /tmp/tovasel-bench, 5)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-/tmp/tovasel-bench}
ROUNDS=${2:-5}
WORK=$BUILD/work-wallpaper
source "$ROOT/scripts/common.sh"
source "$ROOT/bench/timing.sh"
install_missing_packages "${TOVASEL_PACKAGES[@]}" imagemagick libglib2.0-bin gsettings-desktop-schemas xvfb x11-utils \
  xwallpaper
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVASEL_BENCH=ON -DTOVASEL_TESTS=OFF > /dev/null
cmake --build "$BUILD" --target tovasel_wallpaper_gap -j 2 > /dev/null
mkdir -p "$WORK"
PICTURE=$WORK/photo24.bmp
[ -f "$PICTURE" ] || /usr/bin/convert-im6.q16 -seed 3 -size 1500x1000 plasma:fractal -blur 0x2 -resize 6000x4000! BMP3:"$PICTURE"
export GSETTINGS_BACKEND=keyfile XDG_CONFIG_HOME=$WORK/config QT_QPA_PLATFORM=offscreen
unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
start_xvfb
echo "== $(load_note)"
# desktop: the environment of one run, by name.
run_on() {
  case $1 in
    gnome) env -u DISPLAY XDG_CURRENT_DESKTOP=GNOME "${@:2}" ;;
    x11) env -u XDG_CURRENT_DESKTOP XDG_SESSION_TYPE=x11 "${@:2}" ;;
  esac
}
for desktop in gnome x11; do
  declare -A GAPS=()
  for ((round = 1; round <= ROUNDS; round++)); do
    for mode in command inline; do
      line=$(run_on "$desktop" "$BUILD/bin/tovasel_wallpaper_gap" "$PICTURE" "$mode" 2> /dev/null)
      echo "$desktop $line"
      GAPS[$mode]+="$(sed -E 's/.*longest gap between ticks ([0-9.]+) ms.*/\1/' <<< "$line") "
    done
  done
  for mode in command inline; do
    tr ' ' '\n' <<< "${GAPS[$mode]}" | grep . | sort -g |
      awk -v name="$desktop $mode" '{ v[NR] = $1 } END { printf "%-16s longest gap: median %.1f ms, best %.1f ms, worst %.1f ms\n", name, v[int((NR + 1) / 2)], v[1], v[NR] }'
  done
  unset GAPS
done
