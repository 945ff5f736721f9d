// What every module shows the host besides pixels: its self-description, recognising its format by
// content, the file source with an offset, progress and the stop answer; the JPEG module's EXIF
// orientation and reduced preview; the HEIF module's turns and thumbnail.

#include "PluginTestSupport.h"

#include <cstring>

using namespace plugintest;

namespace {

// Fixtures are read from the folder given by TOVASEL_FIXTURES at build time.
std::vector<uint8_t> Fixture(const std::string& name) { return ReadBytes(std::string(TOVASEL_FIXTURES) + "/" + name); }

// Each fixture with the one module that must claim it.
const std::pair<const char*, const char*> kFixtures[] = {
    {"picture.jpg", "ifjpeg"}, {"picture.png", "ifpng"},   {"picture.gif", "ifgif"},
    {"picture.webp", "ifwebp"}, {"picture.avif", "ifavif"}, {"picture.tif", "iftiff"},
    {"picture.svg", "ifsvg"},  {"picture.ico", "ifqtimg"}, {"picture.tga", "iftga"},
    {"picture.jxl", "ifjxl"},  {"picture.heic", "ifheif"},
};
// The order here is the order of the module list built in the recognition test, which matches
// indices against owners.
const char* const kModules[] = {"ifjpeg", "ifpng", "ifgif",  "ifwebp", "ifavif", "iftiff",
                                "ifsvg",  "iftga", "ifqtimg", "ifjxl",  "ifheif"};

class ModuleBehaviour : public spitest::THandleLeakCheck {
protected:
  TScratchFolder Files;
};

TEST_F(ModuleBehaviour, EachModuleDescribesItselfAndItsFormats) {
  // ifqtimg is left out here because its list is checked separately below, by what it must and
  // must not contain.
  const std::pair<const char*, std::vector<std::string>> expected[] = {
      {"ifjpeg", {"*.jpg;*.jpeg;*.jpe;*.jfif"}}, {"ifpng", {"*.png"}},  {"ifgif", {"*.gif"}},
      {"ifwebp", {"*.webp"}}, {"ifavif", {"*.avif"}}, {"iftiff", {"*.tif;*.tiff"}}, {"ifsvg", {"*.svg"}},
      {"iftga", {"*.tga"}}, {"ifjxl", {"*.jxl"}}, {"ifheif", {"*.heic;*.heif"}},
  };
  for (const auto& [name, filters] : expected) {
    SCOPED_TRACE(name);
    const std::unique_ptr<TInSPI> module = OpenModule(name);
    ASSERT_TRUE(module);
    // Every module must report the same version text.
    EXPECT_EQ(module->Version(), "00IN");
    // On failure the whole information text is printed, to show what the module reported instead.
    EXPECT_NE(module->Infomation().find(std::string(name) + ".spi"), std::string::npos) << module->Infomation();
    EXPECT_EQ(module->ExtNames(), filters);
    // One file-type description per filter entry.
    EXPECT_EQ(module->FileTypes().size(), filters.size());
  }
  // Qt's reader brings what no other module reads, and nothing that one does.
  const std::unique_ptr<TInSPI> qt = OpenModule("ifqtimg");
  ASSERT_TRUE(qt);
  const std::vector<std::string>& filters = qt->ExtNames();
  for (const char* wanted : {"*.ico", "*.ppm", "*.xpm"})
    EXPECT_NE(std::find(filters.begin(), filters.end(), wanted), filters.end()) << wanted;
  // *.bmp is also on the list of extensions the Qt module must not claim.
  for (const char* unwanted : {"*.png", "*.jpg", "*.jpeg", "*.gif", "*.bmp", "*.tif", "*.webp", "*.svg", "*.tga", "*.jxl", "*.heic"})
    EXPECT_EQ(std::find(filters.begin(), filters.end(), unwanted), filters.end()) << unwanted;
  // Too small a buffer gets the text cut, never overrun.
  char small[8];
  // Filling with 'x' exposes any byte the module writes past the terminator.
  std::memset(small, 'x', sizeof small);
  // A buffer length of 5 allows 4 characters plus the terminator. The call returns 4 and leaves
  // small[5] as 'x'.
  EXPECT_EQ(qt->GetPluginInfo(1, small, 5), 4);
  EXPECT_EQ(small[4], '\0');
  EXPECT_EQ(small[5], 'x');
  // With N filters, index 2 + 2N is one past the last filter/description pair, so the call must
  // write nothing and return 0.
  EXPECT_EQ(qt->GetPluginInfo(2 + 2 * static_cast<int32_t>(filters.size()), small, 8), 0) << "past the last pair";
}

TEST_F(ModuleBehaviour, EachFormatIsRecognisedByItsContentAndByItsOwnModuleAlone) {
  std::vector<std::unique_ptr<TInSPI>> modules;
  for (const char* name : kModules) modules.push_back(OpenModule(name));
  for (const auto& [fixture, owner] : kFixtures) {
    std::vector<uint8_t> head = Fixture(fixture);
    // Zero padding to SPI_HEAD_BYTES + 128 gives IsSupported a full header buffer even for a short
    // fixture. Longer fixtures are cut to the same length.
    head.resize(SPI_HEAD_BYTES + 128, 0);
    for (size_t i = 0; i < modules.size(); ++i) {
      ASSERT_TRUE(modules[i]);
      // The name carries no usable extension, so only content decides. Each fixture must be
      // claimed by its owner and declined by each of the other ten modules.
      EXPECT_EQ(modules[i]->IsSupported("name.without.meaning", head.data()) != 0, std::string(owner) == kModules[i])
          << fixture << " asked of " << kModules[i];
    }
  }
  // A PNG named like a JPEG still loads: the JPEG module declines it and the PNG module takes it.
  TShippedModules registry;
  spitest::WriteFile(Files / "named-wrongly.jpg", Fixture("picture.png"));
  // 16 is the PNG fixture's width. Getting it proves the PNG module decoded a file named .jpg.
  EXPECT_EQ(LoadThroughPictureLoader(Files / "named-wrongly.jpg").Pixels.Width, 16);
}

TEST_F(ModuleBehaviour, TheFileSourceStartsAtItsOffsetAndFailsCleanlyOnBadSources) {
  const std::unique_ptr<TInSPI> module = OpenModule("ifpng");
  ASSERT_TRUE(module);
  // 128 zero bytes go in front of the PNG, so the module must start reading at the offset given.
  std::vector<uint8_t> behindHeader(128, 0);
  const std::vector<uint8_t> png = Fixture("picture.png");
  behindHeader.insert(behindHeader.end(), png.begin(), png.end());
  spitest::WriteFile(Files / "macbinary.png", behindHeader);

  HLOCAL info = 0, bits = 0;
  // With offset 128 the module skips the zero prefix, and the result must equal a memory decode of
  // the bare PNG.
  ASSERT_EQ(module->GetPicture((Files / "macbinary.png").c_str(), 128, SPI_SOURCE_FILE, info, bits, nullptr, 0), SPI_SUCCESS);
  EXPECT_TRUE(SamePixels(TakePicture(info, bits), DecodeFromMemory(*module, png).Pixels));

  const struct {
    const char* What;
    std::string Name;
    int32_t Offset;
    uint32_t Flag;
    int32_t Result;
  } bad[] = {
      {"missing file", Files / "none.png", 0, SPI_SOURCE_FILE, SPI_FILE_READ_ERROR},
      {"a folder", Files.Path(), 0, SPI_SOURCE_FILE, SPI_FILE_READ_ERROR},
      {"offset past the end", Files / "macbinary.png", 100000, SPI_SOURCE_FILE, SPI_FILE_READ_ERROR},
      {"negative offset", Files / "macbinary.png", -1, SPI_SOURCE_FILE, SPI_FILE_READ_ERROR},
      {"unknown source", Files / "macbinary.png", 0, 2, SPI_NOT_IMPLEMENTED},
  };
  // Each bad source must give the same code from GetPictureInfo and GetPicture, and must leave
  // info at 0.
  for (const auto& c : bad) {
    SCOPED_TRACE(c.What);
    TPictureInfo pictureInfo{};
    EXPECT_EQ(module->GetPictureInfo(c.Name.c_str(), c.Offset, c.Flag, pictureInfo), c.Result);
    EXPECT_EQ(module->GetPicture(c.Name.c_str(), c.Offset, c.Flag, info, bits, nullptr, 0), c.Result);
    EXPECT_EQ(info, 0u);
  }
  // A null block with a non-zero length must fail as a memory error, not be read.
  EXPECT_EQ(module->GetPicture(nullptr, 10, SPI_SOURCE_MEMORY, info, bits, nullptr, 0), SPI_MEMORY_ERROR);
  EXPECT_EQ(module->IsSupported("x.png", nullptr), 0);
}

// The log records each (num, done) report. After the (StopAt+1)-th report it answers 1: StopAt 0
// stops on the first report, and SIZE_MAX never stops.
struct TProgressLog {
  std::vector<std::pair<int32_t, int32_t>> Calls;
  size_t StopAt = SIZE_MAX;  // answer 1 on this call
  // The module passes `data` back unchanged, which carries the log's address through intptr_t.
  static int32_t Callback(int32_t num, int32_t done, intptr_t data) {
    auto* log = reinterpret_cast<TProgressLog*>(data);
    log->Calls.emplace_back(num, done);
    return log->Calls.size() > log->StopAt ? 1 : 0;
  }
};

TEST_F(ModuleBehaviour, EveryModuleReportsProgressAndStopsWhenTold) {
  for (const auto& [fixture, name] : kFixtures) {
    SCOPED_TRACE(fixture);
    const std::unique_ptr<TInSPI> module = OpenModule(name);
    ASSERT_TRUE(module);
    const std::vector<uint8_t> bytes = Fixture(fixture);
    const char* block = reinterpret_cast<const char*>(bytes.data());
    const auto length = static_cast<int32_t>(bytes.size());

    TProgressLog log;
    HLOCAL info = 0, bits = 0;
    ASSERT_EQ(module->GetPicture(block, length, SPI_SOURCE_MEMORY, info, bits, TProgressLog::Callback, reinterpret_cast<intptr_t>(&log)),
              SPI_SUCCESS);
    // TakePicture takes the result, so the successful call leaves no handle behind for the leak
    // check.
    TakePicture(info, bits);
    // At least a first report and a final one.
    ASSERT_GE(log.Calls.size(), 2u);
    EXPECT_EQ(log.Calls.front().first, 0);
    EXPECT_EQ(log.Calls.back().first, log.Calls.back().second) << "the last report is the whole";
    for (size_t i = 1; i < log.Calls.size(); ++i) EXPECT_GE(log.Calls[i].first, log.Calls[i - 1].first);

    // Stopping is tested on the first report and on the last. Calls.size() - 1 is the last
    // report's index, so the module must honour a stop even once all the work is done.
    for (size_t stopAt : {size_t{0}, log.Calls.size() - 1}) {
      TProgressLog stopping;
      stopping.StopAt = stopAt;
      EXPECT_EQ(module->GetPicture(block, length, SPI_SOURCE_MEMORY, info, bits, TProgressLog::Callback,
                                   reinterpret_cast<intptr_t>(&stopping)),
                SPI_ABORTED)
          << "stopped at report " << stopAt;
      EXPECT_EQ(info, 0u);
      // The answering report itself counts, so stopping at index k means exactly k + 1 reports.
      EXPECT_EQ(stopping.Calls.size(), stopAt + 1) << "no report after the stop";
    }
  }
}

TEST_F(ModuleBehaviour, JpegPicturesAreTurnedUprightByTheirExifOrientation) {
  const std::unique_ptr<TInSPI> module = OpenModule("ifjpeg");
  ASSERT_TRUE(module);
  const std::vector<uint8_t> jpeg = Fixture("picture.jpg");
  const TPixels stored = DecodeFromMemory(*module, jpeg).Pixels;
  ASSERT_EQ(stored.Width, 16);
  ASSERT_EQ(stored.Height, 12);
  for (uint16_t orientation = 1; orientation <= 8; ++orientation)
    for (bool bigEndian : {false, true}) {
      SCOPED_TRACE("orientation " + std::to_string(orientation) + (bigEndian ? " MM" : " II"));
      const std::vector<uint8_t> tagged = WithExifOrientation(jpeg, orientation, bigEndian);
      // Orientations 5 to 8 turn the picture a quarter, so width and height swap: 16×12 becomes
      // 12×16.
      const bool swapped = orientation >= 5;
      TPixels expected;
      expected.Width = swapped ? stored.Height : stored.Width;
      expected.Height = swapped ? stored.Width : stored.Height;
      expected.Argb.resize(stored.Argb.size());
      for (int y = 0; y < stored.Height; ++y)
        for (int x = 0; x < stored.Width; ++x) {
          const auto [ux, uy] = Upright(orientation, x, y, stored.Width, stored.Height);
          // Every stored pixel is placed where Upright moves it, in a buffer laid out with the
          // turned width.
          expected.Argb[static_cast<size_t>(uy) * expected.Width + ux] = stored.At(x, y);
        }
      EXPECT_TRUE(SamePixels(DecodeFromMemory(*module, tagged).Pixels, expected));
      TPictureInfo info{};
      ASSERT_EQ(module->GetPictureInfo(reinterpret_cast<const char*>(tagged.data()), static_cast<int32_t>(tagged.size()),
                                       SPI_SOURCE_MEMORY, info),
                SPI_SUCCESS);
      // The info must report the turned size too, not the stored one.
      EXPECT_EQ(info.Width, expected.Width);
      EXPECT_EQ(info.Height, expected.Height);
    }
  // An orientation out of range, or a damaged EXIF block, leaves the picture as stored.
  for (const std::vector<uint8_t>& odd : {WithExifOrientation(jpeg, 9, false), WithExifOrientation(jpeg, 0, true)})
    EXPECT_TRUE(SamePixels(DecodeFromMemory(*module, odd).Pixels, stored));
}

TEST_F(ModuleBehaviour, JpegPreviewIsTheLibrarysReducedDecodeAndOtherModulesHaveNone) {
  // The test skips if any of the three tools is missing.
  REQUIRE_TOOLS("convert", "cjpeg", "djpeg");
  RunTool("convert -size 1000x600 -seed 3 plasma:fractal " + Files / "large.ppm");
  RunTool("cjpeg -outfile " + Files / "large.jpg " + Files / "large.ppm");
  // The smallest of 1/2, 1/4 and 1/8 that keeps 256 pixels on the longer side.
  RunTool("djpeg -scale 1/2 -ppm -outfile " + Files / "ref.ppm " + Files / "large.jpg");
  const std::unique_ptr<TInSPI> module = OpenModule("ifjpeg");
  ASSERT_TRUE(module);
  // With a longer side of 1000, 1/4 would give 250, which is under 256. So 1/2, at 500×300, is the
  // preview that djpeg's reference must match.
  const TDecoded preview = DecodeFromMemory(*module, ReadBytes(Files / "large.jpg"), true);
  ASSERT_EQ(preview.Result, SPI_SUCCESS);
  EXPECT_TRUE(SamePixels(preview.Pixels, TPixels::FromNetpbm(Files / "ref.ppm")));

  // With previews asked for, the picture loader takes the reduced picture; small pictures come whole.
  TShippedModules modules;
  // With preview mode set, the loader asks for a module's preview where the module offers one.
  modules.Registry().SetGraphicPreview(true);
  EXPECT_EQ(LoadThroughPictureLoader(Files / "large.jpg").Pixels.Width, 500);
  spitest::WriteFile(Files / "small.jpg", Fixture("picture.jpg"));
  // The 16-pixel-wide fixture comes back whole even with previews turned on.
  EXPECT_EQ(LoadThroughPictureLoader(Files / "small.jpg").Pixels.Width, 16);
  spitest::WriteFile(Files / "a.png", Fixture("picture.png"));
  EXPECT_EQ(LoadThroughPictureLoader(Files / "a.png").Pixels.Width, 16) << "a module without GetPreview decodes whole";
  const std::unique_ptr<TInSPI> png = OpenModule("ifpng");
  HLOCAL info = 0, bits = 0;
  // The PNG module has no GetPreview, so calling it raises ESPIInvalidAPI.
  EXPECT_THROW(png->GetPreview("a.png", 0, SPI_SOURCE_FILE, info, bits, nullptr, 0), ESPIInvalidAPI);
}

TEST_F(ModuleBehaviour, HeifPicturesAreTurnedAsTheirFileSaysAndOfferTheirThumbnailAsPreview) {
  REQUIRE_TOOLS("convert", "heif-enc", "heif-convert");
  // This is the same plasma as Photo, without the blur.
  RunTool("convert -size 67x45 -seed 7 plasma:fractal -depth 8 " + Files / "photo.ppm");
  const TPixels photo = TPixels::FromNetpbm(Files / "photo.ppm");
  const std::unique_ptr<TInSPI> module = OpenModule("ifheif");
  ASSERT_TRUE(module);
  // EXIF's numbers: turned a quarter clockwise, mirrored, both, turned half.
  for (int orientation : {6, 2, 5, 3}) {
    SCOPED_TRACE("orientation " + std::to_string(orientation));
    const std::string path = Files / "turned.heic";
    // The 67×45 photo is written as HEIC carrying each orientation in turn.
    WriteHeic(photo, path, {.Orientation = orientation});
    RunTool("heif-convert " + path + " " + Files / "ref.png");
    const TPixels expected = TPixels::FromFile(Files / "ref.png");
    const bool swapped = orientation >= 5;
    // If heif-convert did not turn the picture, the comparison below would not test orientation at
    // all.
    ASSERT_EQ(expected.Width, swapped ? photo.Height : photo.Width) << "heif-convert applies the turn";
    EXPECT_TRUE(SamePixels(DecodeFromMemory(*module, ReadBytes(path)).Pixels, expected));
    TPictureInfo info{};
    ASSERT_EQ(module->GetPictureInfo(path.c_str(), 0, SPI_SOURCE_FILE, info), SPI_SUCCESS);
    EXPECT_EQ(info.Width, expected.Width);
    EXPECT_EQ(info.Height, expected.Height);
  }

  // heif-enc's thumbnail, 32 pixels on the longer side, is the preview; a file without one previews whole.
  RunTool("convert " + Files / "photo.ppm " + Files / "photo.png");
  RunTool("heif-enc -t 32 -q 80 " + Files / "photo.png -o " + Files / "thumbed.heic");
  const TDecoded preview = DecodeFromMemory(*module, ReadBytes(Files / "thumbed.heic"), true);
  ASSERT_EQ(preview.Result, SPI_SUCCESS);
  // A thumbnail of a 67×45 picture with 32 pixels on the longer side has a height of about
  // 32·45/67, or 21.5, hence at most 22.
  EXPECT_EQ(preview.Pixels.Width, 32);
  EXPECT_LE(preview.Pixels.Height, 22);
  // Without the preview flag, the whole 67-pixel-wide picture is decoded.
  EXPECT_EQ(DecodeFromMemory(*module, ReadBytes(Files / "thumbed.heic")).Pixels.Width, 67);
  // The fixture has no thumbnail, so its preview is the whole 16-wide picture.
  EXPECT_EQ(DecodeFromMemory(*module, Fixture("picture.heic"), true).Pixels.Width, 16);
  TShippedModules modules;
  modules.Registry().SetGraphicPreview(true);
  // In preview mode the loader takes the 32-wide thumbnail, not the full picture.
  EXPECT_EQ(LoadThroughPictureLoader(Files / "thumbed.heic").Pixels.Width, 32);
}

}  // namespace
