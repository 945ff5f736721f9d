/*
 * Builds a QImage from a module's header and pixel blocks, as described by a layout already
 * checked against them. DecodedImage copies row by row, expanding packed indices and 5-5-5 pixels
 * and putting bottom-up rows top-down. DecodedImageTakingRows owns the pixel block: it hands 24-
 * and 32-bit blocks to the QImage in place, flipped if needed, and lets the image's cleanup free
 * them.
 */
#include "SPIDecodedImage.h"

#include "platform/graphics/DIBImage.h"
#include "platform/kernel/Exceptions.h"
#include "platform/kernel/LargeBlocks.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

namespace {

// The cleanup for an adopted block: the handle comes back as the image's cleanup pointer.
void FreeBlock(void* handle) { LocalFree(static_cast<HLOCAL>(reinterpret_cast<uintptr_t>(handle))); }

// A pixel block freed on every path unless it is let go.
class TBlockGuard {
public:
  explicit TBlockGuard(HLOCAL Handle) : FHandle(Handle) {}
  ~TBlockGuard() {
    if (FHandle) LocalFree(FHandle);
  }
  TBlockGuard(const TBlockGuard&) = delete;
  TBlockGuard& operator=(const TBlockGuard&) = delete;
  HLOCAL Release() { return std::exchange(FHandle, 0); }

private:
  HLOCAL FHandle;
};

// A negative height marks top-down rows.
int RowCount(const TSPIDecodedLayout& Layout) { return Layout.Height < 0 ? -Layout.Height : Layout.Height; }

size_t Stride(const TSPIDecodedLayout& Layout) { return static_cast<size_t>(DIBRowBytes(Layout.Width, Layout.BitCount)); }

// A 32-bit block whose alpha bytes are all zero is taken as having no alpha and gives an opaque
// RGB32 image.
bool AnyAlpha(const uint8_t* rows, size_t stride, int width, int height) {
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = rows + y * stride;
    for (int x = 0; x < width; ++x)
      if (row[4 * x + 3] != 0) return true;
  }
  return false;
}

TPixelFormat PixelFormatOf(int bitCount) {
  switch (bitCount) {
    case 1: return pf1bit;
    case 4: return pf4bit;
    case 8: return pf8bit;
    case 32: return pf32bit;
    // 16- and 24-bit pictures both come out as 24-bit, since the row conversion gives both 3 bytes
    // a pixel.
    default: return pf24bit;
  }
}

QImage::Format ImageFormatOf(int bitCount, bool alpha) {
  // Sources of 1, 4 or 8 bits all use the 8-bit indexed format.
  if (bitCount <= 8) return QImage::Format_Indexed8;
  if (bitCount == 32) return alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32;
  return QImage::Format_BGR888;
}

// 16-bit rows hold 5-5-5 pixels; each channel moves to the top of its byte, as the bitmap's BMP
// reader has it.
void Rgb555Row(const uint8_t* in, uint8_t* out, int width) {
  for (int x = 0; x < width; ++x, out += 3) {
    // Example: 0x7FFF gives 31 << 3 = 248 in each byte; the low three bits stay zero.
    const unsigned pixel = in[2 * x] | in[2 * x + 1] << 8;
    out[0] = static_cast<uint8_t>((pixel & 0x1F) << 3);
    out[1] = static_cast<uint8_t>((pixel >> 5 & 0x1F) << 3);
    out[2] = static_cast<uint8_t>((pixel >> 10 & 0x1F) << 3);
  }
}

void ConvertRow(const uint8_t* in, uint8_t* out, int width, int bitCount) {
  if (bitCount <= 8) DIBIndexRow(in, out, width, bitCount);
  else if (bitCount == 16) Rgb555Row(in, out, width);
  else std::memcpy(out, in, static_cast<size_t>(width) * static_cast<size_t>(bitCount / 8));
}

void TurnRowsOver(uint8_t* rows, size_t stride, int height) {
  // Swaps row pairs from the outside in; the middle row of an odd height stays, e.g. height 5
  // swaps 0 with 4 and 1 with 3.
  for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
    std::swap_ranges(rows + top * stride, rows + (top + 1) * stride, rows + bottom * stride);
}

}  // namespace

TSPIDecodedImage DecodedImage(const TSPIDecodedLayout& Layout, const void* Info, const void* Bits) {
  const auto* rows = static_cast<const uint8_t*>(Bits);
  const int height = RowCount(Layout);
  const size_t stride = Stride(Layout);
  const bool alpha = Layout.BitCount == 32 && AnyAlpha(rows, stride, Layout.Width, height);
  QImage image(Layout.Width, height, ImageFormatOf(Layout.BitCount, alpha));
  if (image.isNull()) throw EOutOfMemory("Out of memory");
  // Bottom-up rows land from the image's end first.
  TPagesAhead pagesAhead(image.bits(), static_cast<size_t>(image.sizeInBytes()));
  if (Layout.BitCount <= 8) image.setColorTable(DIBColorTable(*static_cast<const BITMAPINFO*>(Info)));
  for (int r = 0; r < height; ++r)
    ConvertRow(rows + r * stride, image.scanLine(Layout.Height < 0 ? r : height - 1 - r), Layout.Width, Layout.BitCount);
  return {std::move(image), PixelFormatOf(Layout.BitCount)};
}

TSPIDecodedImage DecodedImageTakingRows(const TSPIDecodedLayout& Layout, const void* Info, HLOCAL Bits) {
  // The block is freed on every exit, including the copying path and a throw, until the image
  // takes it.
  TBlockGuard block(Bits);
  auto* rows = static_cast<uint8_t*>(LocalLock(Bits));
  // Only 24- and 32-bit rows can serve as image memory unchanged; other depths are copied, and
  // their block is freed here.
  if (Layout.BitCount != 24 && Layout.BitCount != 32) return DecodedImage(Layout, Info, rows);
  const int height = RowCount(Layout);
  const size_t stride = Stride(Layout);
  // Flipped in place so the rows read top-down at the block's own stride.
  if (Layout.Height > 0) TurnRowsOver(rows, stride, height);
  const bool alpha = Layout.BitCount == 32 && AnyAlpha(rows, stride, Layout.Width, height);
  QImage image(rows, Layout.Width, height, static_cast<qsizetype>(stride), ImageFormatOf(Layout.BitCount, alpha),
               FreeBlock, reinterpret_cast<void*>(static_cast<uintptr_t>(Bits)));
  if (image.isNull()) throw EOutOfMemory("Out of memory");
  // Ownership passes to the image only once it exists; from then on its cleanup frees the block.
  block.Release();
  return {std::move(image), PixelFormatOf(Layout.BitCount)};
}
