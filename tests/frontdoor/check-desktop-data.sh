#!/usr/bin/env bash
# The desktop data pass their validators: the desktop entry (desktop-file-validate), the AppStream
# metadata (appstreamcli: no warning or error; its pedantic notes are printed), the manual page
# (groff's warnings) and the icon's sizes. The entry and the metadata name the same media types, and
# the entry does not claim folders.
# Usage: check-desktop-data.sh DIST_FOLDER
set -uo pipefail
dist=$1
status=0
fail() { echo "FAIL: $*" >&2; status=1; }

desktop-file-validate "$dist/tovasel.desktop" || fail "desktop-file-validate"
grep -qx 'Icon=tovasel' "$dist/tovasel.desktop" || fail "the entry does not name the icon tovasel"
grep -q 'inode/directory' "$dist/tovasel.desktop" && fail "the entry claims folders (inode/directory)"

metadata=$dist/io.github.tovasel.Tovasel.metainfo.xml
appstreamcli validate --no-net --pedantic "$metadata" || fail "appstreamcli validate"
grep -q '<launchable type="desktop-id">tovasel.desktop</launchable>' "$metadata" ||
  fail "the metadata do not launch tovasel.desktop"
entryTypes=$(sed -n 's/^MimeType=//p' "$dist/tovasel.desktop" | tr ';' '\n' | sed '/^$/d' | sort)
metadataTypes=$(sed -n 's|.*<mediatype>\(.*\)</mediatype>.*|\1|p' "$metadata" | sort)
[ "$entryTypes" = "$metadataTypes" ] || fail "media types differ: $(diff <(echo "$entryTypes") <(echo "$metadataTypes"))"

warnings=$(LC_ALL=C.UTF-8 groff -man -ww -z -Tutf8 "$dist/tovasel.1" 2>&1)
[ -z "$warnings" ] || fail "groff: $warnings"

rsvg-convert "$dist/icons/scalable/apps/tovasel.svg" >/dev/null || fail "the SVG icon does not render"
for size in 16 24 32 48 64 128 256; do
  file "$dist/icons/${size}x${size}/apps/tovasel.png" | grep -q "PNG image data, $size x $size," ||
    fail "no ${size}x${size} PNG icon"
done
exit $status
