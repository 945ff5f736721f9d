# Shared by the front-door scripts: the Debian packages they install when missing, and the
# configuration and build of the project into build/.
set -euo pipefail

TOVASEL_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
TOVASEL_BUILD=${TOVASEL_BUILD:-$TOVASEL_ROOT/build}

# What building and running the viewer needs, all from Debian 12: the tool chain, Qt with its Wayland
# platform and Japanese translations, a font with Japanese glyphs, the codec libraries the modules link
# and the system-call filter of the decoding process. ./run.sh installs these alone.
TOVASEL_RUN_PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-wayland qt6-translations-l10n fonts-noto-cjk
  libzip-dev zlib1g-dev
  libjpeg62-turbo-dev libpng-dev libgif-dev libwebp-dev libavif-dev libtiff-dev librsvg2-dev libjxl-dev libheif-dev
  liblcms2-dev libseccomp-dev
)

# What ./run.sh adds on a machine without a display, to show the viewer on a virtual X server and save
# a screenshot of it.
TOVASEL_HEADLESS_PACKAGES=(xvfb xauth netpbm)

# What the tests add: the test frameworks and clang for the fuzz targets; virtual X and Wayland
# servers, a window manager and a window driver; the tools that write the test pictures and archives;
# the desktops' settings and the wallpaper setters; the validators of the desktop data and the
# package; the rest of Qt's image plug-ins.
TOVASEL_TEST_PACKAGES=(
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  xvfb xauth x11-utils weston openbox xdotool
  imagemagick zip unzip p7zip-full
  qt6-image-formats-plugins libavif-bin libjpeg-turbo-progs webp libtiff-tools netpbm librsvg2-bin
  libjxl-tools libheif-examples liblcms2-utils colord-data
  gsettings-desktop-schemas libglib2.0-bin mate-desktop-common cinnamon-desktop-data xfconf libxfconf-0-3
  dbus-daemon xwallpaper
  desktop-file-utils appstream groff-base lintian dpkg-dev file
)

# Everything a developer's machine has: what the tests and the benchmarks install.
TOVASEL_PACKAGES=("${TOVASEL_RUN_PACKAGES[@]}" "${TOVASEL_TEST_PACKAGES[@]}")

install_missing_packages() {
  local missing=()
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# configure [CMAKE OPTION...]: configures build/ with these cache settings.
configure() {
  cmake -S "$TOVASEL_ROOT" -B "$TOVASEL_BUILD" -G Ninja "$@" >/dev/null
}

# configure_and_build [CMAKE OPTION...]: configures build/ and builds everything in it.
configure_and_build() {
  configure "$@"
  cmake --build "$TOVASEL_BUILD" -j "$(nproc)"
}
