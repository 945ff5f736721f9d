#!/usr/bin/env bash
# The Debian package from `cpack -G DEB`: its run-time dependencies are declared (those dpkg-shlibdeps
# finds and those loaded without being linked), it holds the install, and lintian finds no error in it.
# Usage: check-package.sh BUILD_FOLDER
set -uo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "FAIL: $*" >&2; status=1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
package=$(ls "$work"/tovasel_*.deb)
depends=$(dpkg-deb -f "$package" Depends)
echo "Depends: $depends"
for dependency in libqt6widgets6 libjpeg62-turbo libheif1 librsvg2-2 libzip4 qt6-wayland fonts-noto-cjk; do
  grep -q "\b$dependency\b" <<<"$depends" || fail "the package does not depend on $dependency"
done
contents=$(dpkg-deb -c "$package")
for file in ./usr/bin/tovasel ./usr/lib/tovasel/Tovasel ./usr/lib/tovasel/installed ./usr/lib/tovasel/ifjpeg.spi \
            ./usr/share/applications/tovasel.desktop ./usr/share/man/man1/tovasel.1.gz; do
  grep -q " $file\( \|$\)" <<<"$contents" || fail "the package lacks $file"
done
lintian --fail-on error --tag-display-limit 0 "$package" || fail "lintian found errors"
exit $status
