# The Debian package: `cpack -G DEB` in a build folder packs what `cmake --install --strip` installs
# under /usr. dpkg-shlibdeps finds the libraries the program and its modules link; what is loaded
# at run time without being linked is named here.
set(CPACK_PACKAGE_NAME tovasel)
set(CPACK_PACKAGE_VENDOR "The Tovasel developers")
set(CPACK_PACKAGE_CONTACT "The Tovasel developers <tovasel@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "image viewer for pictures, folders and ZIP files")
set(CPACK_PACKAGE_DESCRIPTION "Tovasel is a fast image viewer with a Japanese user interface. It opens
a picture, a folder with its whole tree or a ZIP file (also .cbz), lists
the pictures and shows the selected one fitted to the window, with zoom,
fullscreen, a slideshow, thumbnails and the desktop wallpaper. It reads
JPEG, PNG, GIF, WebP, AVIF, JPEG XL, HEIF, TIFF, SVG, TGA, BMP and ICO.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The Wayland platform plug-in of Qt, and Japanese glyphs for the window's captions and messages.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-wayland, fonts-noto-cjk | fonts-ipafont-gothic | fonts-vlgothic")
# Qt's own dialogs in Japanese; the setters the wallpaper command uses outside the big desktops.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xwallpaper | feh")
include(CPack)
