#pragma once
// What the viewer gets back for one request: the picture over the decoding process's shared pixels,
// or why there is none.

#include "DecodeProtocol.h"
#include "platform/graphics/Bitmap.h"

#include <QImage>

#include <string>
#include <vector>

struct TDecodedPicture {
  TDecodeId Id = 0;
  TDecodeOutcome Outcome = TDecodeOutcome::Undecodable;
  std::string Message;
  // Over read-only shared memory, in the layout TBitmap keeps for PixelFormat.
  QImage Image;
  TPixelFormat PixelFormat = pf24bit;
  // The holder's palette entries (PALETTEENTRY as uint32_t), if the picture comes with a palette.
  std::vector<uint32_t> Palette;
};

// Makes Holder hold the decoded picture, its pixels used in place, with its palette: the holder is
// then as a load through the picture loader in the viewer's own process would have left it.
void TakeDecodedPicture(TDecodedPicture& Picture, TBitmap& Holder);
