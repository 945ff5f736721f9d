#!/usr/bin/env bash
# The viewer started on a huge folder against feh -r on the same tree, under Xvfb and timed by the screen
# (tovasel_screen_watch --window): start to the window on the screen, and start to the first photo. The
# tree is that of the viewer bench's scan (1,000 folders of 100 files, 70,000 of them named as pictures),
# but every file named as a picture is a hard link of one of ten real 800 x 600 JPEGs (the listing goes
# by names alone; the links give whatever is decoded first or ahead real pixels at no disk cost), and the
# others are empty. Warm cache: the tree is read once before the rounds. Usage:
# bench/run-folder-start-bench.sh [BUILD_DIR]
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-/tmp/tovasel-bench}
WORK=$BUILD/work-folder-start
ROUNDS=${ROUNDS:-7}
source "$ROOT/scripts/common.sh"
source "$ROOT/bench/timing.sh"
install_missing_packages "${TOVASEL_PACKAGES[@]}" feh xdotool x11-utils

cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVASEL_BENCH=ON -DTOVASEL_TESTS=OFF > /dev/null
cmake --build "$BUILD" --target viewer tovasel_screen_watch -j 2 > /dev/null
WATCH=$BUILD/bin/tovasel_screen_watch
MAGICK=/usr/bin/convert-im6.q16
mkdir -p "$WORK/photos"

for i in $(seq 0 9); do
  [ -f "$WORK/photos/photo$i.jpg" ] || "$MAGICK" -seed "$i" -size 800x600 plasma:fractal -blur 0x2 -quality 90 "$WORK/photos/photo$i.jpg"
done
TREE=$WORK/tree
if [ ! -d "$TREE" ]; then
  python3 - "$TREE" "$WORK/photos" <<'PYTHON'
import os, sys
root, photos = sys.argv[1], sys.argv[2]
extensions = [".jpg", ".JPG", ".png", ".txt", ".webp", ".tif", ".dat", ".bmp", ".Jpeg", ".xml"]
not_pictures = {".txt", ".dat", ".xml"}
for folder in range(1000):
    path = os.path.join(root, "d%02d" % (folder % 50), "sub%04d" % folder)
    os.makedirs(path, exist_ok=True)
    for i in range(100):
        extension = extensions[(i + folder) % len(extensions)]
        name = os.path.join(path, "file%03d%s" % (i, extension))
        if extension in not_pictures:
            open(name, "w").close()
        else:  # ten sources keep each below the file system's limit of links to one file
            os.link(os.path.join(photos, "photo%d.jpg" % ((folder + i) % 10)), name)
PYTHON
fi
echo "files: $(find "$TREE" -type f | wc -l), of them named as pictures: $(find "$TREE" -type f -size +0 | wc -l)"

start_xvfb
echo "== $(load_note)"
echo "== peer: feh $(dpkg-query -W -f='${Version}' feh)"
echo
echo "== start on the tree: the window and the first photo on the screen ($ROUNDS rounds, taking turns)"
watch_turns "$ROUNDS" --window \
  "tovasel FOLDER" "'$BUILD/bin/Tovasel' '$TREE'" \
  "feh -r FOLDER" "feh -g 800x500 --scale-down -r '$TREE'"
echo "== $(load_note)"
