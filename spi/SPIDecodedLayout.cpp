/*
 * Checks a decoded picture's header against the sizes of the blocks that hold it, and records the
 * width, signed height, bit count, colour count and both block sizes for the other code to use.
 */
#include "SPIDecodedLayout.h"

#include "platform/pixels/BitmapTypes.h"

#include <cstring>
#include <limits>

bool ReadDecodedLayout(const void* Info, size_t InfoBytes, size_t BitsBytes, TSPIDecodedLayout& Layout) {
  BITMAPINFOHEADER head;
  if (!Info || InfoBytes < sizeof(head)) return false;
  std::memcpy(&head, Info, sizeof(head));
  const int64_t bitCount = head.biBitCount;
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32) return false;
  // Ruling out the smallest int32_t lets the stored height go through std::abs wherever it is
  // used.
  if (head.biWidth <= 0 || head.biHeight == 0 || head.biHeight == std::numeric_limits<int32_t>::min()) return false;
  // When biClrUsed is 0, 1, 4 and 8 bits get a full table and deeper pictures get none: 8 bits
  // gives 256 colours and an info size of 40 + 1024 = 1064.
  const int64_t colors = head.biClrUsed ? int64_t{head.biClrUsed} : bitCount <= 8 ? int64_t{1} << bitCount : 0;
  const int64_t infoSize = 40 + 4 * colors;
  const int64_t height = head.biHeight < 0 ? -int64_t{head.biHeight} : head.biHeight;
  const int64_t bitsSize = DIBRowBytes(head.biWidth, bitCount) * height;
  // Both sizes go into the 32-bit fields of a BMP file header.
  constexpr int64_t kLimit = std::numeric_limits<int32_t>::max() - 14;
  if (infoSize > kLimit || bitsSize > kLimit - infoSize) return false;
  // The caller's blocks must hold at least what the header promises, so no later read runs past
  // them.
  if (static_cast<uint64_t>(infoSize) > InfoBytes || static_cast<uint64_t>(bitsSize) > BitsBytes) return false;
  Layout = TSPIDecodedLayout{head.biWidth,
                             head.biHeight,
                             static_cast<int32_t>(bitCount),
                             static_cast<int32_t>(colors),
                             static_cast<int32_t>(infoSize),
                             static_cast<int32_t>(bitsSize)};
  return true;
}
