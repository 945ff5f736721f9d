/*
 * Decodes JPEG through libjpeg-turbo into a 24-bit DIB. Sides and densities are swapped when the
 * EXIF orientation turns the picture by a quarter. Decode reads the ICC profile and chooses either
 * a CMYK conversion (from the profile, or a plain formula without one) or an sRGB transform for
 * grey or colour. It then sets output scaling for previews and builds the DIB before
 * decompressing. Upright non-CMYK pictures are written straight into DIB rows and converted behind
 * the decoder by TRowsConvertedBehind. Every other picture goes one row at a time through scratch
 * buffers and conversion, then is placed by TOrientedRows.
 */
#include "JpegDecoder.h"

#include "CheckedSize.h"
#include "CmykColours.h"
#include "ColourTransform.h"
#include "ExifOrientation.h"
#include "HeadProbe.h"
#include "JpegSession.h"
#include "OrientedRows.h"
#include "RowsConvertedBehind.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

namespace tvplugin {

namespace {

// A preview is the smallest of 1/2, 1/4 and 1/8 whose longer side keeps this many pixels.
constexpr uint32_t kPreviewLongerSide = 256;
// Rows handed to libjpeg per call: enough for one iMCU row of any sampling.
constexpr int kRowsPerCall = 16;

// YCCK is CMYK with its first three channels stored as YCC. With CMYK output, libjpeg returns both
// forms as four components.
bool IsCmyk(const jpeg_decompress_struct& info) {
  return info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
}

// In JFIF, density unit 1 is dots per inch and unit 2 is dots per centimetre. Unit 2 is converted
// with rounding, so 118 per cm gives (118*254+50)/100 = 300, clamped to 16 bits. Unit 0, or a file
// without a JFIF marker, reports 0.
uint16_t DotsPerInch(const jpeg_decompress_struct& info, uint16_t density) {
  if (!info.saw_JFIF_marker) return 0;
  if (info.density_unit == 1) return density;
  if (info.density_unit == 2) return static_cast<uint16_t>(std::min<uint32_t>((density * 254u + 50u) / 100u, 0xFFFF));
  return 0;
}

unsigned PreviewDenominator(const jpeg_decompress_struct& info) {
  // Scales are tried from the smallest picture up. A 4000x3000 picture gives ceil(4000/8) = 500 >=
  // 256, so 1/8. A longer side of 1000 fails 1/8 (125) and 1/4 (250) and takes 1/2 (500). A longer
  // side of 510 or less keeps full size.
  const uint32_t longer = std::max(info.image_width, info.image_height);
  for (unsigned denominator : {8u, 4u, 2u})
    if ((longer + denominator - 1) / denominator >= kPreviewLongerSide) return denominator;
  return 1;
}

// CMYK as Adobe writes it (inverted) or plain, to blue, green, red, for a picture without a profile:
// no ink is white, full black ink is black.
void CmykToBgr(uint8_t* dest, const uint8_t* source, size_t width, bool inverted) {
  for (size_t x = 0; x < width; ++x, dest += 3, source += 4) {
    // Here c, m, y and k hold how much light each ink leaves, 255 for no ink. Adobe's inverted
    // bytes already have that meaning, and plain CMYK is inverted here to match.
    const unsigned c = inverted ? source[0] : 255u - source[0];
    const unsigned m = inverted ? source[1] : 255u - source[1];
    const unsigned y = inverted ? source[2] : 255u - source[2];
    const unsigned k = inverted ? source[3] : 255u - source[3];
    // Blue is limited by yellow ink, green by magenta and red by cyan, each scaled by black, with
    // rounding. For example, 128 and 255 give (128*255+127)/255 = 128.
    dest[0] = static_cast<uint8_t>((y * k + 127) / 255);
    dest[1] = static_cast<uint8_t>((m * k + 127) / 255);
    dest[2] = static_cast<uint8_t>((c * k + 127) / 255);
  }
}

// The ICC profile, which may be split over several APP2 markers; empty without one.
std::vector<uint8_t> ProfileOf(jpeg_decompress_struct& info) {
  JOCTET* profile = nullptr;
  unsigned int length = 0;
  // libjpeg allocates the joined profile for the caller, who must release it with free. It is
  // handed to free after being copied into the vector.
  if (!jpeg_read_icc_profile(&info, &profile, &length)) return {};
  const std::unique_ptr<JOCTET, decltype(&std::free)> owned(profile, &std::free);
  return {profile, profile + length};
}

}  // namespace

std::string TJpegDecoder::Description() const {
  return "ifjpeg.spi: JPEG decoder module of Tovasel (libjpeg-turbo, JPEG library " + std::to_string(JPEG_LIB_VERSION) + ")";
}

std::vector<TFileType> TJpegDecoder::FileTypes() const { return {{"*.jpg;*.jpeg;*.jpe;*.jfif", "JPEG picture"}}; }

bool TJpegDecoder::Accepts(std::span<const uint8_t> Head) const { return StartsWith(Head, "\xFF\xD8\xFF"); }

TPictureFacts TJpegDecoder::ReadFacts(std::span<const uint8_t> Image) const {
  TJpegSession session(Image);
  const jpeg_decompress_struct& info = session.Info();
  // Orientations that turn by a quarter swap width with height and the two densities in the facts.
  const bool swap = SwapsSides(ExifOrientation(info.marker_list));
  TPictureFacts facts;
  facts.Width = CheckedSide(swap ? info.image_height : info.image_width);
  facts.Height = CheckedSide(swap ? info.image_width : info.image_height);
  facts.ColorDepth = static_cast<int16_t>(info.num_components == 1 ? 8 : 24);
  facts.XDensity = DotsPerInch(info, swap ? info.Y_density : info.X_density);
  facts.YDensity = DotsPerInch(info, swap ? info.X_density : info.Y_density);
  return facts;
}

TDib TJpegDecoder::Decode(std::span<const uint8_t> Image, TDecodeSize Size, TProgress& Progress) const {
  TJpegSession session(Image);
  jpeg_decompress_struct& info = session.Info();
  const int orientation = ExifOrientation(info.marker_list);
  const bool cmyk = IsCmyk(info);
  // Adobe's applications write CMYK inverted, and say so by their marker.
  const bool inverted = info.saw_Adobe_marker;
  const std::vector<uint8_t> profile = ProfileOf(info);
  // With a usable profile TCmykColours does the CMYK conversion. When it is empty, the CmykToBgr
  // formula is used instead. CMYK pictures get no colour transform.
  const TCmykColours cmykColours = cmyk ? TCmykColours::FromIcc(profile, inverted) : TCmykColours();
  const TColourTransform colour = cmyk                        ? TColourTransform()
                                  : info.num_components == 1 ? TColourTransform::FromGreyIcc(profile, 24)
                                                              : TColourTransform::FromIcc(profile, 24);
  // CMYK is decoded as four raw components for the conversions below. Everything else, grey
  // included, is asked of libjpeg as blue, green, red, the DIB's order.
  info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
  info.scale_num = 1;
  // The denominator is set before jpeg_calc_output_dimensions, so output_width and output_height
  // are already the scaled sides the DIB is built from.
  info.scale_denom = Size == TDecodeSize::Preview ? PreviewDenominator(info) : 1;
  info.dct_method = JDCT_ISLOW;
  jpeg_calc_output_dimensions(&info);
  const int32_t width = CheckedSide(info.output_width);
  const int32_t height = CheckedSide(info.output_height);
  const bool swap = SwapsSides(orientation);

  // The DIB first: a picture too large for it fails before libjpeg allocates anything big.
  TDib dib(swap ? height : width, swap ? width : height, 24);
  // The densities follow the same swap as the sides.
  dib.SetDensity(DotsPerInch(info, swap ? info.Y_density : info.X_density), DotsPerInch(info, swap ? info.X_density : info.Y_density));
  // Progress counts output rows in decode order, before any turn.
  Progress.Report(0, height);
  jpeg_start_decompress(&info);

  if (orientation == 1 && !cmyk) {
    // The fast path: libjpeg writes each row where the DIB keeps it, and the other core brings the
    // rows written to sRGB meanwhile.
    std::optional<TRowsConvertedBehind> converting;
    // A converter is made only for a non-empty transform, since TRowsConvertedBehind requires one.
    if (colour) converting.emplace(dib, colour);
    JSAMPROW rows[kRowsPerCall];
    while (info.output_scanline < info.output_height) {
      const int32_t first = static_cast<int32_t>(info.output_scanline);
      // At most 16 rows are asked for, never past the last row. libjpeg may return fewer, so the
      // next pass starts from output_scanline rather than first + count.
      const int32_t count = std::min<int32_t>(kRowsPerCall, height - first);
      for (int32_t i = 0; i < count; ++i) rows[i] = dib.Row(first + i);
      jpeg_read_scanlines(&info, rows, static_cast<JDIMENSION>(count));
      // Only the rows libjpeg has completed are announced, so they can be converted while the next
      // batch decodes.
      if (converting) converting->Written(static_cast<int32_t>(info.output_scanline));
      Progress.Report(info.output_scanline, height);
    }
    // Finish returns only once every row is converted, before the DIB is returned.
    if (converting) converting->Finish();
  } else {
    // Turned pictures and CMYK decode one row at a time into scratch, and TOrientedRows writes
    // each row to its turned place in the DIB.
    const TOrientedRows placement(dib, orientation, width, height);
    const size_t components = cmyk ? 4 : 3;
    // The scratch sizes are overflow-checked: 4 bytes per pixel for CMYK and 3 otherwise, plus a
    // 3-byte row for the CMYK result.
    const auto decoded = std::make_unique_for_overwrite<uint8_t[]>(CheckedMul(static_cast<size_t>(width), components));
    const auto converted = std::make_unique_for_overwrite<uint8_t[]>(CheckedMul(static_cast<size_t>(width), 3));
    while (info.output_scanline < info.output_height) {
      const int32_t y = static_cast<int32_t>(info.output_scanline);
      JSAMPROW row = decoded.get();
      jpeg_read_scanlines(&info, &row, 1);
      if (cmykColours)
        cmykColours.Convert(decoded.get(), converted.get(), static_cast<size_t>(width));
      else if (cmyk)
        CmykToBgr(converted.get(), decoded.get(), static_cast<size_t>(width), inverted);
      // colour is empty for CMYK, so this converts only blue-first rows, in place in the decoded
      // buffer.
      if (colour) colour.Apply(decoded.get(), static_cast<size_t>(width));
      placement.Put(y, cmyk ? converted.get() : decoded.get());
      Progress.Report(y + 1, height);
    }
  }
  jpeg_finish_decompress(&info);
  return dib;
}

const TDecoder& TheDecoder() {
  static const TJpegDecoder decoder;
  return decoder;
}

}  // namespace tvplugin
