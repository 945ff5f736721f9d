/*
 * Hands the pixel block a decoding module produced to a Qt image without copying it.
 * RowsCanBeTakenOver checks the header and sizes first. ImageOverRows then locks the block, flips
 * bottom-up rows in place, picks a format and wraps the memory. FreeBlock is the image's cleanup,
 * so the block is released with the last image sharing it.
 */
#include "SPIRowsTakeOver.h"

#include "SPIDecodedLayout.h"
#include "platform/kernel/Exceptions.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// QImage hands back the opaque pointer given at construction; the handle was packed into it
// through uintptr_t, so it is unpacked the same way.
void FreeBlock(void* handle) { LocalFree(static_cast<HLOCAL>(reinterpret_cast<uintptr_t>(handle))); }

// Swaps the outermost rows and moves inward until the two indexes meet: with height 5, rows 0↔4
// and 1↔3 swap and row 2 stays; a height of 0 or 1 swaps nothing.
void TurnRowsOver(uint8_t* rows, size_t stride, int height) {
  for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
    std::swap_ranges(rows + top * stride, rows + (top + 1) * stride, rows + bottom * stride);
}

// Looks only at byte 3 of each 4-byte pixel within the width, so any row padding beyond it is
// ignored; the first nonzero byte ends the scan.
bool AnyAlpha(const uint8_t* rows, size_t stride, int width, int height) {
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = rows + y * stride;
    for (int x = 0; x < width; ++x)
      if (row[4 * x + 3] != 0) return true;
  }
  return false;
}

}  // namespace

bool RowsCanBeTakenOver(const void* Info, size_t InfoBytes, size_t BitsBytes) {
  TSPIDecodedLayout layout;
  if (!ReadDecodedLayout(Info, InfoBytes, BitsBytes, layout)) return false;
  BITMAPINFOHEADER head;
  // The header is copied out only after the layout check passed, and memcpy reads it whatever
  // Info's alignment.
  std::memcpy(&head, Info, sizeof(head));
  // A biSize of 40 is the plain header with no extended fields; the bit count comes from the
  // decoded layout, not from the header.
  return head.biSize == 40 && head.biCompression == BI_RGB && (layout.BitCount == 24 || layout.BitCount == 32);
}

QImage ImageOverRows(HLOCAL Bits, const BITMAPINFOHEADER& Head) {
  auto* rows = static_cast<uint8_t*>(LocalLock(Bits));
  const int width = Head.biWidth;
  // A negative biHeight marks top-down rows; its magnitude is the row count either way.
  const int height = Head.biHeight < 0 ? -Head.biHeight : Head.biHeight;
  const auto stride = static_cast<size_t>(DIBRowBytes(width, Head.biBitCount));
  // Positive height means the last row is stored first, while QImage wants the top row first, so
  // the rows are turned before wrapping.
  if (Head.biHeight > 0) TurnRowsOver(rows, stride, height);
  const QImage::Format format = Head.biBitCount == 24                    ? QImage::Format_BGR888
                                : AnyAlpha(rows, stride, width, height) ? QImage::Format_ARGB32
                                                                         : QImage::Format_RGB32;
  // From here the image owns the block, and FreeBlock releases it.
  QImage image(rows, width, height, static_cast<qsizetype>(stride), format, FreeBlock,
               reinterpret_cast<void*>(static_cast<uintptr_t>(Bits)));
  // A null image means the wrap failed, so the block is freed here and the failure is raised as
  // out of memory.
  if (image.isNull()) {
    LocalFree(Bits);
    throw EOutOfMemory("Out of memory");
  }
  return image;
}
