/*
 * Runs one request in the decoding process. A ZIP entry is extracted first; the picture is then
 * loaded in full, reduced, or as a module preview. The resulting bitmap's image is described in
 * the reply, and its pixels go into a sealed memory file. Any exception becomes a failed reply:
 * ArchiveError when the extraction fails, Undecodable for everything else.
 */
#include "PictureDecoding.h"

#include "SealedPixels.h"
#include "decoding/ExtractedEntry.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Picture.h"
#include "spi/SPIGraphic.h"

#include <memory>
#include <optional>

namespace {

// The loaded graphic as a bitmap: the modules' class is one; another class (the DIB library's) is
// turned into one.
const TBitmap* AsBitmap(const TPicture& Picture, TBitmap& Converted) {
  if (const auto* bitmap = dynamic_cast<const TBitmap*>(Picture.Graphic())) return bitmap;
  Converted.Assign(Picture.Graphic());
  return &Converted;
}

std::vector<uint32_t> PaletteEntries(HPALETTE Palette) {
  std::vector<uint32_t> entries;
  if (!Palette) return entries;
  PALETTEENTRY palette[256];
  // At most 256 entries. Each packs red in the low byte, then green, blue and peFlags, so red
  // 0x12, green 0x34, blue 0x56 and flags 0 give 0x00563412.
  const uint32_t count = GetPaletteEntries(Palette, 0, 256, palette);
  for (uint32_t i = 0; i < count; ++i)
    entries.push_back(palette[i].peRed | palette[i].peGreen << 8 | palette[i].peBlue << 16 |
                      static_cast<uint32_t>(palette[i].peFlags) << 24);
  return entries;
}

TDecodeReply Failed(const TDecodeRequest& Request, TDecodeOutcome Outcome, const std::string& Message) {
  TDecodeReply reply;
  reply.Id = Request.Id;
  reply.Outcome = Outcome;
  reply.Message = Message;
  return reply;
}

}  // namespace

TDecodeReply DecodePicture(const TDecodeRequest& Request, const std::string& ScratchFolder, TUniqueFd& Pixels) {
  // Declared before the picture, so the picture is destroyed first and the extracted folder is
  // removed after it.
  std::optional<TExtractedEntry> entry;
  if (Request.FromArchive) {
    try {
      entry.emplace(Request.Path, Request.Entry, ScratchFolder);
    } catch (const std::exception& error) {
      return Failed(Request, TDecodeOutcome::ArchiveError, error.what());
    }
  }
  try {
    const std::string& path = entry ? entry->Path() : Request.Path;
    TPicture picture;
    TBitmap converted;
    // The preview branch fills converted itself; the other branch points this at the loaded bitmap
    // instead.
    const TBitmap* bitmap = &converted;
    if (Request.Size == TDecodeSize::ModulePreview) {
      TSPIGraphic preview;
      preview.LoadPreviewFromFile(path);
      preview.ConvertToBitmap(converted);
    } else {
      picture.LoadFromFile(path, TLoadOptions{.Preview = Request.Size == TDecodeSize::Reduced});
      bitmap = AsBitmap(picture, converted);
    }
    const QImage& image = bitmap->Image();
    if (image.isNull()) return Failed(Request, TDecodeOutcome::Undecodable, "the picture is empty");
    TDecodeReply reply;
    reply.Id = Request.Id;
    reply.Outcome = TDecodeOutcome::Decoded;
    reply.Width = image.width();
    reply.Height = image.height();
    reply.BytesPerLine = image.bytesPerLine();
    reply.ImageFormat = static_cast<uint32_t>(image.format());
    reply.PixelFormat = static_cast<uint32_t>(bitmap->PixelFormat());
    if (image.format() == QImage::Format_Indexed8) {
      const QList<QRgb> colors = image.colorTable();
      reply.Colors.assign(colors.begin(), colors.end());
    }
    reply.Palette = PaletteEntries(bitmap->Palette());
    // Pixels is set only here; a failed reply leaves it untouched.
    Pixels = SealedPixels(image);
    return reply;
  } catch (const std::exception& error) {
    return Failed(Request, TDecodeOutcome::Undecodable, error.what());
  }
}
