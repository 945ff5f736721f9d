/*
 * Decodes the primary image of a HEIF file, or its first thumbnail when a preview is asked for,
 * into a 24- or 32-bit DIB. libheif's handles, images, options and nclx profiles are held by
 * unique_ptrs whose deleters call the matching libheif release functions. The DIB is sized from
 * the chosen handle before anything is decoded. libheif then decodes to interleaved 8-bit RGB or
 * RGBA, and each row is reordered to blue first. A row is unpremultiplied when libheif reports
 * premultiplied alpha, and brought to sRGB from the handle's ICC profile or CICP code points.
 */
#include "HeifDecoder.h"

#include "CheckedSize.h"
#include "ColourTransform.h"
#include "HeifSession.h"
#include "PixelRows.h"

#include <memory>
#include <vector>

namespace tvplugin {

namespace {

struct THandleDeleter {
  void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
struct TImageDeleter {
  void operator()(heif_image* image) const { heif_image_release(image); }
};
struct TOptionsDeleter {
  void operator()(heif_decoding_options* options) const { heif_decoding_options_free(options); }
};
struct TNclxDeleter {
  void operator()(heif_color_profile_nclx* nclx) const { heif_nclx_color_profile_free(nclx); }
};
using THandle = std::unique_ptr<heif_image_handle, THandleDeleter>;

// The first thumbnail of the primary image, or none.
THandle Thumbnail(heif_image_handle* primary) {
  // Only one ID is asked for, so any return other than 1 means the image has no thumbnail.
  heif_item_id id;
  if (heif_image_handle_get_list_of_thumbnail_IDs(primary, &id, 1) != 1) return nullptr;
  heif_image_handle* thumbnail = nullptr;
  // A thumbnail that cannot be opened counts as none, and Decode falls back to the primary image.
  if (heif_image_handle_get_thumbnail(primary, id, &thumbnail).code != heif_error_Ok) return nullptr;
  return THandle(thumbnail);
}

// The image's ICC profile, or else its CICP code points. A profile that cannot be read is none.
TColourTransform ColoursOf(heif_image_handle* handle, int bitCount) {
  // Both prof and rICC carry raw ICC bytes. Any other type is tried as nclx code points.
  const heif_color_profile_type type = heif_image_handle_get_color_profile_type(handle);
  if (type == heif_color_profile_type_prof || type == heif_color_profile_type_rICC) {
    // The vector is sized from libheif's reported size. A size of zero or a failed read gives an
    // empty transform, and Decode then leaves the rows unconverted.
    std::vector<uint8_t> profile(heif_image_handle_get_raw_color_profile_size(handle));
    if (profile.empty() || heif_image_handle_get_raw_color_profile(handle, profile.data()).code != heif_error_Ok) return {};
    return TColourTransform::FromIcc(profile, bitCount);
  }
  heif_color_profile_nclx* nclx = nullptr;
  // Without nclx data the transform is empty as well.
  if (heif_image_handle_get_nclx_color_profile(handle, &nclx).code != heif_error_Ok || nclx == nullptr) return {};
  // The nclx struct is owned from here, so it is freed when the function returns, after its two
  // fields have been read.
  const std::unique_ptr<heif_color_profile_nclx, TNclxDeleter> owned(nclx);
  return TColourTransform::FromCicp(static_cast<uint16_t>(nclx->color_primaries),
                                    static_cast<uint16_t>(nclx->transfer_characteristics), bitCount);
}

// These are the main brands this module takes as HEIF. Accepts refuses any other main brand,
// AVIF's among them.
bool IsHeifBrand(heif_brand brand) {
  switch (brand) {
    case heif_heic: case heif_heix: case heif_hevc: case heif_hevx: case heif_heim: case heif_heis: case heif_hevm:
    case heif_hevs: case heif_mif1: case heif_msf1: return true;
    default: return false;
  }
}

}  // namespace

std::string THeifDecoder::Description() const {
  return std::string("ifheif.spi: HEIF decoder module of Tovasel (libheif ") + heif_get_version() + ", primary image)";
}

std::vector<TFileType> THeifDecoder::FileTypes() const { return {{"*.heic;*.heif", "HEIF picture"}}; }

bool THeifDecoder::Accepts(std::span<const uint8_t> Head) const {
  // libheif's file-type checks take the length as an int.
  const int length = static_cast<int>(Head.size());
  if (heif_check_filetype(Head.data(), length) != heif_filetype_yes_supported) return false;
  // A file that names AVIF among its brands is the AVIF module's.
  return IsHeifBrand(heif_main_brand(Head.data(), length)) && heif_has_compatible_brand(Head.data(), length, "avif") != 1 &&
         heif_has_compatible_brand(Head.data(), length, "avis") != 1;
}

TPictureFacts THeifDecoder::ReadFacts(std::span<const uint8_t> Image) const {
  const THeifSession session(Image);
  heif_image_handle* primary = session.Primary();
  TPictureFacts facts;
  facts.Width = CheckedSide(static_cast<uint32_t>(heif_image_handle_get_width(primary)));
  facts.Height = CheckedSide(static_cast<uint32_t>(heif_image_handle_get_height(primary)));
  const int luma = heif_image_handle_get_luma_bits_per_pixel(primary);
  // The luma bit depth is multiplied by 3 or 4 channels. A reported depth of 0 or less is taken as
  // 8 bits, so a 10-bit picture with alpha reports 40.
  facts.ColorDepth = static_cast<int16_t>((luma > 0 ? luma : 8) * (heif_image_handle_has_alpha_channel(primary) ? 4 : 3));
  return facts;
}

TDib THeifDecoder::Decode(std::span<const uint8_t> Image, TDecodeSize Size, TProgress& Progress) const {
  const THeifSession session(Image);
  // Only the preview size looks for a thumbnail. Without one, the preview is the primary image at
  // full size.
  THandle thumbnail = Size == TDecodeSize::Preview ? Thumbnail(session.Primary()) : nullptr;
  heif_image_handle* handle = thumbnail ? thumbnail.get() : session.Primary();
  const bool alpha = heif_image_handle_has_alpha_channel(handle) != 0;
  // The DIB first: a picture too large for it fails before libheif decodes anything.
  TDib dib(CheckedSide(static_cast<uint32_t>(heif_image_handle_get_width(handle))),
           CheckedSide(static_cast<uint32_t>(heif_image_handle_get_height(handle))), alpha ? 32 : 24);
  // The profile comes from the handle that is decoded, so a thumbnail uses its own colour
  // information.
  const TColourTransform colour = ColoursOf(handle, dib.BitCount());
  // Progress counts rows and is reported after each row is finished in the loop below.
  Progress.Report(0, dib.Height());

  const std::unique_ptr<heif_decoding_options, TOptionsDeleter> options(heif_decoding_options_alloc());
  if (!options) Fail(SPI_NO_MEMORY);
  // libheif reduces higher bit depths to 8 bits, which matches the DIB's one byte per channel.
  options->convert_hdr_to_8bit = 1;
  heif_image* decoded = nullptr;
  // Interleaved RGB or RGBA is chosen from the handle's alpha flag, so the plane's 3 or 4 bytes
  // per pixel match the row conversions below.
  FailOnHeifError(heif_decode_image(handle, &decoded, heif_colorspace_RGB,
                          alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, options.get()));
  // The image is owned before its plane is read, so it is released however Decode ends, including
  // through the Fail below.
  const std::unique_ptr<heif_image, TImageDeleter> image(decoded);
  int stride = 0;
  // stride is the plane's row pitch in bytes and may be larger than width times pixel size.
  const uint8_t* plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
  // The transformations were applied to the handle's sides already; the planes must agree with them.
  if (plane == nullptr || heif_image_get_width(image.get(), heif_channel_interleaved) != dib.Width() ||
      heif_image_get_height(image.get(), heif_channel_interleaved) != dib.Height() || stride <= 0)
    Fail(SPI_BROKEN_DATA);

  // The premultiplied flag is consulted only when there is alpha.
  const bool premultiplied = alpha && heif_image_handle_is_premultiplied_alpha(handle) != 0;
  const size_t width = static_cast<size_t>(dib.Width());
  for (int32_t y = 0; y < dib.Height(); ++y) {
    // The offset is computed in size_t, so the product of a tall picture's row and stride does not
    // overflow int.
    const uint8_t* source = plane + static_cast<size_t>(y) * static_cast<size_t>(stride);
    uint8_t* row = dib.Row(y);
    if (alpha) {
      // The row is reordered into the DIB and unpremultiplied there in place, before the colour
      // transform runs on it.
      RgbaToBgra(row, source, width);
      if (premultiplied) UnpremultiplyBgra(row, width);
    } else {
      RgbToBgr(row, source, width);
    }
    // Each row is converted straight after its reorder, while it is in hand, and only when the
    // transform is not empty.
    if (colour) colour.Apply(row, width);
    Progress.Report(y + 1, dib.Height());
  }
  return dib;
}

const TDecoder& TheDecoder() {
  static const THeifDecoder decoder;
  return decoder;
}

}  // namespace tvplugin
