#!/usr/bin/env bash
# Renders the application icon's PNG sizes from its SVG into dist/icons/<size>x<size>/apps/tovasel.png,
# laid out as the hicolor theme wants them. Run it after changing dist/icons/scalable/apps/tovasel.svg
# and commit what it writes (needs rsvg-convert, Debian's librsvg2-bin).
set -euo pipefail
icons=$(cd "$(dirname "$0")/../dist/icons" && pwd)
for size in 16 24 32 48 64 128 256; do
  mkdir -p "$icons/${size}x${size}/apps"
  rsvg-convert -w "$size" -h "$size" "$icons/scalable/apps/tovasel.svg" -o "$icons/${size}x${size}/apps/tovasel.png"
done
