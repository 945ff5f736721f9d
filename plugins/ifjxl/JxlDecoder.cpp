#include "JxlDecoder.h"

#include "CheckedSize.h"
#include "ColourTransform.h"
#include "JxlSession.h"
#include "PixelRows.h"

#include <memory>
#include <optional>
#include <vector>

namespace tvplugin {

namespace {

// Steps of the progress reports: header read, colours known, picture decoded.
constexpr int kSteps = 3;

// Orientations 5 to 8 swap the sides; libjxl reports the sides as stored.
bool SwapsSides(const JxlBasicInfo& info) { return info.orientation >= JXL_ORIENT_TRANSPOSE; }

// The primaries of a grey encoding are left unset by the library: they are read for RGB only.
bool IsSrgb(const JxlColorEncoding& encoding) {
  const bool grey = encoding.color_space == JXL_COLOR_SPACE_GRAY;
  return (grey || encoding.color_space == JXL_COLOR_SPACE_RGB) && encoding.white_point == JXL_WHITE_POINT_D65 &&
         (grey || encoding.primaries == JXL_PRIMARIES_SRGB) && encoding.transfer_function == JXL_TRANSFER_FUNCTION_SRGB;
}

// Pictures stored in the library's own colour space (lossy ones) are rendered by it in sRGB; the
// others keep their colours, and a profile that is not sRGB is converted by LittleCMS.
TColourTransform ColoursOf(const TJxlSession& session, const JxlBasicInfo& info, int bitCount) {
  JxlDecoder* decoder = session.Decoder();
  if (!info.uses_original_profile) {
    JxlColorEncoding srgb{};
    srgb.color_space = info.num_color_channels == 1 ? JXL_COLOR_SPACE_GRAY : JXL_COLOR_SPACE_RGB;
    srgb.white_point = JXL_WHITE_POINT_D65;
    srgb.primaries = JXL_PRIMARIES_SRGB;
    srgb.transfer_function = JXL_TRANSFER_FUNCTION_SRGB;
    srgb.rendering_intent = JXL_RENDERING_INTENT_PERCEPTUAL;
    JxlDecoderSetPreferredColorProfile(decoder, &srgb);
  }
  JxlColorEncoding encoding{};
  if (JxlDecoderGetColorAsEncodedProfile(decoder, nullptr, JXL_COLOR_PROFILE_TARGET_DATA, &encoding) == JXL_DEC_SUCCESS &&
      IsSrgb(encoding))
    return {};
  size_t size = 0;
  if (JxlDecoderGetICCProfileSize(decoder, nullptr, JXL_COLOR_PROFILE_TARGET_DATA, &size) != JXL_DEC_SUCCESS) return {};
  std::vector<uint8_t> profile(size);
  if (JxlDecoderGetColorAsICCProfile(decoder, nullptr, JXL_COLOR_PROFILE_TARGET_DATA, profile.data(), size) != JXL_DEC_SUCCESS)
    return {};
  // A grey picture is handed out with its level in blue, green and red alike.
  return info.num_color_channels == 1 ? TColourTransform::FromGreyIcc(profile, bitCount) : TColourTransform::FromIcc(profile, bitCount);
}

// Where the library's pieces of rows go: red-first pixels, turned blue-first and into sRGB in place.
struct TRowTarget {
  const TDib* Dib;
  const TColourTransform* Colour;
  bool Alpha;

  static void Put(void* self, size_t x, size_t y, size_t count, const void* pixels) {
    const auto& target = *static_cast<const TRowTarget*>(self);
    const size_t pixelBytes = target.Alpha ? 4 : 3;
    uint8_t* dest = target.Dib->Row(static_cast<int32_t>(y)) + x * pixelBytes;
    if (target.Alpha)
      RgbaToBgra(dest, static_cast<const uint8_t*>(pixels), count);
    else
      RgbToBgr(dest, static_cast<const uint8_t*>(pixels), count);
    if (*target.Colour) target.Colour->Apply(dest, count);
  }
};

}  // namespace

std::string TJxlDecoder::Description() const {
  const uint32_t version = JxlDecoderVersion();
  return "ifjxl.spi: JPEG XL decoder module of Tovasel (libjxl " + std::to_string(version / 1000000) + "." +
         std::to_string(version / 1000 % 1000) + "." + std::to_string(version % 1000) + ", first frame)";
}

std::vector<TFileType> TJxlDecoder::FileTypes() const { return {{"*.jxl", "JPEG XL picture"}}; }

bool TJxlDecoder::Accepts(std::span<const uint8_t> Head) const {
  const JxlSignature signature = JxlSignatureCheck(Head.data(), Head.size());
  return signature == JXL_SIG_CODESTREAM || signature == JXL_SIG_CONTAINER;
}

TPictureFacts TJxlDecoder::ReadFacts(std::span<const uint8_t> Image) const {
  const TJxlSession session(Image, JXL_DEC_BASIC_INFO);
  if (session.Next() != JXL_DEC_BASIC_INFO) Fail(SPI_BROKEN_DATA);
  const JxlBasicInfo info = session.BasicInfo();
  TPictureFacts facts;
  facts.Width = CheckedSide(SwapsSides(info) ? info.ysize : info.xsize);
  facts.Height = CheckedSide(SwapsSides(info) ? info.xsize : info.ysize);
  facts.ColorDepth = static_cast<int16_t>(info.bits_per_sample * info.num_color_channels + info.alpha_bits);
  return facts;
}

TDib TJxlDecoder::Decode(std::span<const uint8_t> Image, TDecodeSize, TProgress& Progress) const {
  const TJxlSession session(Image, JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING | JXL_DEC_FULL_IMAGE);
  std::optional<TDib> dib;
  TColourTransform colour;
  JxlBasicInfo info{};
  TRowTarget target{};
  for (;;) {
    switch (session.Next()) {
      case JXL_DEC_BASIC_INFO:
        info = session.BasicInfo();
        // The DIB first: a picture too large for it fails before libjxl allocates its frames.
        dib.emplace(CheckedSide(SwapsSides(info) ? info.ysize : info.xsize),
                    CheckedSide(SwapsSides(info) ? info.xsize : info.ysize), info.alpha_bits > 0 ? 32 : 24);
        Progress.Report(0, kSteps);
        break;
      case JXL_DEC_COLOR_ENCODING:
        colour = ColoursOf(session, info, dib->BitCount());
        Progress.Report(1, kSteps);
        break;
      case JXL_DEC_NEED_IMAGE_OUT_BUFFER: {
        if (!dib) Fail(SPI_BROKEN_DATA);
        target = TRowTarget{&*dib, &colour, info.alpha_bits > 0};
        const JxlPixelFormat format{target.Alpha ? 4u : 3u, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
        if (JxlDecoderSetImageOutCallback(session.Decoder(), &format, TRowTarget::Put, &target) != JXL_DEC_SUCCESS)
          Fail(SPI_BROKEN_DATA);
        break;
      }
      case JXL_DEC_FULL_IMAGE:
        // The first frame is the picture; an animation's others are not needed.
        Progress.Report(kSteps, kSteps);
        return std::move(*dib);
      case JXL_DEC_SUCCESS:
        // The file ended without a picture.
        Fail(SPI_BROKEN_DATA);
      default:
        break;
    }
  }
}

const TDecoder& TheDecoder() {
  static const TJxlDecoder decoder;
  return decoder;
}

}  // namespace tvplugin
