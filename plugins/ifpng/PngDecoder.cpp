/*
 * Reads PNG pictures with libpng through a TPngSession, which has already read the header when it
 * is made. ReadFacts takes the sides, bit depth times channels and density from that header.
 * Decode makes a 24- or 32-bit DIB and picks a colour transform from the sRGB, iCCP, cHRM and gAMA
 * chunks. It then has libpng turn every colour type into 8-bit blue-first rows, reads each pass
 * into the DIB, and converts a row once its last pass is in.
 */
#include "PngDecoder.h"

#include "CheckedSize.h"
#include "ColourTransform.h"
#include "HeadProbe.h"
#include "PngSession.h"

#include <algorithm>

namespace tvplugin {

namespace {

// Either an alpha bit in the colour type or a tRNS chunk counts. png_set_expand in Decode turns a
// tRNS chunk into a full alpha channel, so both cases end with four bytes per pixel.
bool HasTransparency(png_structp png, png_infop info) {
  const int type = png_get_color_type(png, info);
  return (type & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
}

// Converts pixels per metre to dots per inch, rounded to the nearest and capped at 65535; e.g.
// 3780 gives (3780*254+5000)/10000 = 96. Without a pHYs chunk, or with an unknown unit, the
// outputs are left as they were.
void DotsPerInch(png_structp png, png_infop info, uint16_t& x, uint16_t& y) {
  png_uint_32 xppm = 0, yppm = 0;
  int unit = 0;
  if (!png_get_pHYs(png, info, &xppm, &yppm, &unit) || unit != PNG_RESOLUTION_METER) return;
  x = static_cast<uint16_t>(std::min<uint64_t>((uint64_t{xppm} * 254 + 5000) / 10000, 0xFFFF));
  y = static_cast<uint16_t>(std::min<uint64_t>((uint64_t{yppm} * 254 + 5000) / 10000, 0xFFFF));
}

// An sRGB chunk says the picture is sRGB; otherwise an ICC profile, or else the chromaticities and
// gamma, say what it is. libpng drops an iCCP chunk it finds unusable.
TColourTransform ColoursOf(png_structp png, png_infop info, int bitCount) {
  if (png_get_valid(png, info, PNG_INFO_sRGB) != 0) return {};
  png_charp name = nullptr;
  int compression = 0;
  png_bytep profile = nullptr;
  png_uint_32 length = 0;
  if (png_get_iCCP(png, info, &name, &compression, &profile, &length) != 0) {
    // A colour type without the colour bit is grey or grey with alpha, which takes the grey form
    // of the profile.
    const bool grey = (png_get_color_type(png, info) & PNG_COLOR_MASK_COLOR) == 0;
    return grey ? TColourTransform::FromGreyIcc({profile, length}, bitCount) : TColourTransform::FromIcc({profile, length}, bitCount);
  }
  double gamma = 0;
  TChromaticities c = kSrgbChromaticities;
  const bool hasGamma = png_get_gAMA(png, info, &gamma) != 0;
  const bool hasChromaticities = png_get_cHRM(png, info, &c.WhiteX, &c.WhiteY, &c.RedX, &c.RedY, &c.GreenX, &c.GreenY,
                                              &c.BlueX, &c.BlueY) != 0;
  if (!hasGamma && !hasChromaticities) return {};
  // Primaries alone come with the usual display gamma.
  return TColourTransform::FromChromaticities(c, hasGamma ? gamma : 1 / 2.2, bitCount);
}

}  // namespace

std::string TPngDecoder::Description() const {
  return std::string("ifpng.spi: PNG decoder module of Tovasel (libpng ") + PNG_LIBPNG_VER_STRING + ")";
}

std::vector<TFileType> TPngDecoder::FileTypes() const { return {{"*.png", "PNG picture"}}; }

bool TPngDecoder::Accepts(std::span<const uint8_t> Head) const { return StartsWith(Head, "\x89PNG\r\n\x1A\n"); }

TPictureFacts TPngDecoder::ReadFacts(std::span<const uint8_t> Image) const {
  const TPngSession session(Image);
  png_structp png = session.Png();
  png_infop info = session.Info();
  TPictureFacts facts;
  facts.Width = CheckedSide(png_get_image_width(png, info));
  facts.Height = CheckedSide(png_get_image_height(png, info));
  facts.ColorDepth = static_cast<int16_t>(png_get_bit_depth(png, info) * png_get_channels(png, info));
  DotsPerInch(png, info, facts.XDensity, facts.YDensity);
  return facts;
}

TDib TPngDecoder::Decode(std::span<const uint8_t> Image, TDecodeSize, TProgress& Progress) const {
  const TPngSession session(Image);
  png_structp png = session.Png();
  png_infop info = session.Info();
  const int32_t width = CheckedSide(png_get_image_width(png, info));
  const int32_t height = CheckedSide(png_get_image_height(png, info));
  const bool alpha = HasTransparency(png, info);

  TDib dib(width, height, alpha ? 32 : 24);
  uint16_t xDpi = 0, yDpi = 0;
  DotsPerInch(png, info, xDpi, yDpi);
  dib.SetDensity(xDpi, yDpi);
  const TColourTransform colour = ColoursOf(png, info, dib.BitCount());

  // Every colour type to 8-bit blue, green, red (, alpha).
  png_set_expand(png);
  // Sixteen-bit samples are scaled down to eight bits rather than having their low byte dropped.
  png_set_scale_16(png);
  png_set_gray_to_rgb(png);
  png_set_bgr(png);
  // The count is 7 for an Adam7 picture and 1 otherwise. With interlace handling on, each pass
  // writes only its own pixels into a row and keeps those of earlier passes.
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  // After png_read_update_info the row size is that of the transformed rows. It must equal a DIB
  // row's pixel bytes so each row libpng writes fits; e.g. width 100 with alpha needs 400.
  if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * (alpha ? 4 : 3)) Fail(SPI_BROKEN_DATA);

  // Progress counts the rows of every pass: 7 passes of 100 rows give 700 steps.
  const int64_t total = int64_t{height} * passes;
  Progress.Report(0, total);
  for (int pass = 0; pass < passes; ++pass)
    for (int32_t y = 0; y < height; ++y) {
      png_read_row(png, dib.Row(y), nullptr);
      // An interlaced row is whole after the last pass only.
      if (colour && pass == passes - 1) colour.Apply(dib.Row(y), static_cast<size_t>(width));
      Progress.Report(int64_t{pass} * height + y + 1, total);
    }
  png_read_end(png, nullptr);
  return dib;
}

// A single decoder, made on the first call and returned by every later one.
const TDecoder& TheDecoder() {
  static const TPngDecoder decoder;
  return decoder;
}

}  // namespace tvplugin
