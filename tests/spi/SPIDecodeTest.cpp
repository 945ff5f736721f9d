// Decoding through real modules: the candidates and their offsets, both sources, preview, progress
// and its stop answer, handle ownership, bad module output, and the graphic classes behind the
// picture loader.

#include "SPITestSupport.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Picture.h"
#include "spi/SPIBmp.h"
#include "spi/SPIs.h"
#include "support/BmpBuilder.h"

using namespace spitest;

namespace {

// One OnProgress call as recorded, minus the rectangle, so that tests can check the order of
// stages, percents and messages.
struct TProgressRecord {
  TProgressStage Stage;
  int Percent;
  bool Redraw;
  std::string Msg;
};

// A registry over copies of the named test modules, searched in that order.
class TModules {
public:
  // Each variant is copied under an index prefix, such as "0-plain.spi", which makes the file
  // names sort in the order given (for up to ten) and lets one variant appear more than once. The
  // Unicode switch is set before Search.
  explicit TModules(std::initializer_list<const char*> variants, bool unicode = false) {
    FSpis.SetEnabledUnicodeAPI(unicode);
    int n = 0;
    for (const char* variant : variants) FFolder.AddModule(variant, std::to_string(n++) + "-" + variant + ".spi");
    FSpis.Search(FFolder / "*.spi");
  }
  TSPIs& Registry() { return FSpis; }

private:
  // Declared before FSpis, so the registry is destroyed before the folder that holds its module
  // files.
  TScratchFolder FFolder;
  TSPIs FSpis;
};

// Drops the alpha byte, so a pixel can be compared with the 24-bit test colours.
uint32_t Rgb(QRgb c) { return c & 0xFFFFFF; }

// Each test gets its own scratch folder and call log. Save writes the picture there and returns
// the path.
class SPIDecoding : public THandleLeakCheck {
protected:
  TScratchFolder Files;
  TCallLog Log;

  std::string Save(const TTestPicture& picture, const std::string& name) const {
    picture.SaveTo(Files / name);
    return Files / name;
  }
};

// For indexed pictures the expected colour is looked up through the index the picture stores; at
// 24 bits Pixel already gives the colour.
TEST_F(SPIDecoding, EveryBitCountAndRowOrderLoadsThroughThePictureLoader) {
  const struct {
    const char* Variant;
    const char* Extension;
    uint16_t Bits;
  } cases[] = {{"plain", "tvp", 24}, {"plain", "tvp", 8}, {"plain", "tvq", 4}, {"plain", "tvpx", 1}, {"topdown", "tvd", 24}, {"topdown", "tvd", 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Variant) + " " + std::to_string(c.Bits));
    TModules modules{c.Variant};
    TTestPicture picture;
    picture.Width = 5;
    picture.Height = 3;
    picture.BitCount = c.Bits;
    if (c.Bits <= 8) {
      picture.Colors = {0x102030, 0xFFEEDD, 0x00FF00};
      if (c.Bits == 1) picture.Colors.resize(2);
      // The indexes cycle through the colours actually given. With 1 bit there are two colours, so
      // every index is 0 or 1.
      picture.Pixel = [n = picture.Colors.size()](uint32_t x, uint32_t y) { return (x + y) % n; };
    }
    TPicture loader;
    loader.LoadFromFile(Save(picture, std::string("a.") + c.Extension));
    auto* bitmap = dynamic_cast<TSPIBitmap*>(loader.Graphic());
    ASSERT_NE(bitmap, nullptr);
    ASSERT_EQ(bitmap->Width(), 5);
    ASSERT_EQ(bitmap->Height(), 3);
    for (uint32_t y = 0; y < 3; ++y)
      for (uint32_t x = 0; x < 5; ++x) {
        const uint32_t expected = c.Bits <= 8 ? picture.Colors[picture.Pixel(x, y)] : picture.Pixel(x, y);
        EXPECT_EQ(Rgb(bitmap->Image().pixel(static_cast<int>(x), static_cast<int>(y))), expected) << x << "," << y;
      }
    // A 4-bit picture keeps its colour table as the bitmap's palette.
    EXPECT_EQ(bitmap->Palette() != 0, c.Bits == 4);
    if (c.Bits == 4) {
      PALETTEENTRY entries[16];
      // Only the 3 colours given come back, not 16, so the palette is sized to the picture's
      // colour table.
      ASSERT_EQ(GetPaletteEntries(bitmap->Palette(), 0, 16, entries), 3u);
      EXPECT_EQ(entries[1].peRed, 0xFF);
      EXPECT_EQ(entries[1].peBlue, 0xDD);
    }
  }
}

// The plain 32-bit case writes zero in the fourth byte and must come out RGB32 and opaque. The
// top-down case writes alpha 0x80+y, which must survive as ARGB32. For example, x=1, y=2 gives
// 0x82010220.
TEST_F(SPIDecoding, ThirtyTwoBitRowsKeepTheirAlphaOrAreOpaqueWhenTheFourthByteIsUnused) {
  const struct {
    const char* Variant;
    const char* Extension;
    uint32_t Alpha;
    QImage::Format Format;
  } cases[] = {{"plain", "tvp", 0, QImage::Format_RGB32}, {"topdown", "tvd", 0x80, QImage::Format_ARGB32}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Variant);
    TModules modules{c.Variant};
    TTestPicture picture;
    picture.Width = 4;
    picture.Height = 3;
    picture.BitCount = 32;
    picture.Pixel = [alpha = c.Alpha](uint32_t x, uint32_t y) { return (alpha ? alpha + y : 0) << 24 | x << 16 | y << 8 | 0x20; };
    TPicture loader;
    loader.LoadFromFile(Save(picture, std::string("a.") + c.Extension));
    const QImage& image = dynamic_cast<TSPIBitmap&>(*loader.Graphic()).Image();
    ASSERT_EQ(image.format(), c.Format);
    for (uint32_t y = 0; y < 3; ++y)
      for (uint32_t x = 0; x < 4; ++x)
        EXPECT_EQ(image.pixel(static_cast<int>(x), static_cast<int>(y)),
                  c.Alpha ? picture.Pixel(x, y) : 0xFF000000u | picture.Pixel(x, y)) << x << "," << y;
  }
}

// The yardstick is the bitmap reading the BMP image that the decoded graphic writes: handed over
// directly, every layout must end as that reading makes it, in pixel format, colour table and pixels.
TEST_F(SPIDecoding, EveryLayoutReachesTheBitmapAsItsBmpImageReadsBack) {
  // Each variant is run at each bit count, and 1, 4 and 8 bits also go through a colour table.
  for (const char* variant : {"plain", "topdown"})
    for (const uint16_t bits : {1, 4, 8, 16, 24, 32}) {
      SCOPED_TRACE(std::string(variant) + " " + std::to_string(bits));
      TModules modules{variant};
      TTestPicture picture;
      picture.Width = 7;  // rows padded for every bit count
      picture.Height = 3;
      picture.BitCount = bits;
      if (bits <= 8) {
        picture.Colors = {0x102030, 0xFFEEDD, 0x00FF00};
        picture.Colors.resize(std::min<size_t>(3, size_t{1} << bits));
        // Indexes past the colours given too.
        picture.Pixel = [bits](uint32_t x, uint32_t y) { return (x * 5 + y * 3) % (1u << bits); };
      } else if (bits == 16) {
        // Mixes bits across the whole 16-bit word, the top bit included, so every channel field of
        // the format is exercised.
        picture.Pixel = [](uint32_t x, uint32_t y) { return (x * 0x1357 + y * 0x8421) & 0xFFFF; };
      } else if (bits == 32 && variant[0] == 't') {
        // Only the top-down 32-bit case carries varying alpha (0x40+x). The plain one keeps the
        // default Pixel.
        picture.Pixel = [](uint32_t x, uint32_t y) { return (0x40 + x) << 24 | x << 16 | y << 8 | 0x20; };
      }
      const std::string path = Save(picture, std::string("a.") + (variant[0] == 'p' ? "tvp" : "tvd"));
      // The reference is built by writing the graphic as a BMP into memory and reading it back
      // through TBitmap.
      TSPIGraphic graphic;
      graphic.LoadFromFile(path);
      TMemoryStream image;
      graphic.SaveToStream(image);
      image.SetPosition(0);
      TBitmap expected;
      expected.LoadFromStream(image);

      // Loaded, the rows taken over where they can be; assigned, the graphic keeping its picture.
      TPicture loader;
      loader.LoadFromFile(path);
      TSPIBitmap assigned;
      assigned.Assign(&graphic);
      // The bitmap from the loader and the assigned one are both held to that same reference.
      for (const TBitmap* bitmap : {static_cast<const TBitmap*>(loader.Graphic()), static_cast<const TBitmap*>(&assigned)}) {
        EXPECT_EQ(bitmap->PixelFormat(), expected.PixelFormat());
        EXPECT_EQ(bitmap->Image().format(), expected.Image().format());
        EXPECT_EQ(bitmap->Image().colorTable(), expected.Image().colorTable());
        EXPECT_TRUE(bitmap->Image() == expected.Image());
      }
    }
}

// The MacBinary file is refused by plain at both offsets, and by macbin at offset 0, before macbin
// accepts it at offset 128. len in the log is that offset, as flag=0 marks a file source.
TEST_F(SPIDecoding, EachCandidateGetsBothOffsetsBeforeTheNext) {
  TModules modules{"plain", "macbin"};
  TTestPicture picture;
  picture.Magic = "TVMB";
  picture.MacBinaryHeader = 128;
  const std::string path = Save(picture, "a.tvp");
  TSPIGraphic graphic;
  graphic.LoadFromFile(path);
  EXPECT_EQ(graphic.Width(), 3);
  EXPECT_EQ(Log.Lines(), (std::vector<std::string>{"plain IsSupported no", "plain IsSupported no", "macbin IsSupported no",
                                                   "macbin IsSupported yes", "macbin GetPictureInfo flag=0 len=128",
                                                   "macbin GetPicture flag=0 len=128"}));
  // Without MacBinary mode only the start of the file is tried.
  Log.Reset();
  // With MacBinary mode off, each module gets exactly one IsSupported call.
  modules.Registry().SetMacBinary(false);
  EXPECT_THROW(graphic.LoadFromFile(path), EInvalidGraphic);
  EXPECT_EQ(Log.Lines(), (std::vector<std::string>{"plain IsSupported no", "macbin IsSupported no"}));
}

// The file stream is left at position 40 on purpose. Both streams end up as flag=1 memory sources,
// and len is the whole stream less the 128-byte header, so the position plays no part.
TEST_F(SPIDecoding, StreamsAreHandedOverAsMemoryWholeWhateverTheirPosition) {
  TModules modules{"macbin"};
  TTestPicture picture;
  picture.Magic = "TVMB";
  picture.MacBinaryHeader = 128;
  const std::vector<uint8_t> bytes = picture.Bytes();
  TMemoryStream memory;
  memory.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  TFileStream file(Save(picture, "a.tvm"), fmOpenRead);
  file.SetPosition(40);
  for (TStream* stream : {static_cast<TStream*>(&memory), static_cast<TStream*>(&file)}) {
    Log.Reset();
    TSPIGraphic graphic;
    graphic.LoadFromStreamWithName(*stream, "");
    EXPECT_EQ(graphic.Width(), 3);
    EXPECT_EQ(Log.Lines().back(), "macbin GetPicture flag=1 len=" + std::to_string(bytes.size() - 128));
  }
}

// No TModules exists here, so there is no registry. The load still reports a start, a "seeking"
// message and a redrawing end at 100, then throws, and no module is ever called.
TEST_F(SPIDecoding, WithoutARegistryNothingIsTriedButProgressStillFrames) {
  Save(TTestPicture{}, "a.tvp");
  std::vector<TProgressRecord> progress;
  TSPIGraphic graphic;
  graphic.OnProgress = [&](TGraphic& sender, TProgressStage stage, int percent, bool redraw, const TRect&, const std::string& msg) {
    EXPECT_EQ(&sender, &graphic);
    progress.push_back({stage, percent, redraw, msg});
  };
  try {
    graphic.LoadFromFile(Files / "a.tvp");
    ADD_FAILURE() << "decoded";
  } catch (const EInvalidGraphic& e) {
    EXPECT_EQ(e.Message(), "Susie Plugins could not decode");
  }
  EXPECT_TRUE(graphic.Empty());
  ASSERT_EQ(progress.size(), 3u);
  EXPECT_EQ(progress[0].Msg, "Loading Graphic by Susie Plugin");
  EXPECT_EQ(progress[1].Msg, "Seeking enabled Susie Plugins");
  EXPECT_EQ(progress[2].Stage, TProgressStage::psEnding);
  EXPECT_EQ(progress[2].Percent, 100);
  EXPECT_TRUE(progress[2].Redraw);
  EXPECT_EQ(progress[2].Msg, "Loaded Graphic by Susie Plugin");
  EXPECT_TRUE(Log.Lines().empty());
}

// A 64-row picture makes the module report often. Index 2 names the copied module file, and the
// final running report is 99 before the end at 100.
TEST_F(SPIDecoding, ProgressOfOneLoad) {
  TModules modules{"plain"};
  TTestPicture picture;
  picture.Height = 64;
  std::vector<TProgressRecord> progress;
  TSPIGraphic graphic;
  graphic.OnProgress = [&](TGraphic&, TProgressStage stage, int percent, bool redraw, const TRect&, const std::string& msg) {
    progress.push_back({stage, percent, redraw, msg});
  };
  graphic.LoadFromFile(Save(picture, "a.tvp"));
  ASSERT_GT(progress.size(), 5u);
  EXPECT_EQ(progress[0].Stage, TProgressStage::psStarting);
  EXPECT_EQ(progress[2].Msg, "Loading by [0-plain.spi]");
  EXPECT_EQ(progress[3].Percent, 2);  // the module's first report, 0 of 64
  EXPECT_EQ(progress[progress.size() - 2].Percent, 99);
  // Every report between the loader's own frames is the module's: running, with no message and no
  // redraw.
  for (size_t i = 3; i + 1 < progress.size(); ++i) {
    EXPECT_EQ(progress[i].Stage, TProgressStage::psRunning);
    EXPECT_EQ(progress[i].Msg, "");
    EXPECT_FALSE(progress[i].Redraw);
  }
  EXPECT_EQ(progress.back().Msg, "Loaded Graphic by Susie Plugin");
}

TEST_F(SPIDecoding, AbortFromTheProgressHandlerStopsThatModuleAndTheNextIsTried) {
  TModules modules{"plain", "nopreview"};
  bool aborted = false;
  TSPIGraphic graphic;
  graphic.OnProgress = [&](TGraphic&, TProgressStage, int percent, bool, const TRect&, const std::string&) {
    // Throws only once, on the first report from inside a module (between 2 and 99), so the next
    // candidate can finish the load.
    if (percent >= 2 && percent < 100 && !aborted) {
      aborted = true;
      throw EAbort("stop");
    }
  };
  graphic.LoadFromFile(Save(TTestPicture{}, "a.tvp"));
  EXPECT_FALSE(graphic.Empty());
  const std::vector<std::string> lines = Log.Lines();
  // The module that declares the extension is asked first.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "nopreview GetPicture flag=0 len=0"), lines.end());
  EXPECT_EQ(lines.back(), "plain GetPicture flag=0 len=0");
}

TEST_F(SPIDecoding, AnyOtherExceptionOfTheProgressHandlerEndsTheLoad) {
  TModules modules{"plain", "nopreview"};
  std::vector<TProgressRecord> progress;
  TSPIGraphic graphic;
  graphic.OnProgress = [&](TGraphic&, TProgressStage stage, int percent, bool redraw, const TRect&, const std::string& msg) {
    progress.push_back({stage, percent, redraw, msg});
    // A non-abort exception propagates out of LoadFromFile. The graphic stays empty, yet the end
    // stage is still reported.
    if (percent == 2) throw EInvalidOperation("handler failed");
  };
  EXPECT_THROW(graphic.LoadFromFile(Save(TTestPicture{}, "a.tvp")), EInvalidOperation);
  EXPECT_TRUE(graphic.Empty());
  EXPECT_EQ(progress.back().Stage, TProgressStage::psEnding);
  // The module that declares the extension fails; the next one is not asked.
  EXPECT_EQ(Log.Lines().back(), "nopreview GetPicture flag=0 len=0");
  // rfind with position 0 is a prefix test: plain must never receive any Get call.
  for (const std::string& line : Log.Lines()) EXPECT_EQ(line.rfind("plain Get", 0), std::string::npos) << line;
}

TEST_F(SPIDecoding, TheForcedLoaderIsTheOnlyCandidate) {
  TModules modules{"plain", "nopreview"};
  // Plugins(1) is the second copy, nopreview. Every logged call, IsSupported included, must go to
  // it even though plain comes first.
  modules.Registry().SetGraphicForcedLoader(dynamic_cast<TInSPI*>(modules.Registry().Plugins(1)));
  TSPIGraphic graphic;
  graphic.LoadFromFile(Save(TTestPicture{}, "a.tvq"));
  for (const std::string& line : Log.Lines()) EXPECT_EQ(line.rfind("nopreview ", 0), 0u) << line;
}

// plain's preview is one pixel wide. nopreview has none, and the load falls back to the full
// 3-wide picture instead of failing.
TEST_F(SPIDecoding, PreviewIsAskedFirstWhenWantedAndMissingPreviewIsNoError) {
  const std::string path = Save(TTestPicture{}, "a.tvp");
  {
    TModules modules{"plain"};
    modules.Registry().SetGraphicPreview(true);
    TSPIGraphic graphic;
    graphic.LoadFromFile(path);
    EXPECT_EQ(graphic.Width(), 1);  // the module's preview is one pixel
    EXPECT_EQ(Log.Lines().back(), "plain GetPreview flag=0 len=0");
  }
  TModules modules{"nopreview"};
  modules.Registry().SetGraphicPreview(true);
  TSPIGraphic graphic;
  graphic.LoadFromFile(path);
  EXPECT_EQ(graphic.Width(), 3);
}

// A preview requested through TLoadOptions applies to that one load. The registry's GraphicPreview
// stays false, so the next plain load asks for the full picture.
TEST_F(SPIDecoding, APreviewAskedForOneLoadLeavesTheRegistrysSwitchAlone) {
  TModules modules{"plain"};
  const std::string path = Save(TTestPicture{}, "a.tvp");
  TPicture loader;
  loader.LoadFromFile(path, TLoadOptions{.Preview = true});
  EXPECT_EQ(loader.Width(), 1);
  EXPECT_EQ(Rgb(dynamic_cast<TSPIBitmap&>(*loader.Graphic()).Image().pixel(0, 0)), 0x563412u);  // the module's preview
  EXPECT_EQ(Log.Lines().back(), "plain GetPreview flag=0 len=0");
  EXPECT_FALSE(modules.Registry().GraphicPreview());
  // The next load asks nothing of the kind.
  loader.LoadFromFile(path);
  EXPECT_EQ(loader.Width(), 3);
  EXPECT_EQ(Log.Lines().back(), "plain GetPicture flag=0 len=0");
}

TEST_F(SPIDecoding, PictureInformationIsKeptAndItsTextFreed) {
  TModules modules{"plain", "infofail"};
  TSPIGraphic owner;
  TInSPIAbleFromFile withInfo(owner, Save(TTestPicture{}, "a.tvp"));
  withInfo.Load();
  // The record is packed: its fields are read by value.
  const auto field = [](auto value) { return value; };
  // The kept info carries the sides, depth and a text handle. Clear zeroes HInfo but leaves Width
  // as it was.
  EXPECT_FALSE(withInfo.PictureInfoIsEmpty());
  EXPECT_EQ(field(withInfo.PictureInfo().Width), 3);
  EXPECT_EQ(field(withInfo.PictureInfo().ColorDepth), 24);
  EXPECT_NE(field(withInfo.PictureInfo().HInfo), 0u);
  withInfo.Clear();
  EXPECT_EQ(field(withInfo.PictureInfo().HInfo), 0u);
  EXPECT_EQ(field(withInfo.PictureInfo().Width), 3);

  // A failing GetPictureInfo does not keep the picture from being decoded.
  TInSPIAbleFromFile withoutInfo(owner, Save(TTestPicture{}, "a.tvi"));
  // The .tvi file goes to infofail, whose GetPictureInfo fails. The picture still loads, and its
  // info stays empty.
  withoutInfo.Load();
  EXPECT_FALSE(withoutInfo.IsEmpty());
  EXPECT_TRUE(withoutInfo.PictureInfoIsEmpty());
}

TEST_F(SPIDecoding, AHeaderThatDisagreesWithItsBlocksIsAFailedDecode) {
  const std::string path = Save(TTestPicture{}, "a.tvb");
  // At each bit count, badsizes alone makes the load throw, and the bitmap stays empty.
  for (const uint16_t bits : {1, 8, 16, 24}) {
    SCOPED_TRACE(bits);
    TTestPicture picture;
    picture.BitCount = bits;
    if (bits <= 8) {
      picture.Colors = {0x102030, 0xFFEEDD};
      picture.Pixel = [](uint32_t x, uint32_t) { return x % 2; };
    }
    TModules modules{"badsizes"};
    TSPIBitmap bitmap;
    EXPECT_THROW(bitmap.LoadFromFile(Save(picture, "b.tvb")), EInvalidGraphic);
    EXPECT_TRUE(bitmap.Empty());
  }
  // The next candidate decodes what the lying one could not.
  TModules modules{"badsizes", "nopreview"};
  TSPIBitmap bitmap;
  bitmap.LoadFromFile(path);
  EXPECT_EQ(bitmap.Width(), 3);
}

TEST_F(SPIDecoding, BmpNamesAreReadAsPlainBitmapsFirst) {
  TModules modules{"nopreview"};
  TBmpBuilder bmp;
  bmp.FillRows(0x80);
  WriteFile(Files / "real.BMP", bmp.Bytes());
  WriteFile(Files / "real.tvp", bmp.Bytes());
  TSPIBitmap bitmap;
  bitmap.LoadFromFile(Files / "real.BMP");
  EXPECT_TRUE(Log.Lines().empty());
  bitmap.LoadFromFile(Files / "real.tvp");  // the modules first, then the bitmap reader
  EXPECT_EQ(Log.Lines(), (std::vector<std::string>{"nopreview IsSupported no", "nopreview IsSupported no"}));
  EXPECT_EQ(bitmap.Width(), 2);
  bitmap.LoadFromFile(Save(TTestPicture{}, "module.bmp"));
  EXPECT_EQ(bitmap.Width(), 3);
}

TEST_F(SPIDecoding, AFailedLoadKeepsThePreviousPictureAndStillReportsTheEnd) {
  TModules modules{"plain"};
  TSPIBitmap bitmap;
  bitmap.LoadFromFile(Save(TTestPicture{}, "a.tvp"));
  std::vector<TProgressRecord> progress;
  // On the end stage the rectangle still spans the 3-wide picture kept from the earlier load.
  bitmap.OnProgress = [&](TGraphic& sender, TProgressStage stage, int percent, bool redraw, const TRect& r, const std::string& msg) {
    EXPECT_EQ(&sender, &bitmap);
    if (stage == TProgressStage::psEnding) {
      EXPECT_EQ(r.Right, 3);
    }
    progress.push_back({stage, percent, redraw, msg});
  };
  // A five-byte file, too short for the module to decode, so every candidate fails.
  WriteFile(Files / "broken.tvp", {'T', 'V', 'P', 'X', 1});
  try {
    bitmap.LoadFromFile(Files / "broken.tvp");
    ADD_FAILURE() << "loaded";
  } catch (const EInvalidGraphic& e) {
    EXPECT_EQ(e.Message(), "Susie Plugins could not decode");
  }
  EXPECT_EQ(bitmap.Width(), 3);
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back().Msg, "Loaded Graphic");
  // The inner ends are not passed on: one end, the bitmap's own.
  EXPECT_EQ(std::count_if(progress.begin(), progress.end(), [](auto& p) { return p.Stage == TProgressStage::psEnding; }), 1);
}

TEST_F(SPIDecoding, WideFormsTakeTheNameAsUtf16) {
  // With the Unicode API switched on, a non-ASCII file name reaches the module through
  // GetPictureW.
  TModules modules({"plain"}, true);
  TPicture loader;
  loader.LoadFromFile(Save(TTestPicture{}, "写真.tvp"));
  EXPECT_EQ(loader.Width(), 3);
  EXPECT_EQ(Log.Lines().back(), "plain GetPictureW flag=0 len=0");
}

TEST_F(SPIDecoding, TheBmpImageWrittenHasTheDecodedLayout) {
  const struct {
    const char* Variant;
    const char* Name;
    uint16_t Bits;
    size_t Colors;
    int32_t Height;
  } cases[] = {{"plain", "a.tvp", 24, 0, 2}, {"plain", "a.tvp", 8, 3, 2}, {"topdown", "a.tvd", 24, 0, -2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name + std::to_string(c.Bits));
    TModules modules{c.Variant};
    TTestPicture picture;
    picture.BitCount = c.Bits;
    picture.Colors.assign(c.Colors, 0x123456);
    if (c.Bits == 8) picture.Pixel = [](uint32_t, uint32_t) { return 1u; };
    TSPIGraphic graphic;
    graphic.LoadFromFile(Save(picture, c.Name));
    EXPECT_EQ(graphic.Height(), c.Height);
    TMemoryStream out;
    graphic.SaveToStream(out);
    const size_t info = 40 + 4 * c.Colors;
    const size_t bits = static_cast<size_t>(DIBRowBytes(3, c.Bits)) * 2;
    ASSERT_EQ(out.Size(), static_cast<int64_t>(14 + info + bits));
    BITMAPFILEHEADER file;
    BITMAPINFOHEADER head;
    // The headers are copied out of the stream, and their fields then into locals, so nothing
    // binds to a packed field.
    std::memcpy(&file, out.Memory(), sizeof file);
    std::memcpy(&head, out.Memory() + 14, sizeof head);
    const uint16_t type = file.bfType;
    const uint32_t size = file.bfSize, offBits = file.bfOffBits;
    const int32_t height = head.biHeight;
    EXPECT_EQ(type, kBitmapFileType);
    EXPECT_EQ(size, 14 + info + bits);
    EXPECT_EQ(offBits, 14 + info);
    EXPECT_EQ(height, c.Height);
  }
}

// A 3×2 surface receives the whole picture. Its top-left and bottom-right pixels must match the
// picture in both row orders.
TEST_F(SPIDecoding, DrawingShowsThePictureUprightInEitherRowOrder) {
  for (const char* variant : {"plain", "topdown"}) {
    SCOPED_TRACE(variant);
    TModules modules{variant};
    TSPIGraphic graphic;
    graphic.LoadFromFile(Save(TTestPicture{}, std::string("a.") + (variant[0] == 'p' ? "tvp" : "tvd")));
    QImage surface(3, 2, QImage::Format_RGB32);
    surface.fill(0);
    TCanvas canvas;
    canvas.SetSurface(&surface);
    graphic.Draw(canvas, Rect(0, 0, 3, 2));
    EXPECT_EQ(Rgb(surface.pixel(0, 0)), TTestPicture{}.Pixel(0, 0));
    EXPECT_EQ(Rgb(surface.pixel(2, 1)), TTestPicture{}.Pixel(2, 1));
  }
}

// Assign leaves the source graphic holding its picture. Converting to a DIB-readable graphic moves
// the picture out and leaves the source empty.
TEST_F(SPIDecoding, AssigningCopiesAndConvertingEmptiesTheDecodedGraphic) {
  TModules modules{"plain"};
  TSPIGraphic graphic;
  graphic.LoadFromFile(Save(TTestPicture{}, "a.tvp"));
  TSPIBitmap bitmap;
  bitmap.Assign(&graphic);
  EXPECT_EQ(bitmap.Width(), 3);
  EXPECT_FALSE(graphic.Empty());
  const std::unique_ptr<TGraphic> converted = graphic.CreateAndConvertToDIBFileReadableGraphic(TBitmap::StaticClass());
  EXPECT_EQ(converted->Width(), 3);
  EXPECT_TRUE(graphic.Empty());
}

// Whether another handler can be offered to the event at all.
template <class T>
concept HandlerCanBeSet = requires(T& graphic) { graphic.SetOnLoadFromStreamWithName(TSPILoadFromStreamWithNameEvent{}); };

// The concept checks at compile time that no setter accepts another handler. The handler that is
// exposed can still be called directly and decodes the stream.
TEST_F(SPIDecoding, LoadFromStreamWithNameCannotBeRedirected) {
  static_assert(!HandlerCanBeSet<TSPIBitmap>);
  TModules modules{"plain"};
  TSPIBitmap bitmap;
  const std::vector<uint8_t> bytes = TTestPicture{}.Bytes();
  TReadOnlyMemoryStream stream(bytes.data(), bytes.size());
  bitmap.OnLoadFromStreamWithName()(stream, "a.tvp");
  EXPECT_EQ(bitmap.Width(), 3);
}

}  // namespace
