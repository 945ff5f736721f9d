/*
 * Opens the TIFF through a TTiffSession. ReadFacts takes the sides, bits per sample times samples,
 * and resolution from the tags. Decode goes through libtiff's RGBA interface: it checks the
 * picture can be read that way, starts the read and makes the DIB. It then reads the whole page
 * into a raster of 32-bit pixels with the bottom row first, and converts each row into the DIB's
 * byte order with straight alpha and the ICC transform. TRgbaImage ends the RGBA read however
 * Decode is left.
 */
#include "TiffDecoder.h"

#include "CheckedSize.h"
#include "ColourTransform.h"
#include "HeadProbe.h"
#include "PixelRows.h"
#include "TiffSession.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace tvplugin {

namespace {

// Calls TIFFRGBAImageEnd whenever Decode returns or throws after TIFFRGBAImageBegin.
struct TRgbaImage {
  TIFFRGBAImage Image{};
  ~TRgbaImage() { TIFFRGBAImageEnd(&Image); }
};

// Centimetres are multiplied by 2.54, inches kept, and any other unit gives 0, as does a missing,
// non-finite or non-positive value. The result is rounded and clamped; e.g. 118.11 per cm gives
// 299.99, stored as 300.
uint16_t DotsPerInch(TIFF* tiff, uint32_t tag) {
  float resolution = 0;
  uint16_t unit = RESUNIT_INCH;
  if (!TIFFGetField(tiff, tag, &resolution) || !std::isfinite(resolution) || resolution <= 0) return 0;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
  const double dpi = unit == RESUNIT_CENTIMETER ? resolution * 2.54 : unit == RESUNIT_INCH ? resolution : 0;
  return static_cast<uint16_t>(std::clamp(std::lround(dpi), 0L, 0xFFFFL));
}

// The embedded ICC profile. A grey picture (black at 0) comes from the library with its level in
// blue, green and red alike; one for CMYK or Lab pictures is left out, as the library hands those
// over as RGB of its own making.
TColourTransform ColoursOf(TIFF* tiff, int bitCount) {
  uint32_t length = 0;
  void* profile = nullptr;
  if (!TIFFGetField(tiff, TIFFTAG_ICCPROFILE, &length, &profile) || profile == nullptr) return {};
  const std::span<const uint8_t> bytes{static_cast<const uint8_t*>(profile), length};
  uint16_t photometric = 0;
  if (TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric) && photometric == PHOTOMETRIC_MINISBLACK)
    return TColourTransform::FromGreyIcc(bytes, bitCount);
  return TColourTransform::FromIcc(bytes, bitCount);
}

}  // namespace

std::string TTiffDecoder::Description() const {
  std::string version = TIFFGetVersion();
  // TIFFGetVersion gives several lines; only the first is kept.
  version = version.substr(0, version.find('\n'));
  return "iftiff.spi: TIFF decoder module of Tovasel (" + version + ", first page)";
}

std::vector<TFileType> TTiffDecoder::FileTypes() const { return {{"*.tif;*.tiff", "TIFF picture"}}; }

bool TTiffDecoder::Accepts(std::span<const uint8_t> Head) const {
  // Little-endian "II" or big-endian "MM", followed by 42 for classic TIFF or 43 for BigTIFF.
  return StartsWith(Head, {"II*\0", 4}) || StartsWith(Head, {"MM\0*", 4}) || StartsWith(Head, {"II+\0", 4}) ||
         StartsWith(Head, {"MM\0+", 4});
}

TPictureFacts TTiffDecoder::ReadFacts(std::span<const uint8_t> Image) const {
  const TTiffSession session(Image);
  TIFF* tiff = session.Tiff();
  uint32_t width = 0, height = 0;
  uint16_t bits = 1, samples = 1;
  TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TPictureFacts facts;
  facts.Width = CheckedSide(width);
  facts.Height = CheckedSide(height);
  // Capped at 32767 to fit the 16-bit field; e.g. 16 bits times 4 samples gives 64.
  facts.ColorDepth = static_cast<int16_t>(std::min(bits * samples, 0x7FFF));
  facts.XDensity = DotsPerInch(tiff, TIFFTAG_XRESOLUTION);
  facts.YDensity = DotsPerInch(tiff, TIFFTAG_YRESOLUTION);
  return facts;
}

TDib TTiffDecoder::Decode(std::span<const uint8_t> Image, TDecodeSize, TProgress& Progress) const {
  const TTiffSession session(Image);
  TIFF* tiff = session.Tiff();
  char message[1024];
  if (!TIFFRGBAImageOK(tiff, message)) Fail(SPI_BROKEN_DATA);
  TRgbaImage rgba;
  // The flag 1 stops the read at the first error instead of going on with damaged data.
  if (!TIFFRGBAImageBegin(&rgba.Image, tiff, 1, message)) Fail(SPI_BROKEN_DATA);
  const int32_t width = CheckedSide(rgba.Image.width);
  const int32_t height = CheckedSide(rgba.Image.height);
  const bool alpha = rgba.Image.alpha != 0;
  TDib dib(width, height, alpha ? 32 : 24);
  dib.SetDensity(DotsPerInch(tiff, TIFFTAG_XRESOLUTION), DotsPerInch(tiff, TIFFTAG_YRESOLUTION));
  const TColourTransform colour = ColoursOf(tiff, dib.BitCount());

  // With alpha the DIB's block has the raster's size and takes it in place.
  std::unique_ptr<uint32_t[]> raster;
  // With alpha a DIB row is width*4 bytes, already a multiple of four, so the block holds exactly
  // width*height 32-bit pixels and the raster is written into it. Without alpha a separate raster
  // is needed, its size guarded against overflow by CheckedMul.
  uint32_t* pixels = reinterpret_cast<uint32_t*>(dib.Bits());
  if (!alpha) {
    raster = std::make_unique_for_overwrite<uint32_t[]>(CheckedMul(static_cast<size_t>(width), static_cast<size_t>(height)));
    pixels = raster.get();
  }
  Progress.Report(0, height);
  // Bottom-left orientation puts the bottom row of the picture first in the raster.
  rgba.Image.req_orientation = ORIENTATION_BOTLEFT;
  if (!TIFFRGBAImageGet(&rgba.Image, pixels, static_cast<uint32_t>(width), static_cast<uint32_t>(height)))
    Fail(SPI_BROKEN_DATA);

  // Raster row r is the r-th row from the bottom, as the DIB's; each pixel is red, green, blue, alpha.
  for (int32_t r = 0; r < height; ++r) {
    // With alpha, source and target are the same bytes, so each row is converted in place.
    const auto* source = reinterpret_cast<const uint8_t*>(pixels + static_cast<size_t>(r) * width);
    uint8_t* target = dib.Bits() + static_cast<size_t>(r) * dib.Stride();
    if (alpha) {
      RgbaToBgra(target, source, static_cast<size_t>(width));
      UnpremultiplyBgra(target, static_cast<size_t>(width));
    } else {
      RgbaToBgr(target, source, static_cast<size_t>(width));
    }
    if (colour) colour.Apply(target, static_cast<size_t>(width));
    // Progress counts converted rows; the raster read itself reports nothing.
    Progress.Report(r + 1, height);
  }
  return dib;
}

const TDecoder& TheDecoder() {
  static const TTiffDecoder decoder;
  return decoder;
}

}  // namespace tvplugin
