/*
 * Hands the decoded image and its pixel format to the bitmap, then, when palette entries came
 * along, builds a LOGPALETTE from them and gives the bitmap that palette.
 */
#include "DecodedPicture.h"

#include <cstring>
#include <utility>

void TakeDecodedPicture(TDecodedPicture& Picture, TBitmap& Holder) {
  Holder.TakeImage(std::move(Picture.Image), Picture.PixelFormat);
  if (Picture.Palette.empty()) return;
  LOGPALETTE palette{};
  palette.palVersion = 0x300;
  palette.palNumEntries = static_cast<uint16_t>(Picture.Palette.size());
  for (size_t i = 0; i < Picture.Palette.size(); ++i)
    std::memcpy(&palette.palPalEntry[i], &Picture.Palette[i], sizeof(PALETTEENTRY));
  Holder.SetPalette(CreatePalette(palette));
}
