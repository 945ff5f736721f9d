/*
 * Turns what the modules hand over, and the reference pictures, into TPixels (0xAARRGGBB values,
 * rows from the top), compares them, and builds test inputs. DecodeFromMemory calls one module's
 * GetPicture or GetPreview on a memory block and, only on success, passes the two handles to
 * TakePicture. TakePicture reads the DIB header and its bottom-up rows, checks that the row
 * padding is zero, and frees both handles. FromNetpbm and FromImage make the reference pictures
 * that SamePixels and MeanDifference measure against. WithExifOrientation and WriteHeic make
 * inputs, and Upright maps stored coordinates to shown ones.
 */
#include "PluginTestSupport.h"

#include <libheif/heif.h>

#include "platform/graphics/Bitmap.h"

#include <cstring>
#include <fstream>
#include <sstream>

namespace plugintest {

namespace {

#pragma pack(push, 1)
// Packed to the 40-byte DIB info header (4+4+4+2+2+6×4). Only the size, sides, planes and bit
// count are named; the six remaining fields are carried in rest, so the struct keeps the header's
// full span.
struct THeader {
  uint32_t biSize;
  int32_t biWidth;
  int32_t biHeight;
  uint16_t biPlanes;
  uint16_t biBitCount;
  uint32_t rest[6];
};
#pragma pack(pop)

// Returns the next whitespace-separated token. A token that starts with '#' is dropped together
// with the rest of its line. At the end of the stream it returns an empty string, which callers
// treat as "no more header".
std::string Token(std::istream& in) {
  std::string token;
  while (in >> token) {
    if (token[0] != '#') return token;
    std::string comment;
    std::getline(in, comment);
  }
  return {};
}

}  // namespace

// A null image gives 0×0 with no pixels. After conversion to ARGB32 each scanline is already in
// the 0xAARRGGBB layout. Each row is copied with one memcpy of Width×4 bytes through
// constScanLine, so the image's bytes are never assumed to be one contiguous block.
TPixels TPixels::FromImage(const QImage& image) {
  TPixels pixels;
  if (image.isNull()) return pixels;
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  pixels.Width = argb.width();
  pixels.Height = argb.height();
  // Width is widened to size_t before the multiply, so a large picture cannot overflow int.
  pixels.Argb.resize(static_cast<size_t>(pixels.Width) * pixels.Height);
  for (int y = 0; y < pixels.Height; ++y)
    std::memcpy(&pixels.Argb[static_cast<size_t>(y) * pixels.Width], argb.constScanLine(y), static_cast<size_t>(pixels.Width) * 4);
  return pixels;
}

// Any magic other than P5, P6 or P7, or any maxval other than 255, gives an empty TPixels, which
// SamePixels reports as "no reference picture". A file with fewer sample bytes than the header
// promises also gives an empty result.
TPixels TPixels::FromNetpbm(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  TPixels pixels;
  const std::string magic = Token(in);
  int channels = 0;
  bool alpha = false;
  if (magic == "P5" || magic == "P6") {
    pixels.Width = std::stoi(Token(in));
    pixels.Height = std::stoi(Token(in));
    if (std::stoi(Token(in)) != 255) return {};
    channels = magic == "P5" ? 1 : 3;
  } else if (magic == "P7") {
    // The loop ends at ENDHDR or at an empty token, so a truncated header stops instead of looping
    // forever.
    for (std::string key = Token(in); key != "ENDHDR" && !key.empty(); key = Token(in)) {
      if (key == "WIDTH") pixels.Width = std::stoi(Token(in));
      else if (key == "HEIGHT") pixels.Height = std::stoi(Token(in));
      else if (key == "DEPTH") channels = std::stoi(Token(in));
      else if (key == "MAXVAL") { if (std::stoi(Token(in)) != 255) return {}; }
      else if (key == "TUPLTYPE") alpha = Token(in).ends_with("_ALPHA");
    }
  } else {
    return {};
  }
  in.get();  // the one white-space character before the samples
  // Holds one byte per channel per pixel. For example, a 4×2 RGB_ALPHA picture with DEPTH 4 needs
  // 32 bytes.
  std::vector<uint8_t> samples(static_cast<size_t>(pixels.Width) * pixels.Height * channels);
  in.read(reinterpret_cast<char*>(samples.data()), static_cast<std::streamsize>(samples.size()));
  if (!in) return {};
  pixels.Argb.resize(static_cast<size_t>(pixels.Width) * pixels.Height);
  // When alpha is present it is the last channel. For example, GRAYSCALE_ALPHA (DEPTH 2) gives
  // colours 1, so r, g and b all take s[0] and a takes s[1]; plain GRAYSCALE gives a=255.
  const int colours = alpha ? channels - 1 : channels;
  for (size_t i = 0; i < pixels.Argb.size(); ++i) {
    const uint8_t* s = &samples[i * channels];
    const uint32_t r = s[0], g = colours == 3 ? s[1] : s[0], b = colours == 3 ? s[2] : s[0];
    const uint32_t a = alpha ? s[channels - 1] : 255;
    pixels.Argb[i] = a << 24 | r << 16 | g << 8 | b;
  }
  return pixels;
}

::testing::AssertionResult SamePixels(const TPixels& actual, const TPixels& expected, int tolerance) {
  // An empty reference fails first, so a missing reference never matches an empty decode. The
  // sides are compared before any pixel is indexed.
  if (expected.Argb.empty()) return ::testing::AssertionFailure() << "no reference picture";
  if (actual.Width != expected.Width || actual.Height != expected.Height)
    return ::testing::AssertionFailure() << "size " << actual.Width << "x" << actual.Height << ", expected "
                                         << expected.Width << "x" << expected.Height;
  size_t differing = 0;
  std::ostringstream first;
  for (int y = 0; y < actual.Height; ++y)
    for (int x = 0; x < actual.Width; ++x) {
      const uint32_t a = actual.At(x, y), e = expected.At(x, y);
      bool same = true;
      for (int shift : {24, 16, 8, 0}) {
        // Where both pixels are fully transparent, only alpha is compared. For example, 0x00FF0000
        // against 0x00000000 counts as the same.
        if (shift != 24 && (e >> 24) == 0 && (a >> 24) == 0) continue;
        same &= std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((e >> shift) & 0xFF)) <= tolerance;
      }
      // Every differing pixel is counted, but only the first one (differing is 0 before the
      // increment) is described in the message.
      if (!same && differing++ == 0)
        first << std::hex << " first at " << std::dec << x << "," << y << ": " << std::hex << a << " instead of " << e;
    }
  if (differing == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << differing << " pixels differ;" << first.str();
}

// Averages only red, green and blue; alpha is ignored. For example, one pixel that is 30 off in
// red alone gives 30/3 = 10. It also returns 255 when the reference is empty.
double MeanDifference(const TPixels& actual, const TPixels& expected) {
  if (actual.Width != expected.Width || actual.Height != expected.Height || expected.Argb.empty()) return 255;
  double sum = 0;
  for (size_t i = 0; i < actual.Argb.size(); ++i)
    for (int shift : {16, 8, 0})
      sum += std::abs(static_cast<int>((actual.Argb[i] >> shift) & 0xFF) - static_cast<int>((expected.Argb[i] >> shift) & 0xFF));
  return sum / (3.0 * static_cast<double>(actual.Argb.size()));
}

// When the loaded graphic is not a TSPIBitmap, the result is empty pixels with BitsPerPixel 0.
TLoaded LoadThroughPictureLoader(const std::string& path) {
  TPicture loader;
  loader.LoadFromFile(path);
  TLoaded loaded;
  auto* bitmap = dynamic_cast<TSPIBitmap*>(loader.Graphic());
  if (bitmap == nullptr) return loaded;
  loaded.Pixels = TPixels::FromImage(bitmap->Image());
  loaded.BitsPerPixel = bitmap->BitsPerPixel();
  return loaded;
}

// The cast comes before release. If the object is not a TInSPI, spi still owns it and deletes it
// on return, and the caller gets null. Otherwise ownership moves to the returned pointer, and only
// that pointer deletes the object.
std::unique_ptr<TInSPI> OpenModule(const std::string& name) {
  std::unique_ptr<TSPI> spi = CreateSPIFromFile(ModulePath(name), false);
  auto* input = dynamic_cast<TInSPI*>(spi.get());
  if (input == nullptr) return nullptr;
  spi.release();
  return std::unique_ptr<TInSPI>(input);
}

// The rows are read as stored bottom-up: shown row y comes from stored row Height-1-y. Samples are
// in blue, green, red order, with alpha only at 32 bits.
TPixels TakePicture(HLOCAL info, HLOCAL bits, int* BitCount) {
  const auto* header = static_cast<const THeader*>(LocalLock(info));
  const auto* rows = static_cast<const uint8_t*>(LocalLock(bits));
  TPixels pixels;
  pixels.Width = header->biWidth;
  pixels.Height = header->biHeight;
  const int bytes = header->biBitCount / 8;
  if (BitCount != nullptr) *BitCount = header->biBitCount;
  // Each row is rounded up to a multiple of 4 bytes. For example, 7 pixels at 24 bits:
  // (168+31)/32×4 = 24 bytes, which is 21 bytes of pixels and 3 of padding.
  const size_t stride = (static_cast<size_t>(pixels.Width) * header->biBitCount + 31) / 32 * 4;
  pixels.Argb.resize(static_cast<size_t>(pixels.Width) * pixels.Height);
  for (int y = 0; y < pixels.Height; ++y) {
    const uint8_t* row = rows + static_cast<size_t>(pixels.Height - 1 - y) * stride;
    for (int x = 0; x < pixels.Width; ++x) {
      const uint8_t* p = row + static_cast<size_t>(x) * bytes;
      const uint32_t a = bytes == 4 ? p[3] : 255;
      pixels.Argb[static_cast<size_t>(y) * pixels.Width + x] = a << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
    }
    // The rows are handed over whole: what pads them to 32 bits is cleared, not left as it was.
    for (size_t i = static_cast<size_t>(pixels.Width) * bytes; i < stride; ++i)
      EXPECT_EQ(row[i], 0) << "padding of row " << y;
  }
  // Both handles are unlocked and then freed here, so the caller must not free them again.
  LocalUnlock(info);
  LocalUnlock(bits);
  LocalFree(info);
  LocalFree(bits);
  return pixels;
}

// The block length is cast to int32_t, and the progress callback is null. The handles are read
// only when the result is SPI_SUCCESS; otherwise Pixels stays empty and BitCount stays 0.
TDecoded DecodeFromMemory(const TInSPI& module, const std::vector<uint8_t>& bytes, bool preview) {
  TDecoded decoded;
  HLOCAL info = 0, bits = 0;
  const char* block = reinterpret_cast<const char*>(bytes.data());
  const auto length = static_cast<int32_t>(bytes.size());
  decoded.Result = preview ? module.GetPreview(block, length, SPI_SOURCE_MEMORY, info, bits, nullptr, 0)
                           : module.GetPicture(block, length, SPI_SOURCE_MEMORY, info, bits, nullptr, 0);
  if (decoded.Result == SPI_SUCCESS) decoded.Pixels = TakePicture(info, bits, &decoded.BitCount);
  return decoded;
}

// The stored picture's pixel (x, y) as the upright picture shows it, for EXIF orientation o.
std::pair<int, int> Upright(int o, int x, int y, int w, int h) {
  // For orientations 5 to 8 the axes swap, so the upright picture is h wide and w tall. For
  // example, with orientation 6, w=4 and h=3, stored (0,0) lands at (2,0). Any value outside 2–8
  // maps a pixel to itself.
  switch (o) {
    case 2: return {w - 1 - x, y};
    case 3: return {w - 1 - x, h - 1 - y};
    case 4: return {x, h - 1 - y};
    case 5: return {y, x};
    case 6: return {h - 1 - y, x};
    case 7: return {h - 1 - y, w - 1 - x};
    case 8: return {y, w - 1 - x};
    default: return {x, y};
  }
}

// The JPEG with an APP1 segment holding only the orientation, in either byte order.
std::vector<uint8_t> WithExifOrientation(const std::vector<uint8_t>& jpeg, uint16_t orientation, bool bigEndian) {
  // Builds a minimal TIFF: the byte-order mark, 42, and the first directory at offset 8. The
  // directory holds two entries and then a zero next-directory offset.
  std::vector<uint8_t> tiff;
  const auto put16 = [&](uint16_t v) {
    if (bigEndian) tiff.insert(tiff.end(), {uint8_t(v >> 8), uint8_t(v)});
    else tiff.insert(tiff.end(), {uint8_t(v), uint8_t(v >> 8)});
  };
  const auto put32 = [&](uint32_t v) {
    if (bigEndian) { put16(uint16_t(v >> 16)); put16(uint16_t(v)); }
    else { put16(uint16_t(v)); put16(uint16_t(v >> 16)); }
  };
  tiff.insert(tiff.end(), bigEndian ? std::initializer_list<uint8_t>{'M', 'M'} : std::initializer_list<uint8_t>{'I', 'I'});
  put16(42);
  put32(8);
  put16(2);  // entries: another tag first, then the orientation
  // A four-byte ASCII value fits inside the entry's own value field, so no data area follows the
  // directory.
  put16(0x010F); put16(2); put32(4); put32(0x00414243);
  // A SHORT value occupies the first two bytes of the four-byte value field in either byte order.
  // That is why it is written with put16 followed by put16(0), not with put32.
  put16(0x0112); put16(3); put32(1); put16(orientation); put16(0);
  put32(0);
  std::vector<uint8_t> segment = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
  segment.insert(segment.end(), tiff.begin(), tiff.end());
  // The big-endian segment length counts the two length bytes and everything after them, but not
  // the FF E1 marker.
  segment[2] = static_cast<uint8_t>((segment.size() - 2) >> 8);
  segment[3] = static_cast<uint8_t>(segment.size() - 2);
  // The segment is placed right after the file's first two bytes, the start marker, so it comes
  // before every other segment.
  std::vector<uint8_t> out(jpeg.begin(), jpeg.begin() + 2);
  out.insert(out.end(), segment.begin(), segment.end());
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

// Encodes at lossy quality 90 from an interleaved 8-bit RGB plane, so the picture's alpha is not
// written.
void WriteHeic(const TPixels& picture, const std::string& path, const THeicExtras& extras) {
  heif_context* context = heif_context_alloc();
  heif_encoder* encoder = nullptr;
  ASSERT_EQ(heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code, heif_error_Ok);
  heif_encoder_set_lossy_quality(encoder, 90);
  heif_image* image = nullptr;
  ASSERT_EQ(heif_image_create(picture.Width, picture.Height, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image).code,
            heif_error_Ok);
  heif_image_add_plane(image, heif_channel_interleaved, picture.Width, picture.Height, 8);
  int stride = 0;
  uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
  for (int y = 0; y < picture.Height; ++y)
    for (int x = 0; x < picture.Width; ++x) {
      const uint32_t argb = picture.At(x, y);
      // The plane's stride comes from libheif and may be wider than Width×3, so each row is
      // addressed through stride.
      uint8_t* p = plane + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 3;
      p[0] = static_cast<uint8_t>(argb >> 16);
      p[1] = static_cast<uint8_t>(argb >> 8);
      p[2] = static_cast<uint8_t>(argb);
    }
  heif_encoding_options* options = heif_encoding_options_alloc();
  options->image_orientation = static_cast<heif_orientation>(extras.Orientation);
  heif_color_profile_nclx* nclx = heif_nclx_color_profile_alloc();
  if (extras.Primaries != 0) {
    heif_nclx_color_profile_set_color_primaries(nclx, static_cast<uint16_t>(extras.Primaries));
    heif_nclx_color_profile_set_transfer_characteristics(nclx, static_cast<uint16_t>(extras.Transfer));
    heif_nclx_color_profile_set_matrix_coefficients(nclx, 6);
    heif_image_set_nclx_color_profile(image, nclx);
    // This workaround is switched off so that the nclx profile set above is actually written.
    options->macOS_compatibility_workaround_no_nclx_profile = 0;
  }
  EXPECT_EQ(heif_context_encode_image(context, image, encoder, options, nullptr).code, heif_error_Ok);
  EXPECT_EQ(heif_context_write_to_file(context, path.c_str()).code, heif_error_Ok);
  heif_nclx_color_profile_free(nclx);
  heif_encoding_options_free(options);
  heif_image_release(image);
  heif_encoder_release(encoder);
  heif_context_free(context);
}

}  // namespace plugintest
