#!/usr/bin/env bash
# Installs what building, running and testing the project needs when it is missing, builds everything
# and runs every test.
source "$(dirname "$0")/scripts/common.sh"
install_missing_packages "${TOVASEL_RUN_PACKAGES[@]}" "${TOVASEL_TEST_PACKAGES[@]}"
configure_and_build -DTOVASEL_TESTS=ON
cd "$TOVASEL_BUILD"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)" "$@"
