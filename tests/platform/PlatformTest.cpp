// The platform layer: streams, handle tables, palettes, the picture loader's registry, bitmaps and DIB
// drawing.

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/kernel/Exceptions.h"
#include "platform/kernel/GlobalMemory.h"
#include "platform/pixels/Palettes.h"
#include "platform/graphics/Picture.h"
#include "platform/files/Streams.h"
#include "support/BmpBuilder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// The five-byte read-only stream stands at 3 after the first read, so a second read of 3 would
// need bytes past the end and raises EReadError instead of returning a short count; any write to
// it raises EWriteError.
TEST(Streams, ShortReadsAndWritesRaise) {
  const uint8_t bytes[5] = {1, 2, 3, 4, 5};
  TReadOnlyMemoryStream stream(bytes, sizeof(bytes));
  uint8_t buffer[8];
  stream.ReadBuffer(buffer, 3);
  EXPECT_EQ(stream.Position(), 3);
  EXPECT_THROW(stream.ReadBuffer(buffer, 3), EReadError);
  EXPECT_THROW(stream.WriteBuffer(buffer, 1), EWriteError);
  EXPECT_EQ(stream.Seek(-100, TSeekOrigin::soCurrent), 0) << "seeking before the start stops at it";

  // Writing 5 bytes, moving back to 2 and writing 5 more overwrites bytes 2 to 4 and extends the
  // stream: size 2 + 5 = 7, and the last byte, index 6, is the fifth source byte, 5.
  TMemoryStream memory;
  memory.WriteBuffer(bytes, 5);
  memory.SetPosition(2);
  memory.WriteBuffer(bytes, 5);
  EXPECT_EQ(memory.Size(), 7);
  EXPECT_EQ(memory.Memory()[6], 5);
  EXPECT_THROW(TFileStream("/nonexistent/folder/file", fmOpenRead), EFOpenError);
  EXPECT_THROW(TFileStream("/nonexistent/folder/file", fmCreate), EFCreateError);
}

TEST(HandleTables, StaleAndForeignHandlesFindNothing) {
  const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 16);
  ASSERT_NE(block, 0u);
  EXPECT_EQ(GlobalSize(block), 16u);
  EXPECT_EQ(static_cast<uint8_t*>(GlobalLock(block))[15], 0);
  EXPECT_FALSE(GlobalUnlock(block));
  EXPECT_EQ(GlobalFree(block), 0u);
  // The freed handle, zero and an all-ones value are each unknown to the table: lock yields
  // nullptr, size 0, and GlobalFree hands the handle back to signal failure, where success
  // returned 0.
  for (HGLOBAL bad : {block, HGLOBAL{0}, HGLOBAL{0xFFFFFFFF}}) {
    EXPECT_EQ(GlobalLock(bad), nullptr);
    EXPECT_EQ(GlobalSize(bad), 0u);
    EXPECT_EQ(GlobalFree(bad), bad);
  }
  const HGLOBAL next = GlobalAlloc(GMEM_MOVEABLE, 4);
  EXPECT_NE(next, block) << "a freed handle is not handed out again at once";
  GlobalFree(next);
}

TEST(Palettes, EntriesAndCopies) {
  LOGPALETTE log{0x300, 2, {}};
  log.palPalEntry[1] = {9, 8, 7, 0};
  const HPALETTE palette = CreatePalette(log);
  const HPALETTE copy = CopyPalette(palette);
  ASSERT_TRUE(DeleteObject(palette));
  PALETTEENTRY entries[4];
  // Asking for 4 entries from index 1 of a two-entry palette returns only the 1 that exists, and
  // entries[0] receives palette entry 1, whose red is 9; the copy still answers after the original
  // is deleted.
  EXPECT_EQ(GetPaletteEntries(copy, 1, 4, entries), 1u);
  EXPECT_EQ(entries[0].peRed, 9);
  EXPECT_EQ(GetPaletteEntries(palette, 0, 4, entries), 0u);
  EXPECT_FALSE(DeleteObject(palette));
  log.palNumEntries = 0;
  EXPECT_EQ(CreatePalette(log), 0u);
  DeleteObject(copy);
}

// TGraphicA is registered under TBitmap and TGraphicB under TGraphicA, giving the chain TBitmap,
// TGraphicA, TGraphicB that the unregister test walks.
class TGraphicA : public TBitmap {
  TV_GRAPHIC_CLASS(TGraphicA)
};
TV_DEFINE_GRAPHIC_CLASS(TGraphicA, &TBitmap::StaticClass())

class TGraphicB : public TBitmap {
  TV_GRAPHIC_CLASS(TGraphicB)
};
TV_DEFINE_GRAPHIC_CLASS(TGraphicB, &TGraphicA::StaticClass())

TEST(PictureRegistry, LastRegistrationWinsAndUnregisterRemovesDescendants) {
  EXPECT_EQ(TPicture::FileFormatClass("BMP"), &TBitmap::StaticClass());
  // Extensions are matched without regard to case, so "tst" registered after "TST" replaces it and
  // the later class, TGraphicB, is the one found.
  TPicture::RegisterFileFormat("TST", "Test", TGraphicA::StaticClass());
  TPicture::RegisterFileFormat("tst", "Test", TGraphicB::StaticClass());
  EXPECT_EQ(TPicture::FileFormatClass("tst"), &TGraphicB::StaticClass());
  TPicture::RegisterClipboardFormat(77, TGraphicB::StaticClass());
  // Unregistering TGraphicA also drops what its descendant TGraphicB registered, both the
  // extension and clipboard format 77, while TBitmap, its parent, keeps "bmp".
  TPicture::UnregisterGraphicClass(TGraphicA::StaticClass());
  EXPECT_EQ(TPicture::FileFormatClass("tst"), nullptr);
  EXPECT_FALSE(TPicture::SupportsClipboardFormat(77));
  EXPECT_EQ(TPicture::FileFormatClass("bmp"), &TBitmap::StaticClass()) << "the parent class keeps its own";

  TPicture picture;
  try {
    picture.LoadFromFile("/tmp/picture.xyz");
    ADD_FAILURE();
  } catch (const EInvalidGraphic& e) {
    EXPECT_EQ(e.Message(), "Unknown picture file extension (.xyz)");
  }
}

TEST(Bitmap, ReadsAndWritesEveryPlainBitCount) {
  for (uint16_t bits : {1, 4, 8, 24, 32}) {
    for (int32_t height : {3, -3}) {
      TBmpBuilder bmp;
      bmp.Width = 5;
      bmp.Height = height;
      bmp.BitCount = bits;
      // The expected colours below imply that GrayColors makes palette entry i the gray level i.
      if (bits <= 8) bmp.GrayColors(1 << bits);
      bmp.FillRows(0);
      // The first stored byte is 0xC0: at 1 bit its top bit gives index 1, at 4 bits its high
      // nibble gives index 12, at 8 bits index 0xC0, and at 24 or 32 bits it is the blue byte of
      // the first pixel.
      bmp.Pixels[0] = 0xC0;  // first row in the file
      if (bits == 32) bmp.Pixels[3] = 0xFF;
      const std::vector<uint8_t> bytes = bmp.Bytes();
      TReadOnlyMemoryStream in(bytes.data(), bytes.size());
      TBitmap bitmap;
      bitmap.LoadFromStream(in);
      EXPECT_EQ(bitmap.BitsPerPixel(), bits);
      EXPECT_EQ(bitmap.Width(), 5);
      // A bottom-up file stores the last image row first, so with height 3 the first stored row is
      // image row 2; top-down it is row 0.
      const int firstRow = height < 0 ? 0 : 2;
      const QRgb expected = bits == 1 ? qRgb(1, 1, 1) : bits == 4 ? qRgb(12, 12, 12) : bits == 8 ? qRgb(0xC0, 0xC0, 0xC0) : qRgba(0, 0, 0xC0, 0xFF);
      EXPECT_EQ(bitmap.Image().pixel(0, firstRow), expected) << bits << " bits, height " << height;

      TMemoryStream out;
      bitmap.SaveToStream(out);
      TBitmap again;
      out.SetPosition(0);
      again.LoadFromStream(out);
      // Both images are converted to one format so the round trip is judged on colours, not on the
      // format the loader picked.
      EXPECT_EQ(again.Image().convertToFormat(QImage::Format_ARGB32), bitmap.Image().convertToFormat(QImage::Format_ARGB32)) << bits;
    }
  }
  const uint8_t junk[20] = {'B', 'M'};
  TReadOnlyMemoryStream in(junk, sizeof(junk));
  TBitmap bitmap;
  EXPECT_THROW(bitmap.LoadFromStream(in), EInvalidGraphic);
}

TEST(Bitmap, GeneralReaderTakesOtherHeaders) {
  TBmpBuilder rle;
  rle.BitCount = 8;
  rle.Compression = BI_RLE8;
  rle.Width = 4;
  rle.Height = 2;
  rle.GrayColors(256);
  // Read as RLE8 pairs: a run of 4 of index 200, end of line, a run of 2 of index 100, end of
  // bitmap.
  rle.Pixels = {4, 200, 0, 0, 2, 100, 0, 1};
  const std::vector<uint8_t> bytes = rle.Bytes();
  TReadOnlyMemoryStream in(bytes.data(), bytes.size());
  TBitmap bitmap;
  bitmap.LoadFromStream(in);
  EXPECT_EQ(bitmap.Image().pixel(0, 1), qRgb(200, 200, 200)) << "the first RLE row is the bottom row";
  EXPECT_EQ(bitmap.Image().pixel(1, 0), qRgb(100, 100, 100));
}

TEST(Canvas, StretchDIBitsDrawsRLEAndBothRowOrders) {
  BITMAPINFO info{};
  info.bmiHeader = BITMAPINFOHEADER{40, 4, 2, 1, 8, BI_RLE8, 0, 0, 0, 2, 0};
  info.bmiColors[1] = RGBQUAD{0, 0, 255, 0};
  const uint8_t stream[] = {2, 1, 0, 0, 0, 2, 2, 1, 0, 1};  // bottom row: 1 1 . .; delta to (2, 1) of nothing
  QImage surface(8, 4, QImage::Format_RGB32);
  surface.fill(Qt::white);
  TCanvas canvas;
  canvas.SetSurface(&surface);
  // Each source pixel covers 2 by 2 destination pixels and the call returns the 2 source scan
  // lines; the bottom source row lands on destination rows 2 and 3, and the top source row, which
  // gets no pixels, is drawn black.
  EXPECT_EQ(canvas.StretchDIBits(0, 0, 8, 4, 0, 0, 4, 2, stream, sizeof(stream), info, DIB_RGB_COLORS, SRCCOPY), 2);
  EXPECT_EQ(surface.pixel(0, 3), qRgb(255, 0, 0));
  EXPECT_EQ(surface.pixel(0, 0), qRgb(0, 0, 0));
  // A stream cut anywhere draws what it holds.
  for (size_t cut = 0; cut < sizeof(stream); ++cut)
    canvas.StretchDIBits(0, 0, 8, 4, 0, 0, 4, 2, stream, cut, info, DIB_RGB_COLORS, SRCCOPY);

  // Each 24-bit row of one pixel is padded to 4 bytes: bytes 0 to 2 are blue 0, green 0, red 255,
  // and bytes 4 to 6 are blue 255, green 0, red 0.
  const uint8_t rows[8] = {0, 0, 255, 0, 255, 0, 0, 0};  // 1 x 2, 24 bits, top-down: red above blue
  info.bmiHeader = BITMAPINFOHEADER{40, 1, -2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  canvas.StretchDIBits(0, 0, 8, 4, 0, 0, 1, 2, rows, sizeof(rows), info, DIB_RGB_COLORS, SRCCOPY);
  EXPECT_EQ(surface.pixel(4, 0), qRgb(255, 0, 0));
  EXPECT_EQ(surface.pixel(4, 3), qRgb(0, 0, 255));
  // 3 bytes do not hold even the first padded row, yet the call still reports 2 lines.
  EXPECT_EQ(canvas.StretchDIBits(0, 0, 8, 4, 0, 0, 1, 2, rows, 3, info, DIB_RGB_COLORS, SRCCOPY), 2)
      << "rows missing from a short block draw black, nothing is read past it";
}

TEST(Canvas, HalftoneStretchAveragesAreas) {
  QImage source(4, 1, QImage::Format_RGB32);
  source.setPixel(0, 0, qRgb(0, 0, 0));
  source.setPixel(1, 0, qRgb(255, 255, 255));
  source.setPixel(2, 0, qRgb(0, 0, 0));
  source.setPixel(3, 0, qRgb(255, 255, 255));
  QImage surface(2, 1, QImage::Format_RGB32);
  TCanvas canvas;
  canvas.SetSurface(&surface);
  canvas.SetStretchBltMode(HALFTONE);
  // Each destination pixel covers one black and one white source pixel, so halftone averaging
  // gives about 127.5.
  canvas.StretchImage(Rect(0, 0, 2, 1), source, source.rect());
  EXPECT_NEAR(qRed(surface.pixel(0, 0)), 128, 2);
  EXPECT_NEAR(qRed(surface.pixel(1, 0)), 128, 2);
}

}  // namespace
