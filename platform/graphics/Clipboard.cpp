/*
 * Connects numbered clipboard formats and global memory blocks to the Qt system clipboard,
 * handling only CF_DIB and CF_BITMAP. Reading goes through PackedDIB, which takes the BMP data (or
 * encodes the image as BMP) and strips its file header, and GetAsHandle then copies the result
 * into a new global block. Writing goes through SetAsHandle, which puts a file header in front of
 * a DIB block, frees the block, and hands the BMP to Publish. Open and Close keep a nesting count,
 * and blocks handed out while open are freed when the last Close runs.
 */
#include "platform/graphics/Clipboard.h"

#include "platform/pixels/BitmapTypes.h"
#include "platform/kernel/Exceptions.h"
#include "platform/graphics/Picture.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <cstring>
#include <memory>

namespace {

constexpr const char* kBmpMime = "image/bmp";
constexpr const char* kPngMime = "image/png";

QClipboard& SystemClipboard() {
  // QGuiApplication::clipboard needs a running application, so without one this throws; Open calls
  // it only to fail early.
  if (!QGuiApplication::instance()) throw EInvalidOperation("Cannot open clipboard");
  return *QGuiApplication::clipboard();
}

// A packed DIB of the clipboard's contents: its BMP data, or its image written as BMP.
QByteArray PackedDIB(const QMimeData* data) {
  QByteArray bmp;
  if (data && data->hasFormat(kBmpMime)) {
    bmp = data->data(kBmpMime);
  } else if (data && data->hasImage()) {
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    qvariant_cast<QImage>(data->imageData()).save(&buffer, "BMP");
  }
  // Data no longer than the file header, or without the "BM" signature, gives an empty array,
  // which callers read as "no DIB".
  if (bmp.size() <= static_cast<qsizetype>(sizeof(BITMAPFILEHEADER)) || !bmp.startsWith("BM")) return {};
  // Dropping the file header leaves the packed DIB: info header, colour table and pixels.
  return bmp.mid(sizeof(BITMAPFILEHEADER));
}

QByteArray Encoded(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes;
}

// A picture goes onto the clipboard as an image, a PNG file and a BMP file (Bmp, when given, is the
// picture's BMP data already), so that every kind of program can paste it.
void Publish(const QImage& image, QByteArray bmp) {
  auto data = std::make_unique<QMimeData>();
  if (!image.isNull()) {
    data->setImageData(image);
    data->setData(kPngMime, Encoded(image, "PNG"));
    // BMP is encoded from the image only when the caller gave none, so the exact bytes from
    // SetAsHandle are kept.
    if (bmp.isEmpty()) bmp = Encoded(image, "BMP");
  }
  if (!bmp.isEmpty()) data->setData(kBmpMime, bmp);
  // release hands ownership of the mime data to QClipboard.
  SystemClipboard().setMimeData(data.release());
}

}  // namespace

TClipboard& Clipboard() {
  static TClipboard clipboard;
  return clipboard;
}

void TClipboard::Open() {
  SystemClipboard();
  ++FOpenCount;
}

void TClipboard::Close() {
  // A Close without an Open does nothing. For example, Open, Open, GetAsHandle, Close keeps the
  // block, and the second Close frees it.
  if (FOpenCount > 0 && --FOpenCount == 0) FreeHandedOut();
}

void TClipboard::FreeHandedOut() {
  for (HGLOBAL handle : FHandedOut) GlobalFree(handle);
  FHandedOut.clear();
}

bool TClipboard::HasFormat(uint16_t Format) {
  const QMimeData* data = SystemClipboard().mimeData();
  if (!data) return false;
  // Both formats are answered by BMP data or by any image; every other format number gives false.
  if (Format == CF_DIB || Format == CF_BITMAP) return data->hasFormat(kBmpMime) || data->hasImage();
  return false;
}

HGLOBAL TClipboard::GetAsHandle(uint16_t Format) {
  if (Format != CF_DIB && Format != CF_BITMAP) return 0;
  const QByteArray dib = PackedDIB(SystemClipboard().mimeData());
  if (dib.isEmpty()) return 0;
  const HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE, static_cast<size_t>(dib.size()));
  if (!handle) throw EOutOfMemory("Out of memory");
  std::memcpy(GlobalLock(handle), dib.constData(), static_cast<size_t>(dib.size()));
  GlobalUnlock(handle);
  // When the clipboard is not open, the block is not recorded and is never freed here.
  if (FOpenCount > 0) FHandedOut.push_back(handle);
  return handle;
}

void TClipboard::SetAsHandle(uint16_t Format, HGLOBAL Value) {
  const auto* block = static_cast<const char*>(GlobalLock(Value));
  const size_t size = GlobalSize(Value);
  if (!block) throw EInvalidOperation("Invalid clipboard data");
  QByteArray bmp;
  if (Format == CF_DIB || Format == CF_BITMAP) {
    const BITMAPFILEHEADER file = FileHeaderForPackedDIB(block, size);
    bmp.append(reinterpret_cast<const char*>(&file), sizeof(file));
    bmp.append(block, static_cast<qsizetype>(size));
  }
  GlobalUnlock(Value);
  // The block is freed before the format is checked, so even an unsupported format consumes it.
  GlobalFree(Value);
  if (bmp.isEmpty()) throw EInvalidOperation("Unsupported clipboard format");
  // If the BMP does not decode, the image is null and only the BMP data is published.
  Publish(QImage::fromData(bmp, "BMP"), bmp);
}

void TClipboard::SetImage(const QImage& Image) { Publish(Image, {}); }

void TClipboard::Clear() { SystemClipboard().clear(); }

void TClipboard::Assign(const TPersistent* Source) {
  // The const_cast is there because SaveToClipboardFormat is not const.
  auto* graphic = const_cast<TGraphic*>(dynamic_cast<const TGraphic*>(Source));
  if (!graphic) {
    TPersistent::Assign(Source);
    return;
  }
  uint16_t format = 0;
  HGLOBAL data = 0;
  HPALETTE palette = 0;
  graphic->SaveToClipboardFormat(format, data, palette);
  // The graphic's palette is not published, so it is deleted here.
  if (palette) DeleteObject(palette);
  SetAsHandle(format, data);
}
