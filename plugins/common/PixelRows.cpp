/*
 * Row-by-row byte conversions from the red-first layouts decoders produce into the DIB's
 * blue-first layout, a conversion from premultiplied to straight alpha, and an in-place flip of
 * top-down rows into bottom-up order. The row functions take a width in pixels and step a fixed
 * number of bytes per pixel on each side. FlipRows works on whole strides of the DIB and converts
 * each row by the colour transform once it has reached its final place.
 */
#include "PixelRows.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace tvplugin {

void RgbaToBgra(uint8_t* Dest, const uint8_t* Source, size_t Width) {
  for (size_t x = 0; x < Width; ++x, Dest += 4, Source += 4) {
    // Red is saved first so Dest may be the same buffer as Source; otherwise writing blue into
    // byte 0 would overwrite red before it is read.
    const uint8_t red = Source[0];
    Dest[0] = Source[2];
    Dest[1] = Source[1];
    Dest[2] = red;
    Dest[3] = Source[3];
  }
}

void RgbaToBgr(uint8_t* Dest, const uint8_t* Source, size_t Width) {
  for (size_t x = 0; x < Width; ++x, Dest += 3, Source += 4) {
    Dest[0] = Source[2];
    Dest[1] = Source[1];
    Dest[2] = Source[0];
  }
}

void RgbToBgr(uint8_t* Dest, const uint8_t* Source, size_t Width) {
  for (size_t x = 0; x < Width; ++x, Dest += 3, Source += 3) {
    const uint8_t red = Source[0];
    Dest[0] = Source[2];
    Dest[1] = Source[1];
    Dest[2] = red;
  }
}

void BgraToBgr(uint8_t* Dest, const uint8_t* Source, size_t Width) {
  for (size_t x = 0; x < Width; ++x, Dest += 3, Source += 4) {
    Dest[0] = Source[0];
    Dest[1] = Source[1];
    Dest[2] = Source[2];
  }
}

void UnpremultiplyBgra(uint8_t* Row, size_t Width) {
  for (size_t x = 0; x < Width; ++x, Row += 4) {
    const unsigned alpha = Row[3];
    if (alpha == 255) continue;
    if (alpha == 0) {
      Row[0] = Row[1] = Row[2] = 0;
      continue;
    }
    // This is a rounded division. A premultiplied 64 at alpha 128 gives (64*255+64)/128 = 128, and
    // the min clamps any channel larger than alpha, which would otherwise go past 255.
    for (int c = 0; c < 3; ++c) Row[c] = static_cast<uint8_t>(std::min(255u, (Row[c] * 255u + alpha / 2) / alpha));
  }
}

void FlipRows(const TDib& Dib, const TColourTransform& Colour) {
  const size_t stride = Dib.Stride();
  const size_t width = static_cast<size_t>(Dib.Width());
  // This is one row of scratch, left uninitialised because it is fully written before it is read.
  const auto spare = std::make_unique_for_overwrite<uint8_t[]>(stride);
  int32_t top = 0, bottom = Dib.Height() - 1;
  // Top and bottom walk toward each other, so each pair is swapped once. For height 5 the pairs
  // are 0/4 and 1/3, and the loop ends with top == bottom == 2. For height 0, bottom starts at -1
  // and the loop does not run.
  for (; top < bottom; ++top, --bottom) {
    uint8_t* a = Dib.Bits() + static_cast<size_t>(top) * stride;
    uint8_t* b = Dib.Bits() + static_cast<size_t>(bottom) * stride;
    std::memcpy(spare.get(), a, stride);
    std::memcpy(a, b, stride);
    std::memcpy(b, spare.get(), stride);
    // Both rows are converted only after the swap, so each converted row is already in its final
    // place and is converted only once.
    if (Colour) {
      Colour.Apply(a, width);
      Colour.Apply(b, width);
    }
  }
  // The middle row of an odd height stays where it is.
  if (Colour && top == bottom) Colour.Apply(Dib.Bits() + static_cast<size_t>(top) * stride, width);
}

}  // namespace tvplugin
