#pragma once
// The viewer's constant tables: the image extensions it lists, the slideshow's intervals and their
// captions, and how a list was opened.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// The image extensions the viewer lists, lower case with the dot; the order builds gazoMask.
inline constexpr std::array<std::string_view, 15> gazoExt = {".svg", ".avif", ".jpg", ".jpeg", ".png",
                                                             ".bmp", ".gif",  ".webp", ".ico", ".tif",
                                                             ".tiff", ".tga", ".jxl", ".heic", ".heif"};

// Slideshow intervals in milliseconds and their captions.
inline constexpr std::array<int32_t, 10> timeKankaku = {1000, 2000, 3000, 5000, 10000, 30000, 60000, 120000, 180000, 300000};
inline constexpr std::array<std::string_view, 10> timeMei = {"1秒", "2秒", "3秒", "5秒", "10秒",
                                                             "30秒", "1分", "2分", "3分", "5分"};

// How the list was opened. The settings file keeps the number; a number it holds outside these three
// is kept as it is and opens nothing.
enum class THyoujiMode : int32_t {
  ImageFile = 0,  // an image file: its folder's tree is listed
  ZipFile = 1,    // a ZIP file: its image entries are listed
  Folder = 2,     // a folder: its tree is listed
};

inline constexpr int kThumbnailCells = 10;

// "*.svg;*.avif;..." from gazoExt.
std::string BuildGazoMask();
