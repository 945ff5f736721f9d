// Pictures that describe their colours come out in sRGB. Each file is made by the format's standard
// tools from a photo-like picture with a description attached (a wide gamut, a grey of another curve
// than sRGB's, a CMYK print profile); the module's decode must agree, within one level on average,
// with LittleCMS's own tificc converting the library's plain decode of the same file (the pixels as
// stored) from that description to sRGB. Pictures without a description are the DecodeFormats cases,
// which come out exactly as the libraries decode them; a damaged profile leaves the picture as stored.

#include "PluginTestSupport.h"

#include <cmath>
#include <filesystem>
#include <functional>

#include <lcms2.h>

using namespace plugintest;

namespace {

const std::string kProfiles = "/usr/share/color/icc/colord/";
// Adobe RGB (1998), as cameras embed it.
const std::string kAdobeRgb = kProfiles + "AdobeRGB1998.icc";
// SMPTE-C primaries with a 2.2 gamma: what CICP primaries 6 with transfer 4 describe.
const std::string kSmpteC = kProfiles + "SMPTE-C-RGB.icc";
// An Adobe RGB profile whose three curves are tables of 30000 steps each: about 180 kB, so that a
// JPEG carries it split over several APP2 markers, as ImageMagick writes a profile of more than 64 kB.
std::string LargeProfile(const TScratchFolder& folder) {
  const std::string path = folder / "large.icc";
  std::vector<cmsUInt16Number> table(30000);
  for (size_t i = 0; i < table.size(); ++i)
    table[i] = static_cast<cmsUInt16Number>(std::lround(65535 * std::pow(i / (table.size() - 1.0), 2.2)));
  // Three curves, not one thrice: LittleCMS would store a shared one once.
  cmsToneCurve* curves[3];
  for (cmsToneCurve*& curve : curves)
    curve = cmsBuildTabulatedToneCurve16(nullptr, static_cast<cmsUInt32Number>(table.size()), table.data());
  const cmsCIExyY d65{0.3127, 0.3290, 1.0};
  const cmsCIExyYTRIPLE adobe{{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
  cmsHPROFILE profile = cmsCreateRGBProfile(&d65, &adobe, curves);
  EXPECT_TRUE(cmsSaveProfileToFile(profile, path.c_str()));
  cmsCloseProfile(profile);
  for (cmsToneCurve* curve : curves) cmsFreeToneCurve(curve);
  EXPECT_GT(std::filesystem::file_size(path), 2u * 65519u);
  return path;
}

// A grey profile of a 1.8 gamma (sRGB's curve is near 2.2), made by LittleCMS.
std::string GreyProfile(const TScratchFolder& folder) {
  const std::string path = folder / "grey.icc";
  cmsToneCurve* curve = cmsBuildGamma(nullptr, 1.8);
  cmsHPROFILE profile = cmsCreateGrayProfile(cmsD50_xyY(), curve);
  EXPECT_TRUE(cmsSaveProfileToFile(profile, path.c_str()));
  cmsCloseProfile(profile);
  cmsFreeToneCurve(curve);
  return path;
}

// A CMYK print profile made by LittleCMS: a table from ink to Lab, 9 points a side, the inks darker
// than their plain product, as ink on paper is. A profile of this kind is only a table: no curves or
// matrix to read it by.
std::string CmykProfile(const TScratchFolder& folder) {
  const std::string path = folder / "cmyk.icc";
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
  cmsHTRANSFORM toLab = cmsCreateTransform(srgb, TYPE_RGB_DBL, lab, TYPE_Lab_16, INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE);
  cmsStage* table = cmsStageAllocCLut16bit(nullptr, 9, 4, 3, nullptr);
  const auto inked = [](const cmsUInt16Number in[], cmsUInt16Number out[], void* toLab) -> cmsInt32Number {
    const double paper = 1 - in[3] / 65535.0;
    double rgb[3];
    for (int c = 0; c < 3; ++c) rgb[c] = std::pow((1 - in[c] / 65535.0) * paper, 1.4);
    cmsDoTransform(static_cast<cmsHTRANSFORM>(toLab), rgb, out, 1);
    return TRUE;
  };
  EXPECT_TRUE(cmsStageSampleCLut16bit(table, inked, toLab, 0));
  cmsPipeline* lut = cmsPipelineAlloc(nullptr, 4, 3);
  // The file's A-to-B form: curves on the way in, the table, curves on the way out.
  cmsPipelineInsertStage(lut, cmsAT_BEGIN, cmsStageAllocToneCurves(nullptr, 4, nullptr));
  cmsPipelineInsertStage(lut, cmsAT_END, table);
  cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
  cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
  cmsSetProfileVersion(profile, 4.3);
  cmsSetDeviceClass(profile, cmsSigOutputClass);
  cmsSetColorSpace(profile, cmsSigCmykData);
  cmsSetPCS(profile, cmsSigLabData);
  cmsWriteTag(profile, cmsSigAToB0Tag, lut);
  cmsWriteTag(profile, cmsSigMediaWhitePointTag, cmsD50_XYZ());
  EXPECT_TRUE(cmsSaveProfileToFile(profile, path.c_str()));
  cmsCloseProfile(profile);
  cmsPipelineFree(lut);
  cmsDeleteTransform(toLab);
  cmsCloseProfile(lab);
  cmsCloseProfile(srgb);
  return path;
}

struct TTagged {
  std::string File;     // the file with its colour description
  std::string Plain;    // the library's decode of it, colours as stored
  std::string Profile;  // the ICC profile the description amounts to
};

struct TColourCase {
  const char* Name;
  const char* Module;
  std::vector<const char*> Tools;
  std::function<TTagged(const TScratchFolder&, const std::string& photo)> Make;
};

void PrintTo(const TColourCase& c, std::ostream* out) { *out << c.Name; }

const TColourCase kCases[] = {
    {"JpegAdobeRgb", "ifjpeg", {"djpeg"}, [](const TScratchFolder& f, const std::string& photo) {
       RunTool("convert " + photo + " -profile " + kAdobeRgb + " -quality 92 " + f / "a.jpg");
       RunTool("djpeg -ppm -outfile " + f / "plain.ppm " + f / "a.jpg");
       return TTagged{f / "a.jpg", f / "plain.ppm", kAdobeRgb};
     }},
    {"JpegProfileOverSeveralMarkers", "ifjpeg", {"djpeg"}, [](const TScratchFolder& f, const std::string& photo) {
       const std::string profile = LargeProfile(f);
       RunTool("convert " + photo + " -profile " + profile + " -quality 92 " + f / "a.jpg");
       RunTool("djpeg -ppm -outfile " + f / "plain.ppm " + f / "a.jpg");
       return TTagged{f / "a.jpg", f / "plain.ppm", profile};
     }},
    {"JpegGrey", "ifjpeg", {"djpeg"}, [](const TScratchFolder& f, const std::string& photo) {
       const std::string profile = GreyProfile(f);
       RunTool("convert " + photo + " -colorspace Gray -profile " + profile + " -quality 92 " + f / "a.jpg");
       RunTool("djpeg -pnm -outfile " + f / "plain.pgm " + f / "a.jpg");
       return TTagged{f / "a.jpg", f / "plain.pgm", profile};
     }},
    {"PngGrey", "ifpng", {"pngtopam"}, [](const TScratchFolder& f, const std::string& photo) {
       const std::string profile = GreyProfile(f);
       RunTool("convert " + photo + " -colorspace Gray -profile " + profile + " -define png:color-type=0 " + f / "a.png");
       RunTool("pngtopam " + f / "a.png > " + f / "plain.pam");
       return TTagged{f / "a.png", f / "plain.pam", profile};
     }},
    {"TiffGrey", "iftiff", {}, [](const TScratchFolder& f, const std::string& photo) {
       const std::string profile = GreyProfile(f);
       RunTool("convert " + photo + " -colorspace Gray -depth 8 " + f / "plain.pgm");
       RunTool("convert " + f / "plain.pgm -profile " + profile + " -compress lzw " + f / "a.tif");
       return TTagged{f / "a.tif", f / "plain.pgm", profile};
     }},
    {"JxlLosslessGrey", "ifjxl", {"cjxl", "djxl"}, [](const TScratchFolder& f, const std::string& photo) {
       const std::string profile = GreyProfile(f);
       RunTool("convert " + photo + " -colorspace Gray -profile " + profile + " -define png:color-type=0 " + f / "tagged.png");
       RunTool("cjxl " + f / "tagged.png " + f / "a.jxl -d 0");
       RunTool("djxl " + f / "a.jxl " + f / "plain.pgm");
       return TTagged{f / "a.jxl", f / "plain.pgm", profile};
     }},
    {"PngAdobeRgbProfile", "ifpng", {"pngtopam"}, [](const TScratchFolder& f, const std::string& photo) {
       RunTool("convert " + photo + " -profile " + kAdobeRgb + " PNG24:" + f / "a.png");
       RunTool("pngtopam " + f / "a.png > " + f / "plain.pam");
       return TTagged{f / "a.png", f / "plain.pam", kAdobeRgb};
     }},
    {"WebpAdobeRgb", "ifwebp", {"cwebp", "dwebp"}, [](const TScratchFolder& f, const std::string& photo) {
       RunTool("convert " + photo + " -profile " + kAdobeRgb + " PNG24:" + f / "tagged.png");
       RunTool("cwebp -q 90 -metadata icc " + f / "tagged.png -o " + f / "a.webp");
       RunTool("dwebp " + f / "a.webp -pam -o " + f / "plain.pam");
       return TTagged{f / "a.webp", f / "plain.pam", kAdobeRgb};
     }},
    {"TiffAdobeRgb", "iftiff", {}, [](const TScratchFolder& f, const std::string& photo) {
       RunTool("convert " + photo + " -profile " + kAdobeRgb + " -compress lzw " + f / "a.tif");
       return TTagged{f / "a.tif", photo, kAdobeRgb};
     }},
    {"AvifAdobeRgb", "ifavif", {"avifenc", "avifdec"}, [](const TScratchFolder& f, const std::string& photo) {
       RunTool("convert " + photo + " -profile " + kAdobeRgb + " PNG24:" + f / "tagged.png");
       RunTool("avifenc -s 10 " + f / "tagged.png " + f / "a.avif");
       RunTool("avifdec " + f / "a.avif " + f / "plain.png");
       return TTagged{f / "a.avif", f / "plain.png", kAdobeRgb};
     }},
    {"AvifCicpSmpteC", "ifavif", {"avifenc", "avifdec"}, [](const TScratchFolder& f, const std::string& photo) {
       RunTool("convert " + photo + " PNG24:" + f / "photo.png");
       RunTool("avifenc -s 10 --cicp 6/4/6 " + f / "photo.png " + f / "a.avif");
       RunTool("avifdec " + f / "a.avif " + f / "plain.png");
       return TTagged{f / "a.avif", f / "plain.png", kSmpteC};
     }},
    {"HeicAdobeRgb", "ifheif", {"heif-enc", "heif-convert"}, [](const TScratchFolder& f, const std::string& photo) {
       RunTool("convert " + photo + " -profile " + kAdobeRgb + " PNG24:" + f / "tagged.png");
       RunTool("heif-enc -q 90 " + f / "tagged.png -o " + f / "a.heic");
       RunTool("heif-convert " + f / "a.heic " + f / "plain.png");
       return TTagged{f / "a.heic", f / "plain.png", kAdobeRgb};
     }},
    {"HeicNclxSmpteC", "ifheif", {"heif-convert"}, [](const TScratchFolder& f, const std::string& photo) {
       // heif-enc leaves its nclx options out of the file.
       WriteHeic(TPixels::FromNetpbm(photo), f / "a.heic", {.Primaries = 6, .Transfer = 4});
       RunTool("heif-convert " + f / "a.heic " + f / "plain.png");
       return TTagged{f / "a.heic", f / "plain.png", kSmpteC};
     }},
    {"JxlLosslessAdobeRgb", "ifjxl", {"cjxl", "djxl"}, [](const TScratchFolder& f, const std::string& photo) {
       RunTool("convert " + photo + " -profile " + kAdobeRgb + " PNG24:" + f / "tagged.png");
       RunTool("cjxl " + f / "tagged.png " + f / "a.jxl -d 0");
       RunTool("djxl " + f / "a.jxl " + f / "plain.png");
       return TTagged{f / "a.jxl", f / "plain.png", kAdobeRgb};
     }},
};

TPixels Read(const std::string& path) {
  const std::string extension = path.substr(path.rfind('.'));
  return extension == ".png" ? TPixels::FromFile(path) : TPixels::FromNetpbm(path);
}

class ColourProfiles : public spitest::THandleLeakCheck, public ::testing::WithParamInterface<TColourCase> {
protected:
  TScratchFolder Files;
  TShippedModules Modules;
};

TEST_P(ColourProfiles, ComeOutInSrgbAsLittleCmsConvertsThem) {
  REQUIRE_TOOLS("convert", "tificc");
  for (const char* tool : GetParam().Tools) REQUIRE_TOOLS(tool);
  if (!std::filesystem::exists(kAdobeRgb)) GTEST_SKIP() << "colord's profiles are not installed";
  const std::string photo = Files / "photo.ppm";
  RunTool("convert -size 67x45 -seed 7 plasma:fractal -blur 0x1 -depth 8 " + photo);
  const TTagged tagged = GetParam().Make(Files, photo);
  if (HasFatalFailure()) return;

  // The reference: the stored pixels with the profile attached, converted by tificc (perceptual).
  RunTool("convert " + tagged.Plain + " -profile " + tagged.Profile + " -compress none " + Files / "stored.tif");
  RunTool("tificc -t0 " + Files / "stored.tif " + Files / "srgb.tif");
  RunTool("convert " + Files / "srgb.tif -depth 8 " + Files / "srgb.ppm");
  const TPixels expected = TPixels::FromNetpbm(Files / "srgb.ppm");
  const TPixels stored = Read(tagged.Plain);
  ASSERT_GT(MeanDifference(stored, expected), 2.0) << "the description changes the colours";

  const TLoaded loaded = LoadThroughPictureLoader(tagged.File);
  EXPECT_LE(MeanDifference(loaded.Pixels, expected), 1.0) << "through the picture loader";
  const std::unique_ptr<TInSPI> module = OpenModule(GetParam().Module);
  ASSERT_TRUE(module);
  const TDecoded fromMemory = DecodeFromMemory(*module, ReadBytes(tagged.File));
  ASSERT_EQ(fromMemory.Result, SPI_SUCCESS);
  EXPECT_LE(MeanDifference(fromMemory.Pixels, expected), 1.0) << "from memory";
}

INSTANTIATE_TEST_SUITE_P(Modules, ColourProfiles, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TColourCase>& info) { return std::string(info.param.Name); });

// A picture of more than a megapixel is converted on a second thread that follows the decoder and
// meets it at the end: every row must come out converted, none twice.
TEST(ColourProfilesOnTwoThreads, ALargeJpegComesOutInSrgbInEveryRow) {
  REQUIRE_TOOLS("convert", "djpeg", "tificc");
  if (!std::filesystem::exists(kAdobeRgb)) GTEST_SKIP() << "colord's profiles are not installed";
  TScratchFolder files;
  TShippedModules modules;
  RunTool("convert -size 1280x960 -seed 5 plasma:fractal -blur 0x2 -profile " + kAdobeRgb + " -quality 90 " + files / "a.jpg");
  RunTool("djpeg -ppm -outfile " + files / "stored.ppm " + files / "a.jpg");
  RunTool("convert " + files / "stored.ppm -profile " + kAdobeRgb + " -compress none " + files / "stored.tif");
  RunTool("tificc -t0 " + files / "stored.tif " + files / "srgb.tif");
  RunTool("convert " + files / "srgb.tif -depth 8 " + files / "srgb.ppm");
  const TPixels stored = TPixels::FromNetpbm(files / "stored.ppm");
  const TPixels expected = TPixels::FromNetpbm(files / "srgb.ppm");
  const TPixels decoded = LoadThroughPictureLoader(files / "a.jpg").Pixels;
  ASSERT_EQ(decoded.Width, expected.Width);
  ASSERT_EQ(decoded.Height, expected.Height);
  const auto row = [](const TPixels& pixels, int y) {
    TPixels one;
    one.Width = pixels.Width;
    one.Height = 1;
    one.Argb.assign(pixels.Argb.begin() + static_cast<ptrdiff_t>(y) * pixels.Width,
                    pixels.Argb.begin() + static_cast<ptrdiff_t>(y + 1) * pixels.Width);
    return one;
  };
  for (int y = 0; y < decoded.Height; ++y) {
    const double offBy = MeanDifference(row(decoded, y), row(expected, y));
    const double unconverted = MeanDifference(row(stored, y), row(expected, y));
    ASSERT_LE(offBy, 1.0) << "row " << y << " (unconverted it would be off by " << unconverted << ")";
  }
}

// A CMYK JPEG as ImageMagick writes it (inverted, with Adobe's marker) carrying a print profile: its
// colours through the profile, as tificc gives them from ImageMagick's CMYK TIFF of the same pixels.
// Without the profile the module's plain conversion would be off by several levels.
TEST(ColourProfilesCmyk, ACmykJpegWithAProfileComesOutInSrgbAsLittleCmsConvertsIt) {
  REQUIRE_TOOLS("convert", "tificc");
  TScratchFolder files;
  TShippedModules modules;
  const std::string photo = files / "photo.ppm";
  RunTool("convert -size 67x45 -seed 7 plasma:fractal -blur 0x1 -depth 8 " + photo);
  const std::string profile = CmykProfile(files);
  RunTool("convert " + photo + " -colorspace CMYK -profile " + profile + " -quality 92 " + files / "a.jpg");
  RunTool("convert " + files / "a.jpg -compress none " + files / "stored.tif");
  RunTool("tificc -t0 " + files / "stored.tif " + files / "srgb.tif");
  RunTool("convert " + files / "srgb.tif -depth 8 " + files / "srgb.ppm");
  RunTool("convert " + files / "a.jpg -colorspace sRGB " + files / "plain.ppm");
  const TPixels expected = TPixels::FromNetpbm(files / "srgb.ppm");
  ASSERT_GT(MeanDifference(TPixels::FromNetpbm(files / "plain.ppm"), expected), 2.0) << "the profile changes the colours";

  EXPECT_LE(MeanDifference(LoadThroughPictureLoader(files / "a.jpg").Pixels, expected), 1.0) << "through the picture loader";
  const std::unique_ptr<TInSPI> module = OpenModule("ifjpeg");
  ASSERT_TRUE(module);
  const TDecoded fromMemory = DecodeFromMemory(*module, ReadBytes(files / "a.jpg"));
  ASSERT_EQ(fromMemory.Result, SPI_SUCCESS);
  EXPECT_LE(MeanDifference(fromMemory.Pixels, expected), 1.0) << "from memory";
}

// 64 levels of each channel, about every fourth, in all their 2^18 mixtures (ImageMagick's identity
// Hald picture), in a lossless PNG tagged with a wide gamut: the module's conversion against
// tificc's, colour by colour. A conversion right on average but off by several levels in a corner
// of the gamut, or near black where sRGB's curve is steepest, fails here.
TEST(ColourProfilesEveryColour, EachColourOfAWideGamutComesWithinALevelOfTificc) {
  REQUIRE_TOOLS("convert", "tificc");
  if (!std::filesystem::exists(kAdobeRgb)) GTEST_SKIP() << "colord's profiles are not installed";
  TScratchFolder files;
  TShippedModules modules;
  const std::string colours = files / "colours.ppm";
  RunTool("convert hald:8 -depth 8 " + colours);
  for (const char* name : {"AdobeRGB1998.icc", "ProPhotoRGB.icc", "WideGamutRGB.icc", "SMPTE-C-RGB.icc"}) {
    SCOPED_TRACE(name);
    const std::string profile = kProfiles + name;
    RunTool("convert " + colours + " -profile " + profile + " PNG24:" + files / "tagged.png");
    RunTool("convert " + colours + " -profile " + profile + " -compress none " + files / "stored.tif");
    RunTool("tificc -t0 " + files / "stored.tif " + files / "srgb.tif");
    RunTool("convert " + files / "srgb.tif -depth 8 " + files / "srgb.ppm");
    const TPixels expected = TPixels::FromNetpbm(files / "srgb.ppm");
    const TPixels decoded = LoadThroughPictureLoader(files / "tagged.png").Pixels;
    ASSERT_EQ(decoded.Argb.size(), size_t{1} << 18);
    ASSERT_EQ(expected.Argb.size(), decoded.Argb.size());
    size_t offByMore = 0;
    int worst = 0;
    for (size_t i = 0; i < decoded.Argb.size(); ++i)
      for (int shift : {0, 8, 16}) {
        const int difference = std::abs(int(decoded.Argb[i] >> shift & 0xFF) - int(expected.Argb[i] >> shift & 0xFF));
        worst = std::max(worst, difference);
        if (difference > 1) ++offByMore;
      }
    EXPECT_EQ(offByMore, 0u) << "the worst by " << worst << " levels";
  }
}

// The profile's tags overwritten where it sits in the file, its header left: LittleCMS cannot use it.
std::vector<uint8_t> WithDamagedProfile(std::vector<uint8_t> bytes) {
  const std::string signature = "acsp";
  const auto found = std::search(bytes.begin(), bytes.end(), signature.begin(), signature.end());
  EXPECT_NE(found, bytes.end()) << "the file has a profile";
  if (found == bytes.end()) return bytes;
  const size_t start = static_cast<size_t>(found - bytes.begin()) - 36;
  const size_t size = size_t{bytes[start]} << 24 | size_t{bytes[start + 1]} << 16 | size_t{bytes[start + 2]} << 8 | bytes[start + 3];
  for (size_t i = start + 128; i < start + size && i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i % 2 ? 0xA5 : 0x5A);
  return bytes;
}

TEST(ColourProfilesAsStored, ADamagedProfileOrOneOfSrgbLeavesThePictureAsStored) {
  REQUIRE_TOOLS("convert", "djpeg", "cwebp", "dwebp");
  if (!std::filesystem::exists(kAdobeRgb)) GTEST_SKIP() << "colord's profiles are not installed";
  TScratchFolder files;
  const std::string photo = files / "photo.ppm";
  RunTool("convert -size 67x45 -seed 7 plasma:fractal -depth 8 " + photo);
  RunTool("convert " + photo + " -profile " + kAdobeRgb + " PNG24:" + files / "tagged.png");
  RunTool("convert " + photo + " -profile " + kAdobeRgb + " " + files / "a.jpg");
  RunTool("djpeg -ppm -outfile " + files / "jpeg.ppm " + files / "a.jpg");
  RunTool("convert " + photo + " -profile " + kAdobeRgb + " -compress none " + files / "a.tif");
  RunTool("cwebp -lossless -metadata icc " + files / "tagged.png -o " + files / "a.webp");
  RunTool("convert " + photo + " -colorspace Gray -profile " + GreyProfile(files) + " " + files / "grey.jpg");
  RunTool("djpeg -pnm -outfile " + files / "grey.pgm " + files / "grey.jpg");
  // A CMYK picture without a usable profile gets the plain conversion, ImageMagick's to the rounding.
  RunTool("convert " + photo + " -colorspace CMYK -profile " + CmykProfile(files) + " " + files / "cmyk.jpg");
  RunTool("convert " + files / "cmyk.jpg -colorspace sRGB " + files / "cmyk.ppm");
  const struct {
    const char* Module;
    std::string File;
    std::string Stored;
    int Tolerance = 0;
  } cases[] = {{"ifjpeg", files / "a.jpg", files / "jpeg.ppm"},     {"iftiff", files / "a.tif", photo},
               {"ifwebp", files / "a.webp", photo},                 {"ifjpeg", files / "grey.jpg", files / "grey.pgm"},
               {"ifjpeg", files / "cmyk.jpg", files / "cmyk.ppm", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.File);
    const std::unique_ptr<TInSPI> module = OpenModule(c.Module);
    ASSERT_TRUE(module);
    const TDecoded decoded = DecodeFromMemory(*module, WithDamagedProfile(ReadBytes(c.File)));
    ASSERT_EQ(decoded.Result, SPI_SUCCESS);
    EXPECT_TRUE(SamePixels(decoded.Pixels, TPixels::FromNetpbm(c.Stored), c.Tolerance));
  }

  // The sRGB profile cameras and editors embed changes nothing, to the level.
  RunTool("convert " + photo + " -profile " + kProfiles + "sRGB.icc " + files / "srgb.jpg");
  RunTool("djpeg -ppm -outfile " + files / "srgb.ppm " + files / "srgb.jpg");
  const std::unique_ptr<TInSPI> jpeg = OpenModule("ifjpeg");
  ASSERT_TRUE(jpeg);
  EXPECT_TRUE(SamePixels(DecodeFromMemory(*jpeg, ReadBytes(files / "srgb.jpg")).Pixels, TPixels::FromNetpbm(files / "srgb.ppm")));
}

// PNG's gAMA chunk without a profile: a 1.8 gamma over sRGB's primaries, so each channel goes through
// the sRGB curve from linear alone. A gamma of 1/2.2 is how many writers say sRGB: it stays.
TEST(PngGamma, AGammaWithoutAProfileIsConvertedAndOneOf2Point2IsTakenAsSrgb) {
  REQUIRE_TOOLS("convert", "pnmtopng");
  TScratchFolder files;
  TShippedModules modules;
  const std::string photo = files / "photo.ppm";
  RunTool("convert -size 67x45 -seed 7 plasma:fractal -depth 8 " + photo);
  RunTool("pnmtopng -gamma 0.5556 " + photo + " > " + files / "gamma18.png");
  RunTool("pnmtopng -gamma 0.45455 " + photo + " > " + files / "gamma22.png");
  const TPixels stored = TPixels::FromNetpbm(photo);
  TPixels expected = stored;
  const auto srgb = [](int v) {
    const double linear = std::pow(v / 255.0, 1.8);
    const double encoded = linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
    return static_cast<uint32_t>(std::lround(encoded * 255));
  };
  for (uint32_t& p : expected.Argb) p = 0xFF000000u | srgb(p >> 16 & 0xFF) << 16 | srgb(p >> 8 & 0xFF) << 8 | srgb(p & 0xFF);
  ASSERT_GT(MeanDifference(stored, expected), 2.0);
  EXPECT_LE(MeanDifference(LoadThroughPictureLoader(files / "gamma18.png").Pixels, expected), 1.0);
  EXPECT_TRUE(SamePixels(LoadThroughPictureLoader(files / "gamma22.png").Pixels, stored));
}

}  // namespace
