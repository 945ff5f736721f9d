// The decoding process decodes as the viewer's own process does: pictures made by ImageMagick, and
// an entry of a real ZIP file, come back with the pixels, format, colour table and palette that the
// picture loader gives in process, over shared memory that the holder uses without a copy.

#include "DecoderTestSupport.h"
#include "platform/files/ProgramFolders.h"
#include "platform/graphics/Picture.h"
#include "spi/SPIs.h"

#include <cstdio>
#include <fstream>

using namespace decodertest;

namespace {

// The name of the mapping that holds Address in this process ("/memfd:NAME (deleted)" for a memory
// file), from the kernel's list of the process's mappings.
std::string MappingOf(const void* Address) {
  std::ifstream maps("/proc/self/maps");
  const auto at = reinterpret_cast<uintptr_t>(Address);
  for (std::string line; std::getline(maps, line);) {
    uintptr_t start = 0, end = 0;
    if (std::sscanf(line.c_str(), "%lx-%lx", &start, &end) == 2 && at >= start && at < end) {
      const size_t name = line.find('/');
      return name == std::string::npos ? "" : line.substr(name);
    }
  }
  return "";
}

// The modules beside the program, loaded in this process too, for the decodes to compare with.
TSPIs& InProcessModules() {
  static TSPIs* registry = [] {
    auto* spis = new TSPIs;
    spis->Search(ExecutableFolder() + "/*.spi");
    return spis;
  }();
  return *registry;
}

void ExpectSamePicture(const TBitmap& Expected, const TBitmap& Actual) {
  const QImage& expected = Expected.Image();
  const QImage& actual = Actual.Image();
  ASSERT_EQ(actual.format(), expected.format());
  ASSERT_EQ(actual.size(), expected.size());
  EXPECT_EQ(Actual.PixelFormat(), Expected.PixelFormat());
  EXPECT_EQ(actual.colorTable(), expected.colorTable());
  const auto rowBytes = static_cast<size_t>(expected.width() * expected.depth() / 8);
  for (int y = 0; y < expected.height(); ++y)
    ASSERT_EQ(std::memcmp(actual.constScanLine(y), expected.constScanLine(y), rowBytes), 0) << "row " << y;
  PALETTEENTRY expectedPalette[256];
  PALETTEENTRY actualPalette[256];
  const uint32_t expectedColors = Expected.Palette() ? GetPaletteEntries(Expected.Palette(), 0, 256, expectedPalette) : 0;
  const uint32_t actualColors = Actual.Palette() ? GetPaletteEntries(Actual.Palette(), 0, 256, actualPalette) : 0;
  ASSERT_EQ(actualColors, expectedColors);
  EXPECT_EQ(std::memcmp(actualPalette, expectedPalette, expectedColors * sizeof(PALETTEENTRY)), 0);
}

struct TPictureCase {
  const char* Name;
  // Makes the picture "picture.EXT" in the folder (the working directory of the command).
  const char* Command;
  const char* File;
  // The picture is the entry of this ZIP file rather than a file of its own.
  const char* Archive;
};

class DecodedPicturesTest : public testing::TestWithParam<TPictureCase> {};

TEST_P(DecodedPicturesTest, ComeBackAsTheViewersOwnProcessDecodesThem) {
  const TPictureCase& c = GetParam();
  InProcessModules();
  TDecoderTestFolder folder(HostileModuleFolder());
  RunShell("cd '" + folder.Path("") + "' && " + c.Command);

  TPicture inProcess;
  inProcess.LoadFromFile(folder.Path(c.File));

  TDecoderClient client(folder.Options());
  TAnswers answers;
  if (c.Archive) client.DecodeEntry(folder.Path(c.Archive), c.File, TDecodeSize::Full, answers.Collector());
  else client.Decode(folder.Path(c.File), TDecodeSize::Full, answers.Collector());
  ASSERT_TRUE(answers.Wait());
  TDecodedPicture& picture = answers.Last();
  ASSERT_EQ(picture.Outcome, TDecodeOutcome::Decoded) << picture.Message;

  const uchar* shared = picture.Image.constBits();
  EXPECT_EQ(MappingOf(shared).rfind("/memfd:tovasel-picture", 0), 0u) << MappingOf(shared);
  TBitmap holder;
  TakeDecodedPicture(picture, holder);
  EXPECT_EQ(holder.Image().constBits(), shared) << "the holder copied the pixels";
  ExpectSamePicture(inProcess.Bitmap(), holder);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, DecodedPicturesTest,
    testing::Values(
        TPictureCase{"Jpeg", "convert -size 301x203 plasma:fractal -quality 90 picture.jpg", "picture.jpg", nullptr},
        TPictureCase{"PngWithAlpha",
                     "convert -size 97x61 gradient:red-blue -alpha set -channel A -fx 'i/w' PNG32:picture.png",
                     "picture.png", nullptr},
        TPictureCase{"Bmp4BitWithPalette", "convert -size 33x17 plasma:fractal -colors 12 -type Palette BMP3:picture.bmp",
                     "picture.bmp", nullptr},
        TPictureCase{"ZipEntry",
                     "mkdir -p sub && convert -size 120x80 plasma:fractal sub/picture.png && cp sub/picture.png . && "
                     "zip -q pictures.zip sub/picture.png",
                     "sub/picture.png", "pictures.zip"}),
    [](const testing::TestParamInfo<TPictureCase>& info) { return std::string(info.param.Name); });

struct TLargePictureCase {
  const char* Name;
  const char* Command;
  const char* File;
  // The memory file the viewer maps: the module's own pixel block, or the copy made of rows the
  // picture did not take over.
  const char* MemoryFile;
};

class LargePicturesTest : public testing::TestWithParam<TLargePictureCase> {};

TEST_P(LargePicturesTest, ComeInTheModulesOwnBlockWhenTheirRowsAreTakenOver) {
  const TLargePictureCase& c = GetParam();
  InProcessModules();
  TDecoderTestFolder folder(HostileModuleFolder());
  RunShell("cd '" + folder.Path("") + "' && " + c.Command);

  TPicture inProcess;
  inProcess.LoadFromFile(folder.Path(c.File));
  // The viewer's own process keeps its blocks on the heap.
  EXPECT_EQ(MappingOf(inProcess.Bitmap().Image().constBits()).rfind("/memfd:", 0), std::string::npos);

  TDecoderClient client(folder.Options());
  TDecodedPicture picture = DecodeNow(client, folder.Path(c.File));
  ASSERT_EQ(picture.Outcome, TDecodeOutcome::Decoded) << picture.Message;
  const uchar* shared = picture.Image.constBits();
  EXPECT_EQ(MappingOf(shared).rfind(std::string("/memfd:") + c.MemoryFile + " ", 0), 0u) << MappingOf(shared);
  TBitmap holder;
  TakeDecodedPicture(picture, holder);
  EXPECT_EQ(holder.Image().constBits(), shared) << "the holder copied the pixels";
  ExpectSamePicture(inProcess.Bitmap(), holder);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, LargePicturesTest,
    testing::Values(
        // 3.2 MB of 24-bit rows, bottom-up from the module and turned over in place.
        TLargePictureCase{"Jpeg", "convert -size 1200x900 plasma:fractal -quality 90 picture.jpg", "picture.jpg",
                          "tovasel-pixel-block"},
        TLargePictureCase{"PngWithAlpha",
                          "convert -size 700x500 gradient:red-blue -alpha set -channel A -fx 'i/w' PNG32:picture.png",
                          "picture.png", "tovasel-pixel-block"},
        // Read by the bitmap class itself, into an image of its own: copied.
        TLargePictureCase{"Bmp8BitWithPalette", "convert -size 1400x900 plasma:fractal -colors 200 -type Palette BMP3:picture.bmp",
                          "picture.bmp", "tovasel-picture"}),
    [](const testing::TestParamInfo<TLargePictureCase>& info) { return std::string(info.param.Name); });

TEST(DecodeAnswers, SayWhatWentWrongAndLeaveTheScratchFolderAsItWas) {
  TDecoderTestFolder folder(HostileModuleFolder());
  WriteFile(folder.Path("notes.jpg"), "not a picture at all");
  RunShell("cd '" + folder.Path("") + "' && convert -size 8x8 xc:red a.png && zip -q pictures.zip a.png");
  {
    TDecoderClient client(folder.Options());
    const TDecodedPicture undecodable = DecodeNow(client, folder.Path("notes.jpg"));
    EXPECT_EQ(undecodable.Outcome, TDecodeOutcome::Undecodable);
    EXPECT_EQ(undecodable.Message, "Susie Plugins could not decode");

    TAnswers answers;
    client.DecodeEntry(folder.Path("pictures.zip"), "missing.png", TDecodeSize::Full, answers.Collector());
    ASSERT_TRUE(answers.Wait());
    EXPECT_EQ(answers.Last().Outcome, TDecodeOutcome::ArchiveError);
    EXPECT_FALSE(answers.Last().Message.empty());
    client.DecodeEntry(folder.Path("pictures.zip"), "a.png", TDecodeSize::Full, answers.Collector());
    ASSERT_TRUE(answers.Wait());
    EXPECT_EQ(answers.Last().Outcome, TDecodeOutcome::Decoded);
    EXPECT_EQ(answers.Last().Image.size(), QSize(8, 8));
  }
  EXPECT_FALSE(std::filesystem::exists(folder.ScratchFolder()));
}

TEST(DecodeAnswers, ComeOnceWhatAViewerKilledDuringAnExtractionLeftHasGone) {
  // What a viewer killed during an extraction leaves goes when the next decoding process starts;
  // nothing else does.
  TDecoderTestFolder folder(HostileModuleFolder());
  std::filesystem::create_directories(folder.Path("temp/.entry-Ab12Cd/sub"));
  WriteFile(folder.Path("temp/.entry-Ab12Cd/sub/.tovasel-extract-1-0"), std::string(1000, 'x'));
  WriteFile(folder.Path("temp/kept.txt"), "");
  RunShell("cd '" + folder.Path("") + "' && convert -size 5x5 xc:red BMP3:a.bmp");
  TDecoderClient client(folder.Options());
  EXPECT_EQ(DecodeNow(client, folder.Path("a.bmp")).Outcome, TDecodeOutcome::Decoded);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.ScratchFolder()), {}), 1);
  EXPECT_TRUE(std::filesystem::exists(folder.Path("temp/kept.txt")));
}

TEST(DecodeAnswers, ComeForTheRequestsStillWantedInTheOrderTheyWereMade) {
  TDecoderTestFolder folder(HostileModuleFolder());
  RunShell("cd '" + folder.Path("") + "' && convert -size 5x5 xc:red a.png && convert -size 6x6 xc:blue b.png && "
      "convert -size 7x7 xc:green c.png");
  TDecoderClient client(folder.Options());
  std::vector<int> widths;
  TAnswers last;
  const auto note = [&widths](TDecodedPicture& picture) { widths.push_back(picture.Image.width()); };
  client.Decode(folder.Path("a.png"), TDecodeSize::Full, note);
  const TDecodeId superseded = client.Decode(folder.Path("b.png"), TDecodeSize::Full, note);
  client.Decode(folder.Path("c.png"), TDecodeSize::Full, [&](TDecodedPicture& picture) {
    note(picture);
    last.Collector()(picture);
  });
  client.Cancel(superseded);
  ASSERT_TRUE(last.Wait());
  EXPECT_EQ(widths, (std::vector<int>{5, 7}));
}

TEST(DecodeAnswers, ReportTheErrorThatStoppedTheModuleSearch) {
  // The host's test modules include some without a function their kind needs, which end a search.
  TDecoderTestFolder folder(TOVASEL_TEST_MODULE_DIR);
  std::optional<std::string> searchError;
  TDecoderClient client(folder.Options());
  client.OnModulesSearched = [&searchError](const std::string& error) { searchError = error; };
  // The search stopped before the program's own modules: the bitmap class reads a BMP all the same.
  RunShell("cd '" + folder.Path("") + "' && convert -size 5x5 xc:red BMP3:a.bmp");
  EXPECT_EQ(DecodeNow(client, folder.Path("a.bmp")).Outcome, TDecodeOutcome::Decoded);
  ASSERT_TRUE(searchError);
  EXPECT_NE(searchError->find(TOVASEL_TEST_MODULE_DIR), std::string::npos) << *searchError;
}

}  // namespace

TEST(ModulePreviewTest, IsTheModulesOwnPreviewOrNothingButNeverTheWholePicture) {
  InProcessModules();
  TDecoderTestFolder folder(HostileModuleFolder());
  RunShell("cd '" + folder.Path("") + "' && convert -size 2400x1600 plasma:fractal -quality 90 picture.jpg && "
           "convert picture.jpg picture.png && convert picture.jpg BMP3:picture.bmp");
  TPicture inProcess;
  inProcess.LoadFromFile(folder.Path("picture.jpg"), TLoadOptions{.Preview = true});
  ASSERT_LT(inProcess.Width(), 2400) << "the JPEG module gives a reduced preview";

  TDecoderClient client(folder.Options());
  const auto preview = [&](const char* File) {
    TAnswers answers;
    client.Decode(folder.Path(File), TDecodeSize::ModulePreview, answers.Collector());
    EXPECT_TRUE(answers.Wait()) << File;
    return answers.Last();
  };
  TDecodedPicture jpeg = preview("picture.jpg");
  ASSERT_EQ(jpeg.Outcome, TDecodeOutcome::Decoded) << jpeg.Message;
  TBitmap holder;
  TakeDecodedPicture(jpeg, holder);
  ExpectSamePicture(inProcess.Bitmap(), holder);
  EXPECT_EQ(preview("picture.png").Outcome, TDecodeOutcome::Undecodable) << "PNG: no preview, and no full decode instead";
  EXPECT_EQ(preview("picture.bmp").Outcome, TDecodeOutcome::Undecodable) << "BMP: no module gives a preview";
}
