/*
 * TBitmap keeps its pixels in one QImage whose Qt format follows FPixelFormat through ImageFormat.
 * Every indexed format is stored as one byte per pixel in Format_Indexed8, with a colour table cut
 * or padded by SizedTable to 2, 16 or 256 entries. Loading first tries ReadPlainBMP and otherwise
 * falls back to Qt's BMP decoder; either way the result reaches the bitmap through TakeImage.
 * Saving writes a 40-byte header and takes its rows either straight from an ARGB32 copy or from
 * GetDIBits. Each change to pixels, format or palette ends in Changed(), and drawing on the canvas
 * reports back through DrawingChanged.
 */
#include "platform/graphics/Bitmap.h"

#include "platform/graphics/DIBImage.h"
#include "platform/kernel/Exceptions.h"
#include "platform/kernel/LargeBlocks.h"

#include <QByteArray>
#include <algorithm>
#include <cstring>
#include <vector>

TV_DEFINE_GRAPHIC_CLASS(TBitmap, nullptr)

namespace {

constexpr const char* kInvalidBitmap = "Bitmap image is not valid";

// Only meaningful for indexed formats: every format other than 1 and 4 bits answers 256.
int TableSize(TPixelFormat format) { return format == pf1bit ? 2 : format == pf4bit ? 16 : 256; }

bool IsIndexed(TPixelFormat format) { return format == pf1bit || format == pf4bit || format == pf8bit; }

// pf15bit and pf16bit get 16-bit Qt formats; pfDevice, pfCustom and anything else fall to RGB32.
QImage::Format ImageFormat(TPixelFormat format) {
  switch (format) {
    case pf1bit:
    case pf4bit:
    case pf8bit: return QImage::Format_Indexed8;
    case pf15bit: return QImage::Format_RGB555;
    case pf16bit: return QImage::Format_RGB16;
    case pf24bit: return QImage::Format_BGR888;
    case pf32bit: return QImage::Format_ARGB32;
    default: return QImage::Format_RGB32;
  }
}

// A colour table of exactly the size the bit count addresses, padded with black.
QList<QRgb> SizedTable(QList<QRgb> table, TPixelFormat format) {
  // resize both pads and truncates. For example, a 4-entry table for pf4bit gets entries 4 to 15
  // set to black, and a 256-entry table for pf1bit keeps only its first 2.
  table.resize(TableSize(format), qRgb(0, 0, 0));
  return table;
}

// 1 bit gives black and white, 4 bits the sixteen fixed entries below made opaque by OR-ing in
// full alpha, and anything else a 256-step grey ramp.
QList<QRgb> DefaultTable(TPixelFormat format) {
  QList<QRgb> table;
  if (format == pf1bit) return {qRgb(0, 0, 0), qRgb(255, 255, 255)};
  if (format == pf4bit) {
    static const QRgb vga[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0x808080,
                                 0xC0C0C0, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    for (QRgb c : vga) table.append(0xFF000000 | c);
    return table;
  }
  for (int i = 0; i < 256; ++i) table.append(qRgb(i, i, i));
  return table;
}

// Reads an uncompressed BMP with a 40-byte header straight into the image; false when the file
// needs the general reader (other headers, RLE, bit fields, 16 bits).
bool ReadPlainBMP(TStream& stream, int64_t start, QImage& image, TPixelFormat& format) {
  BITMAPFILEHEADER file;
  BITMAPINFOHEADER head;
  // A missing file signature throws rather than returning false, so the fallback reader is never
  // tried for it.
  if (stream.Read(&file, sizeof(file)) != sizeof(file) || file.bfType != kBitmapFileType) throw EInvalidGraphic(kInvalidBitmap);
  if (stream.Read(&head, sizeof(head)) != sizeof(head) || head.biSize != 40 || head.biCompression != BI_RGB) return false;
  const int bits = head.biBitCount;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return false;
  const int64_t width = head.biWidth;
  // A negative height marks top-down rows. Negating in 64 bits keeps the most negative 32-bit
  // value from overflowing.
  const int64_t height = head.biHeight < 0 ? -int64_t{head.biHeight} : head.biHeight;
  // Each side is capped at 2^20 pixels before any allocation.
  if (width <= 0 || height <= 0 || width > 1 << 20 || height > 1 << 20) throw EInvalidGraphic(kInvalidBitmap);
  const int64_t stride = DIBRowBytes(width, bits);
  // The whole pixel area must lie inside the stream, which is checked before the image is
  // allocated.
  if (start + file.bfOffBits + stride * height > stream.Size()) throw EInvalidGraphic(kInvalidBitmap);

  format = bits == 1 ? pf1bit : bits == 4 ? pf4bit : bits == 8 ? pf8bit : bits == 24 ? pf24bit : pf32bit;
  QList<QRgb> table;
  if (bits <= 8) {
    // biClrUsed 0 means a full table. The count is clamped to 1 << bits so that the 256-entry
    // buffer cannot overrun; for example, an 8-bit file claiming 300 colours reads 256.
    const uint32_t count = std::min<uint32_t>(head.biClrUsed ? head.biClrUsed : 1u << bits, 1u << bits);
    RGBQUAD colors[256];
    // The table is read from just after the info header; the pixels are found by seeking to
    // bfOffBits below.
    stream.ReadBuffer(colors, count * sizeof(RGBQUAD));
    for (uint32_t i = 0; i < count; ++i) table.append(qRgb(colors[i].rgbRed, colors[i].rgbGreen, colors[i].rgbBlue));
  }
  image = QImage(static_cast<int>(width), static_cast<int>(height), ImageFormat(format));
  // A null image here means the allocation failed.
  if (image.isNull()) throw EOutOfMemory("Out of memory");
  // Rows come bottom row first, into the image's end.
  TPagesAhead pagesAhead(image.bits(), static_cast<size_t>(image.sizeInBytes()));
  // A table shorter than the bit count addresses is padded with black, so every index stays in
  // range.
  if (bits <= 8) image.setColorTable(SizedTable(table, format));
  stream.SetPosition(start + file.bfOffBits);

  // The staging buffer is only needed for 1 and 4 bits; byte-sized pixels are read straight into
  // the scan line.
  std::vector<uint8_t> packed(bits < 8 ? static_cast<size_t>(stride) : 0);
  bool anyAlpha = false;
  for (int64_t r = 0; r < height; ++r) {
    // Bottom-up files put stream row r at image row height - 1 - r; with height 3, the first row
    // read lands in row 2.
    uint8_t* line = image.scanLine(static_cast<int>(head.biHeight < 0 ? r : height - 1 - r));
    if (bits >= 8) {
      const int64_t bytes = width * (bits / 8);
      stream.ReadBuffer(line, bytes);
      // Only the pixel bytes are copied into the scan line; the stride - bytes padding bytes at
      // the row's end are skipped.
      stream.Seek(stride - bytes, TSeekOrigin::soCurrent);
      if (bits == 32)
        for (int64_t x = 0; x < width && !anyAlpha; ++x) anyAlpha = line[4 * x + 3] != 0;
      continue;
    }
    stream.ReadBuffer(packed.data(), stride);
    // Unpacks the 1- or 4-bit row into one index byte per pixel of the Indexed8 line.
    DIBIndexRow(packed.data(), line, width, bits);
  }
  // The fourth byte of plain 32-bit files is usually unused and 0: such files are opaque.
  if (bits == 32 && !anyAlpha) image.reinterpretAsFormat(QImage::Format_RGB32);
  return true;
}

}  // namespace

TBitmap::TBitmap() = default;

// The bitmap owns FPalette, so it deletes the handle.
TBitmap::~TBitmap() {
  if (FPalette) DeleteObject(FPalette);
}

void TBitmap::Assign(const TPersistent* Source) {
  if (const auto* bitmap = dynamic_cast<const TBitmap*>(Source)) {
    // Assigning to itself returns at once, without copying or notifying.
    if (bitmap == this) return;
    FImage = bitmap->FImage;
    FPixelFormat = bitmap->FPixelFormat;
    // The palette is copied so that each bitmap owns, and later deletes, a handle of its own.
    SetPaletteHandle(bitmap->FPalette ? CopyPalette(bitmap->FPalette) : 0);
    SetPaletteModified(true);
    Changed();
    return;
  }
  // A null source empties the image and drops the palette; the pixel format and the pending sizes
  // stay.
  if (!Source) {
    FImage = QImage();
    SetPaletteHandle(0);
    Changed();
    return;
  }
  TGraphic::Assign(Source);
}

// The canvas is created on first use. The surface is rebound on every call, so an image emptied or
// created since the last call is reflected: a null image gives the canvas no surface.
TCanvas& TBitmap::Canvas() {
  if (!FCanvas) {
    FCanvas = std::make_unique<TCanvas>();
    FCanvas->OnChange = [this] { DrawingChanged(); };
  }
  FCanvas->SetSurface(FImage.isNull() ? nullptr : &FImage);
  return *FCanvas;
}

void TBitmap::DrawingChanged() { Changed(); }

void TBitmap::Draw(TCanvas& ACanvas, const TRect& R) {
  if (!FImage.isNull()) ACanvas.StretchImage(R, FImage, FImage.rect());
}

int TBitmap::BitsPerPixel() const {
  switch (FPixelFormat) {
    case pf1bit: return 1;
    case pf4bit: return 4;
    case pf8bit: return 8;
    case pf15bit:
    case pf16bit: return 16;
    case pf24bit: return 24;
    default: return 32;
  }
}

// Any palette handle held before is deleted through SetPaletteHandle.
void TBitmap::TakeImage(QImage Image, TPixelFormat Format) {
  FImage = std::move(Image);
  FPixelFormat = Format;
  SetPaletteHandle(0);
  SetPaletteModified(true);
  Changed();
}

void TBitmap::SetPixelFormat(TPixelFormat Value) {
  if (Value == FPixelFormat) return;
  const TPixelFormat old = FPixelFormat;
  FPixelFormat = Value;
  if (!FImage.isNull()) {
    // The old table is kept only when it was indexed and fits. For example, pf1bit to pf8bit pads
    // the 2 entries to 256, while pf8bit to pf4bit falls back to the default 16-entry table.
    if (IsIndexed(Value)) {
      // Colours beyond the new table map to their nearest entry.
      const QList<QRgb> table = IsIndexed(old) && TableSize(old) <= TableSize(Value) ? SizedTable(FImage.colorTable(), Value)
                                                                                    : DefaultTable(Value);
      FImage = FImage.convertToFormat(QImage::Format_Indexed8, table, Qt::ThresholdDither | Qt::AvoidDither);
      // Sets the image's table to exactly the table the pixels were mapped to.
      FImage.setColorTable(table);
    } else {
      FImage = FImage.convertToFormat(ImageFormat(Value));
    }
  }
  // Changed() is called even when there is no image, because the format itself has changed.
  Changed();
}

void TBitmap::Resize(int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  // Negative sizes count as 0, and an unchanged size does nothing.
  if (width == Width() && height == Height()) return;
  // The pending sizes are recorded even when an image follows. For example, SetWidthValue(10) on
  // an empty bitmap leaves no image but reports width 10, and a later SetHeightValue(5) then
  // builds a 10×5 image.
  FPendingWidth = width;
  FPendingHeight = height;
  if (width == 0 || height == 0) {
    FImage = QImage();
    Changed();
    return;
  }
  QImage resized(width, height, ImageFormat(FPixelFormat));
  if (resized.isNull()) throw EOutOfResources("Out of system resources");
  if (IsIndexed(FPixelFormat))
    resized.setColorTable(FImage.isNull() ? DefaultTable(FPixelFormat) : SizedTable(FImage.colorTable(), FPixelFormat));
  // All bytes zero: index 0 for indexed images, black (and transparent for ARGB32) otherwise.
  resized.fill(0);
  // The overlapping top-left part keeps its pixels.
  if (!FImage.isNull()) {
    // The old image is brought to the new format so that rows can be copied byte for byte.
    const QImage old = FImage.format() == resized.format() ? FImage : FImage.convertToFormat(resized.format());
    // The overlap width times bytes per pixel; for example, a 24-bit image shrunk from 100 to 60
    // pixels wide copies 180 bytes a row.
    const size_t bytes = static_cast<size_t>(std::min(width, old.width())) * static_cast<size_t>(resized.depth() / 8);
    for (int y = 0; y < std::min(height, old.height()); ++y) std::memcpy(resized.scanLine(y), old.constScanLine(y), bytes);
  }
  FImage = std::move(resized);
  Changed();
}

void TBitmap::SetWidthValue(int Value) { Resize(Value, Height()); }

void TBitmap::SetHeightValue(int Value) { Resize(Width(), Value); }

void TBitmap::SetPaletteHandle(HPALETTE palette) {
  // Passing the handle already held keeps it; any other handle replaces it and deletes the old
  // one.
  if (FPalette && FPalette != palette) DeleteObject(FPalette);
  FPalette = palette;
}

void TBitmap::SetPaletteValue(HPALETTE Value) {
  SetPaletteHandle(Value);
  if (Value && IsIndexed(FPixelFormat) && !FImage.isNull()) {
    PALETTEENTRY entries[256];
    // GetPaletteEntries returns the number of entries copied. Only as many as both the palette and
    // the table hold are replaced; the rest of the table stays.
    const uint32_t count = GetPaletteEntries(Value, 0, 256, entries);
    QList<QRgb> table = FImage.colorTable();
    for (uint32_t i = 0; i < count && i < static_cast<uint32_t>(table.size()); ++i)
      table[i] = qRgb(entries[i].peRed, entries[i].peGreen, entries[i].peBlue);
    FImage.setColorTable(table);
  }
  SetPaletteModified(true);
  Changed();
}

void TBitmap::GetDIBits(BITMAPINFO& Info, uint8_t* Bits) const {
  BITMAPINFOHEADER& head = Info.bmiHeader;
  // The bit count comes from the caller's header, not from the bitmap.
  const int bits = head.biBitCount;
  const int width = Width();
  const int height = Height();
  const int64_t stride = DIBRowBytes(width, bits);
  QImage source = FImage;
  // Above 8 bits the rows are taken from a 3-byte BGR copy, the DIB's 24-bit order. An image that
  // is not indexed is mapped onto the default table of the requested bit count.
  if (bits > 8) source = FImage.convertToFormat(QImage::Format_BGR888);
  else if (source.format() != QImage::Format_Indexed8)
    source = FImage.convertToFormat(QImage::Format_Indexed8, DefaultTable(bits == 1 ? pf1bit : bits == 4 ? pf4bit : pf8bit),
                                    Qt::ThresholdDither | Qt::AvoidDither);
  if (bits <= 8) {
    const QList<QRgb> table = source.colorTable();
    // At most 1 << bits entries are written, with the reserved byte 0. biClrUsed records the
    // count, and SaveToStream sizes its header from it.
    const int count = std::min<int>(static_cast<int>(table.size()), 1 << bits);
    for (int i = 0; i < count; ++i)
      Info.bmiColors[i] = RGBQUAD{static_cast<uint8_t>(qBlue(table[i])), static_cast<uint8_t>(qGreen(table[i])),
                                  static_cast<uint8_t>(qRed(table[i])), 0};
    head.biClrUsed = static_cast<uint32_t>(count);
  }
  for (int y = 0; y < height; ++y) {
    // DIB rows are bottom-up, so DIB row y is image row height - 1 - y.
    const uint8_t* in = source.constScanLine(height - 1 - y);
    uint8_t* out = Bits + y * stride;
    // Clearing the row both zeroes the padding and gives the OR-packing below a clean start.
    std::memset(out, 0, static_cast<size_t>(stride));
    if (bits == 24) std::memcpy(out, in, static_cast<size_t>(width) * 3);
    else if (bits == 8) std::memcpy(out, in, static_cast<size_t>(width));
    else if (bits == 4)
      for (int x = 0; x < width; ++x) out[x / 2] |= static_cast<uint8_t>((in[x] & 15) << (x % 2 ? 0 : 4));
    else
      for (int x = 0; x < width; ++x) out[x / 8] |= static_cast<uint8_t>((in[x] & 1) << (7 - x % 8));
  }
}

void TBitmap::LoadFromStream(TStream& Stream) {
  const int64_t start = Stream.Position();
  QImage image;
  TPixelFormat format = pf24bit;
  if (!ReadPlainBMP(Stream, start, image, format)) {
    // The plain reader has moved the stream, so it is rewound. Everything from start to the
    // stream's end is then handed to Qt.
    Stream.SetPosition(start);
    QByteArray bytes(static_cast<qsizetype>(Stream.Size() - start), Qt::Uninitialized);
    Stream.ReadBuffer(bytes.data(), bytes.size());
    if (!image.loadFromData(bytes, "BMP")) throw EInvalidGraphic(kInvalidBitmap);
    if (image.format() == QImage::Format_Indexed8 || image.format() == QImage::Format_Mono) {
      const int colors = static_cast<int>(image.colorCount());
      // The format is chosen by colour count: 16 colours give pf4bit and 17 give pf8bit.
      format = colors <= 2 ? pf1bit : colors <= 16 ? pf4bit : pf8bit;
      image = image.convertToFormat(QImage::Format_Indexed8);
      image.setColorTable(SizedTable(image.colorTable(), format));
    } else {
      format = image.hasAlphaChannel() ? pf32bit : pf24bit;
      image = image.convertToFormat(ImageFormat(format));
    }
  }
  TakeImage(std::move(image), format);
}

void TBitmap::SaveToStream(TStream& Stream) {
  // The 15- and 16-bit formats are saved as 24 bits.
  const int bits = BitsPerPixel() == 16 ? 24 : BitsPerPixel();
  BITMAPINFO info{};
  // A positive height writes the rows bottom-up; the two 3780 values fill the resolution fields in
  // pixels per metre.
  info.bmiHeader = BITMAPINFOHEADER{40, Width(), Height(), 1, static_cast<uint16_t>(bits), BI_RGB, 0, 3780, 3780, 0, 0};
  const int64_t stride = DIBRowBytes(Width(), bits);
  std::vector<uint8_t> rows(static_cast<size_t>(stride * Height()));
  // 32-bit rows are copied straight from an ARGB32 copy, bottom row first, with no colour table.
  if (bits == 32) {
    const QImage argb = FImage.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < Height(); ++y) std::memcpy(rows.data() + y * stride, argb.constScanLine(Height() - 1 - y), static_cast<size_t>(stride));
  } else if (!FImage.isNull()) {
    GetDIBits(info, rows.data());
  }
  // The header plus 4 bytes per colour entry. For example, an 8-bit image with 256 colours gives
  // 1064 bytes, so its pixels start at offset 1078.
  const uint32_t infoBytes = 40 + info.bmiHeader.biClrUsed * 4;
  const BITMAPFILEHEADER file{kBitmapFileType, static_cast<uint32_t>(14 + infoBytes + rows.size()), 0, 0, 14 + infoBytes};
  Stream.WriteBuffer(&file, sizeof(file));
  Stream.WriteBuffer(&info, infoBytes);
  Stream.WriteBuffer(rows.data(), static_cast<int64_t>(rows.size()));
}

void TBitmap::LoadFromClipboardFormat(uint16_t AFormat, HGLOBAL AData, HPALETTE) {
  const auto* block = static_cast<const uint8_t*>(GlobalLock(AData));
  // Any other format, or a failed lock, throws; a successful lock is released before throwing.
  if (!block || (AFormat != 2 && AFormat != 8)) {
    if (block) GlobalUnlock(AData);
    throw EInvalidGraphic("Unsupported clipboard format");
  }
  // A packed DIB is a BMP file without its file header.
  TMemoryStream stream;
  const size_t size = GlobalSize(AData);
  const BITMAPFILEHEADER file = FileHeaderForPackedDIB(block, size);
  stream.WriteBuffer(&file, sizeof(file));
  stream.WriteBuffer(block, static_cast<int64_t>(size));
  // The block is unlocked as soon as it is copied, so an exception from decoding leaves no lock
  // held.
  GlobalUnlock(AData);
  stream.SetPosition(0);
  LoadFromStream(stream);
}

void TBitmap::SaveToClipboardFormat(uint16_t& AFormat, HGLOBAL& AData, HPALETTE& APalette) {
  TMemoryStream stream;
  SaveToStream(stream);
  // The clipboard block is the saved file without its file header.
  const size_t size = static_cast<size_t>(stream.Size()) - sizeof(BITMAPFILEHEADER);
  AData = GlobalAlloc(GMEM_MOVEABLE, size);
  if (!AData) throw EOutOfMemory("Out of memory");
  std::memcpy(GlobalLock(AData), stream.Memory() + sizeof(BITMAPFILEHEADER), size);
  GlobalUnlock(AData);
  AFormat = 8;
  // The caller gets its own copy of the palette handle, while the bitmap keeps its original.
  APalette = FPalette ? CopyPalette(FPalette) : 0;
}
