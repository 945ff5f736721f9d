// The DIB library's graphic loading through the modules, with its palette options.

#include "SPITestSupport.h"
#include "spi/SPIKpDIB.h"
#include "spi/SPIs.h"

using namespace spitest;

namespace {

class SPIKpDIBLoading : public THandleLeakCheck {
protected:
  TScratchFolder Files;
};

// Four cases over two files: "a.tvp" is the default 24-bit 3×2 picture and "b.tvp" an 8-bit one
// with a two-entry palette. With sdpNone, and with sdpDev8bit on a screen deeper than 8 bits, the
// true-colour picture gets no palette. sdpAllways gives it one of unfixed size. The indexed
// picture keeps its two colours.
TEST_F(SPIKpDIBLoading, PaletteOptionsDecideWhetherTrueColourGetsAPalette) {
  TSPIs spis;
  spis.Add(CreateSPIFromFile(ModulePath("plain"), false));
  TTestPicture picture;
  picture.SaveTo(Files / "a.tvp");
  TTestPicture indexed;
  indexed.BitCount = 8;
  indexed.Colors = {0x112233, 0x445566};
  // Column indices alternate 0, 1, 0, so both palette entries are used.
  indexed.Pixel = [](uint32_t x, uint32_t) { return x % 2; };
  indexed.SaveTo(Files / "b.tvp");

  // The sdpDev8bit case expecting no palette relies on this precondition.
  EXPECT_FALSE(ScreenIs8BitOrLess());  // the offscreen screen has 32 bits
  const struct {
    TSPIKpDIBPaletteOption Option;
    const char* File;
    int Colors;  // of the loaded DIB's palette
  } cases[] = {{sdpNone, "a.tvp", 0}, {sdpDev8bit, "a.tvp", 0}, {sdpAllways, "a.tvp", -1}, {sdpAllways, "b.tvp", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.File + std::to_string(c.Option));
    TSPIKpDIB dib;
    // Each fresh object is checked for the sdpDev8bit default before the case's option replaces
    // it.
    EXPECT_EQ(dib.PaletteOption(), sdpDev8bit);
    dib.SetPaletteOption(c.Option);
    dib.LoadFromFile(Files / c.File);
    EXPECT_EQ(dib.Width(), 3);
    // A Colors of -1 marks the sdpAllways true-colour case, where only a non-empty palette is
    // required.
    if (c.Colors >= 0) EXPECT_EQ(dib.GetPaletteSize(), c.Colors);
    else EXPECT_GT(dib.GetPaletteSize(), 0);
    EXPECT_EQ(dib.GetBitCount(), c.File[0] == 'a' ? 24 : 8);
  }
}

// Assign takes the source's option before its picture, so the copy is rebuilt under sdpAllways
// even though the copy itself was set to sdpNone.
TEST_F(SPIKpDIBLoading, AssigningPassesTheOptionOnBeforeThePicture) {
  TSPIs spis;
  spis.Add(CreateSPIFromFile(ModulePath("plain"), false));
  TTestPicture{}.SaveTo(Files / "a.tvp");
  TSPIKpDIB source;
  source.SetPaletteOption(sdpNone);
  source.LoadFromFile(Files / "a.tvp");
  // Changing the option after loading leaves the source's already built DIB without a palette.
  source.SetPaletteOption(sdpAllways);
  TSPIKpDIB copy;
  copy.SetPaletteOption(sdpNone);
  copy.Assign(&source);
  EXPECT_EQ(copy.PaletteOption(), sdpAllways);
  EXPECT_GT(copy.GetPaletteSize(), 0);   // the copy's Changed followed the source's option
  EXPECT_EQ(source.GetPaletteSize(), 0);  // and the source is not touched

  // The second half assigns from a plain decoded graphic instead of another DIB.
  TSPIGraphic decoded;
  decoded.LoadFromFile(Files / "a.tvp");
  TSPIKpDIB fromDecoded;
  fromDecoded.SetPaletteOption(sdpNone);
  fromDecoded.Assign(&decoded);
  // For the default pixel at (2, 1): red 0x80, green 0x80 and blue 0x20 give 0x808020, so the
  // expected value is 0x208080.
  const uint32_t rgb = TTestPicture{}.Pixel(2, 1);
  // A true-colour pixel reads as a colour value: red in the low byte.
  EXPECT_EQ(fromDecoded.GetPixels(2, 1), static_cast<int32_t>((rgb >> 16) | (rgb & 0xFF00) | (rgb & 0xFF) << 16));
  // Assign reads the source without emptying it.
  EXPECT_FALSE(decoded.Empty());
}

// The preview request holds for one load only: the registry's GraphicPreview stays off, and the
// next plain load gives the full width again.
TEST_F(SPIKpDIBLoading, APreviewCanBeAskedForOneLoad) {
  TSPIs spis;
  spis.Add(CreateSPIFromFile(ModulePath("plain"), false));
  TTestPicture{}.SaveTo(Files / "a.tvp");
  TSPIKpDIB dib;
  dib.LoadFromFile(Files / "a.tvp", TLoadOptions{.Preview = true});
  EXPECT_EQ(dib.Width(), 1);  // the module's preview
  EXPECT_FALSE(spis.GraphicPreview());
  dib.LoadFromFile(Files / "a.tvp");
  EXPECT_EQ(dib.Width(), 3);
}

TEST_F(SPIKpDIBLoading, BmpNamesGoToTheDIBReaderAndFailuresKeepThePicture) {
  TSPIs spis;
  spis.Add(CreateSPIFromFile(ModulePath("plain"), false));
  TTestPicture{}.SaveTo(Files / "a.tvp");
  TSPIKpDIB dib;
  dib.SetPaletteOption(sdpNone);
  dib.LoadFromFile(Files / "a.tvp");
  TMemoryStream bmp;
  // Saving the DIB writes BMP data, which loads back from a ".bmp" name with the original height
  // of 2.
  dib.SaveToStream(bmp);
  bmp.SaveToFile(Files / "copy.bmp");
  TSPIKpDIB fromBmp;
  fromBmp.LoadFromFile(Files / "copy.bmp");
  EXPECT_EQ(fromBmp.Height(), 2);

  // Three bytes that no module decodes make the load throw EInvalidGraphic, and the DIB keeps its
  // earlier 3-wide picture.
  WriteFile(Files / "broken.tvp", {1, 2, 3});
  try {
    dib.LoadFromFile(Files / "broken.tvp");
    ADD_FAILURE() << "loaded";
  } catch (const EInvalidGraphic& e) {
    EXPECT_EQ(e.Message(), "Susie Plugins could not decode");
  }
  EXPECT_EQ(dib.Width(), 3);
}

}  // namespace
