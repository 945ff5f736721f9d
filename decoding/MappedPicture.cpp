/*
 * Turns a decoding reply and its memory file into a QImage over a read-only mapping of that file.
 * The reply's layout and colour table are first checked against the four formats kept, then the
 * file's seals and size against that layout, and only then is the file mapped. The TMapping record
 * goes to the image as the cleanup argument of Unmap, which unmaps the pixels and frees the
 * record.
 */
#include "MappedPicture.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace {

// All four seals must be present; any further seals the file carries are allowed.
constexpr int kRequiredSeals = F_SEAL_SEAL | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE;

struct TMapping {
  void* Address;
  size_t Bytes;
};

void Unmap(void* Info) {
  auto* mapping = static_cast<TMapping*>(Info);
  munmap(mapping->Address, mapping->Bytes);
  delete mapping;
}

// Bytes of one row's pixels in a format the bitmap keeps; 0 for any other format.
int64_t PixelBytes(QImage::Format Format, int64_t Width) {
  switch (Format) {
    case QImage::Format_Indexed8: return Width;
    case QImage::Format_BGR888: return Width * 3;
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32: return Width * 4;
    default: return 0;
  }
}

}  // namespace

QImage MapDecodedPicture(TUniqueFd Pixels, const TDecodeReply& Reply) {
  const auto format = static_cast<QImage::Format>(Reply.ImageFormat);
  const int64_t rowBytes = PixelBytes(format, Reply.Width);
  // Example: an ARGB32 picture 1000 wide has rows of 4000 bytes, so BytesPerLine must be at least
  // 4000 and a multiple of 4; an Indexed8 picture 1001 wide needs at least 1004.
  if (Reply.Width <= 0 || Reply.Height <= 0 || rowBytes == 0 || Reply.BytesPerLine < rowBytes ||
      Reply.BytesPerLine % 4 != 0 || Reply.BytesPerLine > (int64_t{1} << 31))
    throw EDecodeProtocol("a decoded picture of a layout the viewer does not keep");
  if (format == QImage::Format_Indexed8 ? Reply.Colors.empty() : !Reply.Colors.empty())
    throw EDecodeProtocol("a decoded picture whose colour table does not suit its format");
  const int seals = fcntl(Pixels.Get(), F_GET_SEALS);
  if (seals < 0 || (seals & kRequiredSeals) != kRequiredSeals) throw EDecodeProtocol("decoded pixels in an unsealed file");
  struct stat status {};
  const int64_t bytes = Reply.BytesPerLine * Reply.Height;
  if (fstat(Pixels.Get(), &status) != 0 || status.st_size < bytes)
    throw EDecodeProtocol("decoded pixels in a file shorter than the picture");
  // The mapping stays valid after Pixels closes its descriptor on return.
  void* address = mmap(nullptr, static_cast<size_t>(bytes), PROT_READ, MAP_SHARED, Pixels.Get(), 0);
  if (address == MAP_FAILED) throw EDecodeProtocol(std::string("cannot map the decoded pixels: ") + std::strerror(errno));
  auto* mapping = new TMapping{address, static_cast<size_t>(bytes)};
  QImage image(static_cast<const uchar*>(address), Reply.Width, Reply.Height, static_cast<qsizetype>(Reply.BytesPerLine),
               format, &Unmap, mapping);
  if (image.isNull()) {
    Unmap(mapping);
    throw EDecodeProtocol("the decoded pixels make no image");
  }
  if (format == QImage::Format_Indexed8) image.setColorTable(QList<QRgb>(Reply.Colors.begin(), Reply.Colors.end()));
  return image;
}
