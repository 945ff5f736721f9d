#pragma once
// Size arithmetic that fails instead of wrapping: every buffer a module allocates is sized through
// these, so a header that claims a huge picture ends in SPI_NO_MEMORY, never in a short block.

#include "ModuleError.h"

#include <cstddef>
#include <cstdint>

namespace tvplugin {

inline size_t CheckedMul(size_t a, size_t b) {
  size_t product;
  if (__builtin_mul_overflow(a, b, &product)) Fail(SPI_NO_MEMORY);
  return product;
}

inline size_t CheckedMul(size_t a, size_t b, size_t c) { return CheckedMul(CheckedMul(a, b), c); }

inline size_t CheckedAdd(size_t a, size_t b) {
  size_t sum;
  if (__builtin_add_overflow(a, b, &sum)) Fail(SPI_NO_MEMORY);
  return sum;
}

// A picture side the interface can carry (int32) and that is not empty.
inline int32_t CheckedSide(uint64_t side) {
  if (side == 0) Fail(SPI_BROKEN_DATA);
  if (side > INT32_MAX) Fail(SPI_NO_MEMORY);
  return static_cast<int32_t>(side);
}

// The most pixels a module decodes: 16384 x 16384, more than twice a 100-megapixel scan.
inline constexpr uint64_t kMostPixels = uint64_t{1} << 28;

// Refuses, before anything is allocated for it, a picture the host cannot hold: more pixels than
// kMostPixels, or rows of BitCount bits a pixel (padded to 32 bits) beyond the 2^31 bytes the host
// sizes its blocks in. Raises EModuleError(SPI_NO_MEMORY).
inline void CheckPictureSize(uint64_t Width, uint64_t Height, int BitCount) {
  if (Width == 0 || Height == 0) Fail(SPI_BROKEN_DATA);
  if (Width > kMostPixels || Height > kMostPixels || Width * Height > kMostPixels) Fail(SPI_NO_MEMORY);
  const uint64_t stride = (Width * static_cast<uint64_t>(BitCount) + 31) / 32 * 4;
  if (stride * Height > INT32_MAX) Fail(SPI_NO_MEMORY);
}

}  // namespace tvplugin
