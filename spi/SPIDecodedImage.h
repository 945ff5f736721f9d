#pragma once
// A decoded picture as the bitmap keeps it, made straight from the module's header, colour table and
// rows, for every bit count a module may return and either row order; no BMP image is written and
// read back on the way. 24- and 32-bit rows are taken over without a copy where the caller gives the
// pixel block up: the rows of a 24-megapixel picture are 72 MB, and copying them into a fresh image
// costs the copy and, more, the faults of touching that much fresh memory.

#include "SPIDecodedLayout.h"
#include "platform/graphics/Bitmap.h"
#include "platform/kernel/LocalMemory.h"

#include <QImage>

// The picture in the layout the bitmap gives its pixel format (TBitmap::TakeImage): 1, 4 and 8 bits
// as indexes into a table of 2, 16 or 256 colours (the decoded ones, then black); 16 bits (5-5-5)
// and 24 bits as Format_BGR888, the 5-bit channels widened as the bitmap's BMP reader widens them;
// 32 bits as Format_ARGB32, or as Format_RGB32 when every fourth byte is 0 (a BMP's unused byte,
// not transparency).
struct TSPIDecodedImage {
  QImage Image;
  TPixelFormat PixelFormat = pf24bit;
};

// From blocks that stay the caller's; Layout is what ReadDecodedLayout read from Info.
TSPIDecodedImage DecodedImage(const TSPIDecodedLayout& Layout, const void* Info, const void* Bits);

// From a pixel block the caller gives up. 24- and 32-bit rows are turned top-down in place and the
// image owns the block from here on (it is freed when the last image sharing it goes); other rows
// are converted and the block freed at once, as it is when this fails.
TSPIDecodedImage DecodedImageTakingRows(const TSPIDecodedLayout& Layout, const void* Info, HLOCAL Bits);
