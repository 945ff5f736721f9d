#!/usr/bin/env bash
# Draws the sample pictures that ./run.sh shows into samples/: one picture of each format the shipped
# modules read, a folder with Japanese file names and a ZIP file whose entry names are in CP932, as
# Japanese Windows writes them. Everything is drawn here; nothing is copied from elsewhere. The pictures
# are committed, so running the viewer needs none of these tools: run this script again only to change
# them (it needs ImageMagick, exiftool, webp, libavif-bin, zip and unzip).
set -euo pipefail
samples=$(cd "$(dirname "$0")/../samples" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# A mountain lake under a textured sky, as a photo would have it, first in the folder: stored turned a
# quarter to the left with the EXIF orientation 6 ("turn right to view"), so it shows upright only when
# the orientation is applied.
convert -size 960x720 gradient:'#3f7fc8-#f6d7a8' \
  \( -size 960x720 xc:none -fill '#fff4c8' -draw 'circle 700,230 700,266' -blur 0x14 \) -composite \
  -fill '#5b6f8f' -draw 'polygon 0,470 120,330 210,400 330,250 470,420 560,360 700,300 820,390 960,340 960,720 0,720' \
  -fill '#3e5a3a' -draw 'polygon 0,560 180,470 340,520 520,450 700,530 860,480 960,520 960,720 0,720' \
  -fill '#2f6f98' -draw 'rectangle 0,600 960,720' \
  \( -size 960x720 -seed 7 plasma:grey40-grey60 -colorspace gray -blur 0x1 \) -compose overlay -composite \
  -attenuate 0.3 +noise gaussian -rotate -90 -strip -quality 82 landscape.jpg
exiftool -q -n -Orientation=6 -overwrite_original landscape.jpg
cp landscape.jpg "$samples/alpine-lake-exif-rotated.jpg"

# Soap bubbles over nothing: an alpha channel with soft edges.
convert -size 400x300 xc:none \
  -fill '#ff6b6b80' -draw 'circle 120,150 120,60' \
  -fill '#4dabf7a0' -draw 'circle 230,120 230,50' \
  -fill '#51cf66c0' -draw 'circle 290,200 290,130' \
  -channel A -blur 0x3 +channel -depth 8 "$samples/bubbles-transparent.png"

# Stripes in a palette of 16 colours.
convert -size 320x240 gradient:'#e03131-#1971c2' -rotate 90 -resize 320x240! \
  -fill white -draw 'rectangle 0,100 320,140' -colors 16 "$samples/stripes.gif"

# Tiles, lossy WebP.
convert -size 480x360 pattern:checkerboard -scale 600% -crop 480x360+0+0 +repage \
  -fill '#f59f00' -draw 'circle 240,180 240,80' -quality 80 "$samples/tiles.webp"

# Rings in AVIF.
convert -size 480x360 radial-gradient:'#ae3ec9-#0b7285' -fill none -stroke white -strokewidth 6 \
  -draw 'circle 240,180 240,60' -draw 'circle 240,180 240,120' -depth 8 rings.png
avifenc --min 20 --max 30 -s 8 rings.png "$samples/rings.avif" >/dev/null

# A hand-written vector picture.
cat > "$samples/house.svg" <<'EOF'
<svg xmlns="http://www.w3.org/2000/svg" width="400" height="300" viewBox="0 0 400 300">
  <rect width="400" height="300" fill="#e7f5ff"/>
  <rect y="230" width="400" height="70" fill="#8ce99a"/>
  <rect x="130" y="140" width="140" height="100" fill="#ffd8a8" stroke="#7f4f24" stroke-width="4"/>
  <path d="M115 145 L200 70 L285 145 Z" fill="#c92a2a" stroke="#7f4f24" stroke-width="4"/>
  <rect x="185" y="180" width="30" height="60" fill="#7f4f24"/>
  <rect x="145" y="160" width="28" height="28" fill="#a5d8ff" stroke="#7f4f24" stroke-width="3"/>
  <rect x="227" y="160" width="28" height="28" fill="#a5d8ff" stroke="#7f4f24" stroke-width="3"/>
  <circle cx="340" cy="60" r="26" fill="#fcc419"/>
</svg>
EOF

# A TIFF (deflate) and a run-length TGA.
convert -size 400x300 gradient:'#2b8a3e-#f08c00' -fill '#ffffff' -draw 'rectangle 60,60 340,240' \
  -fill '#2b8a3e' -draw 'roundrectangle 100,100 300,200 20,20' -depth 8 -compress zip "$samples/frame.tiff"
convert -size 320x240 plasma:'#1c7ed6-#fab005' -seed 3 -blur 0x2 -posterize 6 -compress RLE "$samples/mosaic.tga"

# A folder with Japanese names.
folder="$samples/日本語の名前"
mkdir -p "$folder"
convert -size 360x270 gradient:'#f783ac-#fff0f6' -fill '#e64980' -draw 'circle 180,135 180,75' "$folder/さくら.png"
convert -size 360x270 gradient:'#1864ab-#a5d8ff' -fill white \
  -draw 'polygon 40,230 180,70 320,230' -fill '#495057' -draw 'polygon 40,230 120,140 240,230' -quality 85 "$folder/富士山.jpg"

# A ZIP file as written on Japanese Windows: entry names in CP932, without the UTF-8 flag. The names
# are made CP932 on disk, so the standard zip stores their bytes as they are.
mkdir zip
chapter=$(printf '第1話' | iconv -f UTF-8 -t CP932)
mkdir "zip/$chapter"
convert -size 300x400 gradient:'#343a40-#868e96' -fill white -draw 'rectangle 40,60 260,340' "zip/$chapter/$(printf '01_表紙.png' | iconv -f UTF-8 -t CP932)"
convert -size 300x400 xc:'#fff9db' -fill '#212529' -draw 'rectangle 30,30 270,190' -draw 'rectangle 30,210 270,370' \
  -quality 85 "zip/$chapter/$(printf '02_ページ.jpg' | iconv -f UTF-8 -t CP932)"
rm -f "$samples/まんが-cp932.zip"
(cd zip && LC_ALL=C zip -q -X -D -r "$work/manga.zip" .)
cp manga.zip "$samples/まんが-cp932.zip"

# Check what was made: the orientation, and names that are CP932 without the UTF-8 flag.
[ "$(exiftool -s3 -n -Orientation "$samples/alpine-lake-exif-rotated.jpg")" = 6 ]
zipinfo -v "$samples/まんが-cp932.zip" | grep -q 'Unicode\|UTF-8' && { echo "the ZIP has UTF-8 names" >&2; exit 1; }
LC_ALL=C unzip -Z1 "$samples/まんが-cp932.zip" | iconv -f CP932 -t UTF-8
du -sh "$samples"
