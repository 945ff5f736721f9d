#!/usr/bin/env bash
# `cmake --install --strip` into a fresh prefix: the program, its kernel shim and the shipped modules in
# lib/tovasel, stripped and marked as installed; the command, the desktop entry, the icons, the metadata
# and the manual page. Then the installed copy keeps its settings in the user's folders, and an unpacked
# copy of the same folder without the mark keeps them beside the program.
# Usage: check-install.sh BUILD_FOLDER SAMPLES_FOLDER "SHIPPED_MODULE;..."
set -uo pipefail
build=$1
samples=$2
IFS=';' read -r -a shipped <<<"$3"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "FAIL: $*" >&2; status=1; }

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" --strip >"$work/install.log" || { cat "$work/install.log"; exit 1; }
program=$prefix/lib/tovasel
for file in "${shipped[@]/%/.spi}" Tovasel TovaselDecoder libtvkernel.so installed; do
  [ -f "$program/$file" ] || fail "lib/tovasel/$file is missing"
done
for binary in Tovasel TovaselDecoder libtvkernel.so "${shipped[@]/%/.spi}"; do
  file -L "$program/$binary" | grep -q ', stripped' || fail "lib/tovasel/$binary is not stripped"
done
[ "$(ls "$program" | grep -c '\.spi$')" = ${#shipped[@]} ] || fail "lib/tovasel holds other modules: $(ls "$program")"
[ "$(readlink "$prefix/bin/tovasel")" = ../lib/tovasel/Tovasel ] || fail "bin/tovasel does not link to the program"
for file in share/applications/tovasel.desktop share/metainfo/io.github.tovasel.Tovasel.metainfo.xml \
            share/icons/hicolor/scalable/apps/tovasel.svg share/doc/tovasel/copyright; do
  [ -f "$prefix/$file" ] || fail "$file is missing"
done
for size in 16 24 32 48 64 128 256; do
  [ -f "$prefix/share/icons/hicolor/${size}x${size}/apps/tovasel.png" ] || fail "the ${size}x${size} icon is missing"
done
for file in share/man/man1/tovasel.1.gz share/doc/tovasel/changelog.gz; do
  gzip -t "$prefix/$file" || fail "$file is not gzip"
done

# Starts the copy in FOLDER on a picture, then starts it again on the picture: the second start closes
# the first, which saves its settings, and takes over; the second is then ended. HOME is HOME_FOLDER.
start_twice() {
  local folder=$1 home=$2
  mkdir -p "$home/runtime" && chmod 700 "$home/runtime"
  local environment=(HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache"
                     XDG_RUNTIME_DIR="$home/runtime" QT_QPA_PLATFORM=offscreen)
  env "${environment[@]}" "$folder/Tovasel" "$samples/house.svg" >"$home/first.log" 2>&1 &
  local first=$!
  for _ in $(seq 300); do [ -n "$(find "$home/runtime" -type s)" ] && break; sleep 0.1; done
  [ -n "$(find "$home/runtime" -type s)" ] || fail "the viewer of $folder did not come up: $(cat "$home/first.log")"
  env "${environment[@]}" "$folder/Tovasel" "$samples/house.svg" >"$home/second.log" 2>&1 &
  local second=$!
  timeout 30 tail --pid="$first" -f /dev/null || fail "the first viewer of $folder did not close"
  kill "$second" 2>/dev/null
  wait "$second" 2>/dev/null
}

start_twice "$program" "$work/user"
[ -f "$work/user/config/tovasel/Tovasel.ini" ] || fail "the installed copy kept no settings in \$XDG_CONFIG_HOME/tovasel"
[ -e "$program/Tovasel.ini" ] && fail "the installed copy wrote its settings beside the program"

cp -r "$program" "$work/unpacked"
rm "$work/unpacked/installed"
start_twice "$work/unpacked" "$work/portable-user"
[ -f "$work/unpacked/Tovasel.ini" ] || fail "the unpacked copy kept no settings beside the program"
[ -e "$work/portable-user/config/tovasel" ] && fail "the unpacked copy wrote into the user's folders"
exit $status
