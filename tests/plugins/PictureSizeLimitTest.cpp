// Every module refuses a picture larger than the host can hold (more than 2^28 pixels, or rows beyond
// 2^31 bytes) with SPI_NO_MEMORY before it allocates for it, while a 100-megapixel scan is admitted.
// The files are the fixtures with the sides in their headers made large; the data behind them stays
// small, so only the refusal can end the call quickly and cleanly. SVG drawings are not here: their
// module draws them at most 8192 pixels a side. JPEG XL is not either: its sides are coded in a
// variable-length header that cannot be patched in place, and no tool makes a small file of such a
// picture; its module refuses through the same check when it makes the DIB.

#include "PluginTestSupport.h"

#include <zlib.h>

#include <algorithm>
#include <functional>

using namespace plugintest;

namespace {

std::vector<uint8_t> Fixture(const std::string& name) { return ReadBytes(std::string(TOVASEL_FIXTURES) + "/" + name); }

void PutBigEndian32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes.at(at + i) = static_cast<uint8_t>(value >> (24 - 8 * i));
}

void PutLittleEndian16(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  bytes.at(at) = static_cast<uint8_t>(value);
  bytes.at(at + 1) = static_cast<uint8_t>(value >> 8);
}

size_t Find(const std::vector<uint8_t>& bytes, std::string_view what, size_t from = 0) {
  const auto found = std::search(bytes.begin() + static_cast<ptrdiff_t>(from), bytes.end(), what.begin(), what.end(),
                                 [](uint8_t a, char b) { return a == static_cast<uint8_t>(b); });
  return found == bytes.end() ? std::string::npos : static_cast<size_t>(found - bytes.begin());
}

// The IHDR chunk's sides, and its CRC made good again.
std::vector<uint8_t> PngOfSize(uint32_t width, uint32_t height) {
  std::vector<uint8_t> png = Fixture("picture.png");
  PutBigEndian32(png, 16, width);
  PutBigEndian32(png, 20, height);
  PutBigEndian32(png, 29, static_cast<uint32_t>(crc32(0, png.data() + 12, 17)));
  return png;
}

std::vector<uint8_t> HugeJpeg() {
  std::vector<uint8_t> jpeg = Fixture("picture.jpg");
  size_t sof = std::string::npos;
  for (const char* marker : {"\xFF\xC0", "\xFF\xC1", "\xFF\xC2"}) sof = std::min(sof, Find(jpeg, marker));
  jpeg.at(sof + 5) = jpeg.at(sof + 7) = 0x4E;  // 20000 = 0x4E20, both sides
  jpeg.at(sof + 6) = jpeg.at(sof + 8) = 0x20;
  return jpeg;
}

// The logical screen, which the first frame's canvas covers.
std::vector<uint8_t> HugeGif() {
  std::vector<uint8_t> gif = Fixture("picture.gif");
  PutLittleEndian16(gif, 6, 20000);
  PutLittleEndian16(gif, 8, 20000);
  return gif;
}

std::vector<uint8_t> HugeTga() {
  std::vector<uint8_t> tga = Fixture("picture.tga");
  PutLittleEndian16(tga, 12, 20000);
  PutLittleEndian16(tga, 14, 20000);
  return tga;
}

// The width and length tags of the first directory (little-endian, as ImageMagick writes).
std::vector<uint8_t> HugeTiff() {
  std::vector<uint8_t> tiff = Fixture("picture.tif");
  EXPECT_EQ(tiff.at(0), 'I');
  const size_t ifd = tiff.at(4) | tiff.at(5) << 8 | tiff.at(6) << 16 | size_t{tiff.at(7)} << 24;
  const size_t entries = tiff.at(ifd) | tiff.at(ifd + 1) << 8;
  for (size_t i = 0; i < entries; ++i) {
    const size_t entry = ifd + 2 + 12 * i;
    const unsigned tag = tiff.at(entry) | tiff.at(entry + 1) << 8;
    if (tag == 256 || tag == 257) {
      PutLittleEndian16(tiff, entry + 8, 20000);
      PutLittleEndian16(tiff, entry + 10, 0);
    }
  }
  return tiff;
}

// Every image spatial extents property of the file (AVIF, HEIF).
std::vector<uint8_t> WithHugeExtents(std::vector<uint8_t> bytes) {
  for (size_t at = Find(bytes, "ispe"); at != std::string::npos; at = Find(bytes, "ispe", at + 4)) {
    PutBigEndian32(bytes, at + 8, 20000);
    PutBigEndian32(bytes, at + 12, 20000);
  }
  return bytes;
}

// An animation's canvas, which the animation decoder allocates twice.
std::vector<uint8_t> HugeWebpAnimation(const TScratchFolder& files) {
  RunTool("convert -delay 10 -size 16x12 xc:red xc:blue " + files / "a.gif");
  RunTool("gif2webp " + files / "a.gif -o " + files / "a.webp");
  std::vector<uint8_t> webp = ReadBytes(files / "a.webp");
  EXPECT_EQ(Find(webp, "VP8X"), 12u);
  for (size_t at : {24u, 27u}) {  // width - 1 and height - 1, 24 bits each
    webp.at(at) = 0x1F;           // 19999 = 0x4E1F
    webp.at(at + 1) = 0x4E;
    webp.at(at + 2) = 0;
  }
  return webp;
}

std::vector<uint8_t> Text(std::string_view text) { return {text.begin(), text.end()}; }

struct TLimitCase {
  const char* Name;
  const char* Module;
  std::function<std::vector<uint8_t>(const TScratchFolder&)> Make;
  int32_t Result = SPI_NO_MEMORY;
};

TEST(PictureSizeLimit, EveryModuleRefusesAPictureTooLargeBeforeAllocatingIt) {
  REQUIRE_TOOLS("convert", "gif2webp");
  TScratchFolder files;
  const TLimitCase cases[] = {
      {"PNG", "ifpng", [](const TScratchFolder&) { return PngOfSize(20000, 20000); }},
      {"PNG of one long row", "ifpng", [](const TScratchFolder&) { return PngOfSize(0x7FFFFFFF, 1); }},
      {"JPEG", "ifjpeg", [](const TScratchFolder&) { return HugeJpeg(); }},
      {"GIF", "ifgif", [](const TScratchFolder&) { return HugeGif(); }},
      {"TGA", "iftga", [](const TScratchFolder&) { return HugeTga(); }},
      {"TIFF", "iftiff", [](const TScratchFolder&) { return HugeTiff(); }},
      // libavif holds the same limit and refuses such a file itself, while parsing, as broken.
      {"AVIF", "ifavif", [](const TScratchFolder&) { return WithHugeExtents(Fixture("picture.avif")); }, SPI_BROKEN_DATA},
      {"HEIC", "ifheif", [](const TScratchFolder&) { return WithHugeExtents(Fixture("picture.heic")); }},
      {"WebP animation", "ifwebp", HugeWebpAnimation},
      {"PPM", "ifqtimg", [](const TScratchFolder&) { return Text("P6\n20000 20000\n255\n\x01\x02\x03"); }},
  };
  for (const TLimitCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::unique_ptr<TInSPI> module = OpenModule(c.Module);
    ASSERT_TRUE(module);
    const std::vector<uint8_t> bytes = c.Make(files);
    const TDecoded decoded = DecodeFromMemory(*module, bytes);
    EXPECT_EQ(decoded.Result, c.Result);
  }

  // A 100-megapixel scan is admitted: this one is refused only for the rows it lacks.
  const std::unique_ptr<TInSPI> png = OpenModule("ifpng");
  ASSERT_TRUE(png);
  EXPECT_EQ(DecodeFromMemory(*png, PngOfSize(12000, 8400)).Result, SPI_BROKEN_DATA);
}

}  // namespace
