// Every module decodes real files of its formats, made by the standard tools, to the pixels of the
// library's own decode (or, for lossless formats, of the picture the file was made from): through
// the registry and the picture loader from the file, and through the module from memory.

#include "PluginTestSupport.h"

#include <functional>

using namespace plugintest;

namespace {

// Each case's Make builds this from files it writes into the scratch folder. The test then
// compares every decode path against Pixels.
struct TExpectation {
  std::string File;      // the file the module decodes
  TPixels Pixels;        // what it must decode to
  int Tolerance = 0;     // per channel
  int BitsPerPixel = 0;  // of the loaded bitmap: 24 opaque, 32 with alpha, 0 either
};

// Tools are checked before Make runs, so a machine without one of them skips the case instead of
// failing it. Make writes every file into the folder it is given and returns the file to decode
// with its reference.
struct TFormatCase {
  const char* Name;
  const char* Module;
  std::vector<const char*> Tools;
  std::function<TExpectation(const TScratchFolder&)> Make;
};

// gtest prints the case by its Name instead of the struct's bytes.
void PrintTo(const TFormatCase& c, std::ostream* out) { *out << c.Name; }

// The pictures the files are made from: a photo-like one and one with alpha in three steps
// (transparent, half, opaque) over a colour gradient.
std::string Photo(const TScratchFolder& folder) {
  // The fixed seed makes the plasma the same on every call, so the several calls within one case
  // overwrite photo.ppm with identical content. -depth 8 writes 8-bit samples.
  const std::string path = folder / "photo.ppm";
  RunTool("convert -size 67x45 -seed 7 plasma:fractal -blur 0x1 -depth 8 " + path);
  return path;
}

std::string WithAlpha(const TScratchFolder& folder) {
  const std::string path = folder / "alpha.png";
  // Alpha is chosen by column i. With w = 40, w/3 is about 13.3 and 2w/3 about 26.7, so columns
  // 0–13 are transparent, 14–26 are half transparent and 27–39 are opaque. PNG32 forces 8-bit RGBA
  // output.
  RunTool("convert -size 40x30 gradient:orange-navy -alpha set -channel A -fx \"i<w/3?0:(i<2*w/3?0.5:1)\" +channel "
      "PNG32:" + path);
  return path;
}

// A picture of 16 colours, which GIF keeps exactly.
std::string FewColours(const TScratchFolder& folder) {
  const std::string path = folder / "few.ppm";
  // +dither stops the 16-colour reduction from scattering pixels. The quantised result is what GIF
  // and the animation cases then hold and are compared against exactly.
  RunTool("convert " + Photo(folder) + " +dither -colors 16 " + path);
  return path;
}

// The parameters take bits before tolerance, while the struct holds Tolerance before BitsPerPixel.
// Expect(f, p, 32, 2) therefore gives BitsPerPixel 32 and Tolerance 2.
TExpectation Expect(std::string file, TPixels pixels, int bits, int tolerance = 0) {
  return {std::move(file), std::move(pixels), tolerance, bits};
}

// For lossy formats the reference is the format's own decoder's output. For lossless ones it is
// usually the source picture itself.
const TFormatCase kCases[] = {
    {"JpegBaseline", "ifjpeg", {"convert", "cjpeg", "djpeg"}, [](const TScratchFolder& f) {
       // The space inside the literal "a.jpg " ends up in the joined string and separates the
       // arguments of the command. The returned path is built again without it.
       RunTool("cjpeg -quality 85 -outfile " + f / "a.jpg " + Photo(f));
       RunTool("djpeg -ppm -outfile " + f / "ref.ppm " + f / "a.jpg");
       return Expect(f / "a.jpg", TPixels::FromNetpbm(f / "ref.ppm"), 24);
     }},
    {"JpegProgressiveGrey", "ifjpeg", {"convert", "cjpeg", "djpeg"}, [](const TScratchFolder& f) {
       RunTool("cjpeg -progressive -grayscale -outfile " + f / "a.jpeg " + Photo(f));
       // -pnm lets djpeg choose the Netpbm type, which for this grey JPEG is the PGM named here.
       RunTool("djpeg -pnm -outfile " + f / "ref.pgm " + f / "a.jpeg");
       return Expect(f / "a.jpeg", TPixels::FromNetpbm(f / "ref.pgm"), 24);
     }},
    {"JpegFullChromaRestarts", "ifjpeg", {"convert", "cjpeg", "djpeg"}, [](const TScratchFolder& f) {
       // -sample 1x1 turns off chroma subsampling, -restart 1 puts a restart marker after every
       // MCU row, and -optimize writes computed Huffman tables.
       RunTool("cjpeg -sample 1x1 -restart 1 -optimize -outfile " + f / "a.jfif " + Photo(f));
       RunTool("djpeg -ppm -outfile " + f / "ref.ppm " + f / "a.jfif");
       return Expect(f / "a.jfif", TPixels::FromNetpbm(f / "ref.ppm"), 24);
     }},
    {"JpegCmyk", "ifjpeg", {"convert"}, [](const TScratchFolder& f) {
       // The reference is ImageMagick's own conversion back to sRGB. Tolerance 2 absorbs small
       // differences between that conversion and the module's CMYK handling.
       RunTool("convert " + Photo(f) + " -colorspace CMYK " + f / "a.jpg");
       RunTool("convert " + f / "a.jpg -colorspace sRGB " + f / "ref.ppm");
       return Expect(f / "a.jpg", TPixels::FromNetpbm(f / "ref.ppm"), 24, 2);
     }},
    {"PngRgb", "ifpng", {"convert", "pngtopam"}, [](const TScratchFolder& f) {
       // PNG24 forces 8-bit RGB without alpha, so the reference from pngtopam is the same lossless
       // content.
       RunTool("convert " + Photo(f) + " PNG24:" + f / "a.png");
       RunTool("pngtopam " + f / "a.png > " + f / "ref.pam");
       return Expect(f / "a.png", TPixels::FromNetpbm(f / "ref.pam"), 24);
     }},
    {"PngRgba", "ifpng", {"convert", "pngtopam"}, [](const TScratchFolder& f) {
       RunTool("cp " + WithAlpha(f) + " " + f / "a.png");
       // -alphapam keeps the alpha channel in the PAM reference, which the 32-bit expectation
       // needs.
       RunTool("pngtopam -alphapam " + f / "a.png > " + f / "ref.pam");
       return Expect(f / "a.png", TPixels::FromNetpbm(f / "ref.pam"), 32);
     }},
    {"PngPaletteWithTransparency", "ifpng", {"convert", "pngtopam"}, [](const TScratchFolder& f) {
       // Thresholding leaves only full or zero alpha, which a PNG8 palette with transparency
       // entries can hold across its 8 colours.
       RunTool("convert " + WithAlpha(f) + " -channel A -threshold 50% +channel -colors 8 PNG8:" + f / "a.png");
       RunTool("pngtopam -alphapam " + f / "a.png > " + f / "ref.pam");
       return Expect(f / "a.png", TPixels::FromNetpbm(f / "ref.pam"), 32);
     }},
    {"Png16BitInterlaced", "ifpng", {"convert", "pngtopam", "pamdepth"}, [](const TScratchFolder& f) {
       // The PNG has 16-bit samples and Adam7 interlacing. pamdepth 255 scales the reference down
       // to 8 bits, and tolerance 1 allows the module to round that step differently.
       RunTool("convert " + Photo(f) + " -depth 16 -interlace PNG PNG48:" + f / "a.png");
       RunTool("pngtopam " + f / "a.png | pamdepth 255 > " + f / "ref.pam");
       return Expect(f / "a.png", TPixels::FromNetpbm(f / "ref.pam"), 24, 1);
     }},
    {"PngGrey1Bit", "ifpng", {"convert", "pngtopam"}, [](const TScratchFolder& f) {
       // This gives a 1-bit grey PNG. pamdepth 255 maps its 0 and 1 samples to 0 and 255, as an
       // 8-bit decode would.
       RunTool("convert " + Photo(f) + " -monochrome -depth 1 PNG:" + f / "a.png");
       RunTool("pngtopam " + f / "a.png | pamdepth 255 > " + f / "ref.pam");
       return Expect(f / "a.png", TPixels::FromNetpbm(f / "ref.pam"), 24);
     }},
    {"GifStill", "ifgif", {"convert"}, [](const TScratchFolder& f) {
       const std::string few = FewColours(f);
       // Sixteen colours fit a GIF palette without loss, so the expectation is the quantised
       // source itself.
       RunTool("convert " + few + " " + f / "a.gif");
       return Expect(f / "a.gif", TPixels::FromNetpbm(few), 24);
     }},
    {"GifInterlacedTransparent", "ifgif", {"convert"}, [](const TScratchFolder& f) {
       // Binary alpha and 16 colours fit a GIF palette with a transparent index. few.png is
       // therefore both the source of a.gif and its expected pixels.
       RunTool("convert " + WithAlpha(f) + " -channel A -threshold 50% +channel +dither -colors 16 PNG32:" + f / "few.png");
       RunTool("convert " + f / "few.png -interlace GIF " + f / "a.gif");
       return Expect(f / "a.gif", TPixels::FromFile(f / "few.png"), 32);
     }},
    {"GifAnimationFirstFrame", "ifgif", {"convert"}, [](const TScratchFolder& f) {
       const std::string few = FewColours(f);
       // The three frames are the original, the original flipped and the original negated. Only
       // the first is expected, so a decoder that returns a later frame fails. The escaped
       // parentheses reach ImageMagick through the shell.
       RunTool("convert -delay 10 " + few + " \\( " + few + " -flip \\) \\( " + few + " -negate \\) " + f / "a.gif");
       return Expect(f / "a.gif", TPixels::FromNetpbm(few), 24);
     }},
    {"WebpLossy", "ifwebp", {"convert", "cwebp", "dwebp"}, [](const TScratchFolder& f) {
       RunTool("cwebp -q 80 " + Photo(f) + " -o " + f / "a.webp");
       RunTool("dwebp " + f / "a.webp -pam -o " + f / "ref.pam");
       return Expect(f / "a.webp", TPixels::FromNetpbm(f / "ref.pam"), 24);
     }},
    {"WebpLosslessAlpha", "ifwebp", {"convert", "cwebp", "dwebp"}, [](const TScratchFolder& f) {
       // -exact keeps the RGB values under fully transparent pixels instead of letting the
       // lossless encoder change them.
       RunTool("cwebp -lossless -exact " + WithAlpha(f) + " -o " + f / "a.webp");
       RunTool("dwebp " + f / "a.webp -pam -o " + f / "ref.pam");
       return Expect(f / "a.webp", TPixels::FromNetpbm(f / "ref.pam"), 32);
     }},
    {"WebpAnimationFirstFrame", "ifwebp", {"convert", "gif2webp"}, [](const TScratchFolder& f) {
       const std::string few = FewColours(f);
       RunTool("convert -delay 10 " + few + " \\( " + few + " -flip \\) " + f / "a.gif");
       // gif2webp encodes losslessly by default, so the first frame must match the quantised
       // source with tolerance 0.
       RunTool("gif2webp " + f / "a.gif -o " + f / "a.webp");
       return Expect(f / "a.webp", TPixels::FromNetpbm(few), 0);
     }},
    {"Avif", "ifavif", {"convert", "avifenc", "avifdec"}, [](const TScratchFolder& f) {
       RunTool("convert " + Photo(f) + " " + f / "photo.png");
       // -s 10 is avifenc's fastest speed setting. The reference is avifdec's decode of the same
       // file.
       RunTool("avifenc -s 10 " + f / "photo.png " + f / "a.avif");
       RunTool("avifdec " + f / "a.avif " + f / "ref.png");
       return Expect(f / "a.avif", TPixels::FromFile(f / "ref.png"), 24);
     }},
    {"AvifAlpha", "ifavif", {"convert", "avifenc", "avifdec"}, [](const TScratchFolder& f) {
       // -l makes avifenc encode losslessly.
       RunTool("avifenc -s 10 -l " + WithAlpha(f) + " " + f / "a.avif");
       RunTool("avifdec " + f / "a.avif " + f / "ref.png");
       return Expect(f / "a.avif", TPixels::FromFile(f / "ref.png"), 32);
     }},
    {"JxlLossy", "ifjxl", {"convert", "cjxl", "djxl"}, [](const TScratchFolder& f) {
       // -d 1 sets a lossy distance, so the reference is djxl's decode rather than the photo.
       RunTool("cjxl " + Photo(f) + " " + f / "a.jxl -d 1");
       RunTool("djxl " + f / "a.jxl " + f / "ref.png");
       return Expect(f / "a.jxl", TPixels::FromFile(f / "ref.png"), 24);
     }},
    {"JxlLosslessAlpha", "ifjxl", {"convert", "cjxl"}, [](const TScratchFolder& f) {
       // Without ImageMagick's gamma chunk, which cjxl would keep as the picture's colour space.
       RunTool("convert " + WithAlpha(f) + " -define png:exclude-chunk=gAMA,cHRM,sRGB PNG32:" + f / "plain.png");
       // -d 0 is lossless, so the expectation is plain.png itself.
       RunTool("cjxl " + f / "plain.png " + f / "a.jxl -d 0");
       return Expect(f / "a.jxl", TPixels::FromFile(f / "plain.png"), 32);
     }},
    {"JxlAnimationFirstFrame", "ifjxl", {"convert", "cjxl"}, [](const TScratchFolder& f) {
       const std::string few = FewColours(f);
       RunTool("convert -delay 10 " + few + " \\( " + few + " -flip \\) " + f / "a.gif");
       // cjxl reads the two-frame GIF losslessly, and only the first frame is expected.
       RunTool("cjxl " + f / "a.gif " + f / "a.jxl -d 0");
       return Expect(f / "a.jxl", TPixels::FromNetpbm(few), 0);
     }},
    {"JxlRecompressedJpegTurnedUpright", "ifjxl", {"convert", "cjpeg", "cjxl", "djxl"}, [](const TScratchFolder& f) {
       // cjxl keeps the JPEG's coefficients and takes its EXIF orientation into the file (a container).
       RunTool("cjpeg -quality 90 -outfile " + f / "plain.jpg " + Photo(f));
       // The plain JPEG gets orientation 6 in a little-endian EXIF block. The expectation is
       // whatever djxl makes of the resulting container.
       spitest::WriteFile(f / "turned.jpg", WithExifOrientation(ReadBytes(f / "plain.jpg"), 6, false));
       RunTool("cjxl " + f / "turned.jpg " + f / "a.jxl");
       RunTool("djxl " + f / "a.jxl " + f / "ref.png");
       return Expect(f / "a.jxl", TPixels::FromFile(f / "ref.png"), 24);
     }},
    {"Heic", "ifheif", {"convert", "heif-enc", "heif-convert"}, [](const TScratchFolder& f) {
       RunTool("convert " + Photo(f) + " " + f / "photo.png");
       RunTool("heif-enc -q 80 " + f / "photo.png -o " + f / "a.heic");
       RunTool("heif-convert " + f / "a.heic " + f / "ref.png");
       return Expect(f / "a.heic", TPixels::FromFile(f / "ref.png"), 24);
     }},
    {"Heic10Bit", "ifheif", {"convert", "heif-enc", "heif-convert"}, [](const TScratchFolder& f) {
       // heif-enc makes 10 bits of a 16-bit PNG; heif-convert writes them as 16, Qt reads 8 of them.
       RunTool("convert " + Photo(f) + " -depth 16 PNG48:" + f / "photo.png");
       // The same lossy quality as the Heic case, but with a 16-bit source.
       RunTool("heif-enc -q 80 " + f / "photo.png -o " + f / "a.heic");
       RunTool("heif-convert " + f / "a.heic " + f / "ref.png");
       // Tolerance 1 allows the module and the reference reader to reduce the 10-bit samples to 8
       // bits with different rounding.
       return Expect(f / "a.heic", TPixels::FromFile(f / "ref.png"), 24, 1);
     }},
    {"HeifWithAlpha", "ifheif", {"convert", "heif-enc", "heif-convert"}, [](const TScratchFolder& f) {
       RunTool("heif-enc -q 90 " + WithAlpha(f) + " -o " + f / "a.heif");
       RunTool("heif-convert " + f / "a.heif " + f / "ref.png");
       return Expect(f / "a.heif", TPixels::FromFile(f / "ref.png"), 32);
     }},
    {"TiffLzw", "iftiff", {"convert"}, [](const TScratchFolder& f) {
       const std::string photo = Photo(f);
       // LZW is lossless, so the expected pixels are the photo itself.
       RunTool("convert " + photo + " -compress lzw " + f / "a.tif");
       return Expect(f / "a.tif", TPixels::FromNetpbm(photo), 24);
     }},
    {"TiffTiledDeflateBigEndian", "iftiff", {"convert", "tiffcp"}, [](const TScratchFolder& f) {
       const std::string photo = Photo(f);
       RunTool("convert " + photo + " -compress none " + f / "plain.tif");
       // tiffcp rewrites the plain TIFF big-endian (-B), tiled at 16×16 (-t -w 16 -l 16), with
       // deflate compression (-c zip). The pixels stay the photo's.
       RunTool("tiffcp -B -t -w 16 -l 16 -c zip " + f / "plain.tif " + f / "a.tiff");
       return Expect(f / "a.tiff", TPixels::FromNetpbm(photo), 24);
     }},
    {"TiffAlpha", "iftiff", {"convert"}, [](const TScratchFolder& f) {
       const std::string alpha = WithAlpha(f);
       RunTool("convert " + alpha + " -compress zip " + f / "a.tif");
       // The expectation is the source PNG, with up to 2 per channel allowed.
       return Expect(f / "a.tif", TPixels::FromFile(alpha), 32, 2);
     }},
    {"SvgSized", "ifsvg", {"rsvg-convert"}, [](const TScratchFolder& f) {
       // The temporary ofstream is destroyed at the end of this statement, which flushes and
       // closes a.svg before rsvg-convert reads it.
       std::ofstream(f / "a.svg") << R"(<svg xmlns="http://www.w3.org/2000/svg" width="60" height="40">)"
                                     R"(<rect x="5" y="5" width="40" height="20" fill="#c03" stroke="navy" stroke-width="3"/>)"
                                     R"(<circle cx="45" cy="28" r="10" fill="green" opacity="0.5"/></svg>)";
       RunTool("rsvg-convert " + f / "a.svg -o " + f / "ref.png");
       // The SVG states its size, 60×40, so the module and rsvg-convert render at the same size.
       // They may differ by 1 per channel.
       return Expect(f / "a.svg", TPixels::FromFile(f / "ref.png"), 32, 1);
     }},
    {"SvgViewBoxOnlyAtTheDefaultSize", "ifsvg", {"rsvg-convert"}, [](const TScratchFolder& f) {
       std::ofstream(f / "a.svg") << R"(<?xml version="1.0"?>)" "\n"
                                     R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 32 24">)"
                                     R"(<path d="M2 2 L30 2 L16 22 Z" fill="teal"/></svg>)";
       // With only a viewBox, the reference is rendered at 1024×768, so the module must pick that
       // size. The 32×24 box scales by exactly 32 in both directions.
       RunTool("rsvg-convert -w 1024 -h 768 " + f / "a.svg -o " + f / "ref.png");
       return Expect(f / "a.svg", TPixels::FromFile(f / "ref.png"), 32, 1);
     }},
    {"IcoWithAlpha", "ifqtimg", {"convert"}, [](const TScratchFolder& f) {
       const std::string alpha = WithAlpha(f);
       // The icon is made from the alpha picture and is expected to decode back to it.
       RunTool("convert " + alpha + " " + f / "a.ico");
       // Qt's icon reader keeps the pixels premultiplied: half-transparent ones may move by 1.
       return Expect(f / "a.ico", TPixels::FromFile(alpha), 32, 1);
     }},
    {"Tga", "iftga", {"convert", "tgatoppm"}, [](const TScratchFolder& f) {
       RunTool("convert " + Photo(f) + " " + f / "a.tga");
       RunTool("tgatoppm " + f / "a.tga > " + f / "ref.ppm");
       return Expect(f / "a.tga", TPixels::FromNetpbm(f / "ref.ppm"), 24);
     }},
    {"TgaWithAlpha", "iftga", {"convert", "tgatoppm"}, [](const TScratchFolder& f) {
       RunTool("convert " + WithAlpha(f) + " -compress none " + f / "a.tga");
       // tgatoppm writes the colour to stdout and the alpha to a separate PGM. The loop below
       // merges the two into one ARGB expectation.
       RunTool("tgatoppm -alphaout=" + f / "alpha.pgm " + f / "a.tga > " + f / "ref.ppm");
       TPixels expected = TPixels::FromNetpbm(f / "ref.ppm");
       const TPixels alpha = TPixels::FromNetpbm(f / "alpha.pgm");
       // The low 24 bits of colour are kept and the grey sample goes into the top byte. For
       // example, colour 0xFF123456 with grey 0x80 becomes 0x80123456. The loop stops at the
       // shorter of the two.
       for (size_t i = 0; i < expected.Argb.size() && i < alpha.Argb.size(); ++i)
         expected.Argb[i] = (expected.Argb[i] & 0xFFFFFF) | (alpha.Argb[i] & 0xFF) << 24;
       return Expect(f / "a.tga", expected, 32);
     }},
    {"TgaRunLength", "iftga", {"pamtotga", "tgatoppm"}, [](const TScratchFolder& f) {
       RunTool("pamtotga " + Photo(f) + " > " + f / "a.tga");  // run-length encoded unless told -norle
       RunTool("tgatoppm " + f / "a.tga > " + f / "ref.ppm");
       return Expect(f / "a.tga", TPixels::FromNetpbm(f / "ref.ppm"), 24);
     }},
    {"TgaColourMapped", "iftga", {"pamtotga", "tgatoppm", "pnmquant"}, [](const TScratchFolder& f) {
       // 200 colours fit the 256-entry colour map that -cmap writes. -norle keeps the file
       // uncompressed, so few.ppm is the exact expectation.
       RunTool("pnmquant 200 " + Photo(f) + " > " + f / "few.ppm");
       RunTool("pamtotga -cmap -norle " + f / "few.ppm > " + f / "a.tga");
       return Expect(f / "a.tga", TPixels::FromNetpbm(f / "few.ppm"), 24);
     }},
    {"TgaGrey", "iftga", {"pamtotga", "ppmtopgm", "pgmtoppm"}, [](const TScratchFolder& f) {
       RunTool("ppmtopgm " + Photo(f) + " > " + f / "grey.pgm");
       RunTool("pamtotga -mono " + f / "grey.pgm > " + f / "a.tga");
       // Mapping grey onto white gives an RGB reference with three equal channels, which is what
       // the grey TGA must decode to.
       RunTool("pgmtoppm white " + f / "grey.pgm > " + f / "ref.ppm");
       return Expect(f / "a.tga", TPixels::FromNetpbm(f / "ref.ppm"), 24);
     }},
    {"Ppm", "ifqtimg", {"convert"}, [](const TScratchFolder& f) {
       const std::string photo = Photo(f);
       // The photo is both the file and the expectation, read by the Qt-based module.
       return Expect(photo, TPixels::FromNetpbm(photo), 24);
     }},
};

// Files is declared first, so it is built before Modules and outlives it. Modules keeps the
// shipped modules available to the picture loader for the test's duration.
class DecodeFormats : public spitest::THandleLeakCheck, public ::testing::WithParamInterface<TFormatCase> {
protected:
  TScratchFolder Files;
  TShippedModules Modules;
};

TEST_P(DecodeFormats, ToTheLibrarysOwnPixelsFromFileAndMemory) {
  // The first missing tool skips the whole case, before any file is made.
  for (const char* tool : GetParam().Tools) {
    if (!HasTool(tool)) {
      GTEST_SKIP() << tool << " is not installed";
    }
  }
  const TExpectation expected = GetParam().Make(Files);
  // Make cannot return from the test body, so a fatal failure recorded inside it is caught here
  // before the reference is used.
  if (HasFatalFailure()) return;

  const TLoaded loaded = LoadThroughPictureLoader(expected.File);
  EXPECT_TRUE(SamePixels(loaded.Pixels, expected.Pixels, expected.Tolerance)) << "through the picture loader";
  // Zero means either 24 or 32 bits is accepted, as the field's own comment says.
  if (expected.BitsPerPixel != 0) {
    EXPECT_EQ(loaded.BitsPerPixel, expected.BitsPerPixel);
  }

  const std::unique_ptr<TInSPI> module = OpenModule(GetParam().Module);
  ASSERT_TRUE(module);
  // The same file's bytes go through the memory source, so this compares the module's memory path
  // against the same reference.
  const TDecoded fromMemory = DecodeFromMemory(*module, ReadBytes(expected.File));
  ASSERT_EQ(fromMemory.Result, SPI_SUCCESS);
  EXPECT_TRUE(SamePixels(fromMemory.Pixels, expected.Pixels, expected.Tolerance)) << "from memory";

  TPictureInfo info{};
  // Offset 0 with the file source, so the info must describe the picture from the file's first
  // byte.
  ASSERT_EQ(module->GetPictureInfo(expected.File.c_str(), 0, SPI_SOURCE_FILE, info), SPI_SUCCESS);
  // The record is packed: its fields are read by value, never bound to a reference.
  EXPECT_EQ(int32_t{info.Width}, expected.Pixels.Width);
  EXPECT_EQ(int32_t{info.Height}, expected.Pixels.Height);
  // HInfo is read by value, like the other packed fields, and must be 0 for every format.
  EXPECT_EQ(uint32_t{info.HInfo}, 0u);
}

// The case's Name becomes the test name, so each Name must be a unique identifier.
INSTANTIATE_TEST_SUITE_P(Modules, DecodeFormats, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TFormatCase>& info) { return std::string(info.param.Name); });

}  // namespace
