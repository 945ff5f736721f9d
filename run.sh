#!/usr/bin/env bash
# Installs what building and running the viewer needs when it is missing, builds the viewer alone (the
# program, its kernel shim and its modules; no tests) and shows the sample pictures in it.
source "$(dirname "$0")/scripts/common.sh"
packages=("${TOVASEL_RUN_PACKAGES[@]}")
[ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && packages+=("${TOVASEL_HEADLESS_PACKAGES[@]}")
install_missing_packages "${packages[@]}"
configure -DTOVASEL_TESTS=OFF
cmake --build "$TOVASEL_BUILD" -j "$(nproc)" --target viewer
exec "$TOVASEL_ROOT/scripts/show-viewer.sh" "$TOVASEL_BUILD/bin/Tovasel" "$TOVASEL_ROOT/samples"
