/*
 * Makes the DIB graphic load through the decoder modules. Each load tries the modules and the
 * plain DIB reader in an order chosen by the file extension, turns a decoded result into a DIB,
 * and takes it over through Assign. Progress from the attempt is passed on except its end stage,
 * which this graphic reports once, after success or failure alike. A static object unregisters the
 * class when the program ends.
 */
#include "SPIKpDIB.h"

#include "platform/files/PathText.h"
#include "platform/graphics/Picture.h"

#include <QGuiApplication>
#include <QScreen>

TV_DEFINE_GRAPHIC_CLASS(TSPIKpDIB, &TKpDIB::StaticClass())

namespace {

constexpr const char* kCouldNotDecode = "Susie Plugins could not decode";

struct TSPIKpDIBRegistration {
  TSPIKpDIBRegistration() { TPicture::FileFormatClass("bmp"); }  // the picture registry outlives this
  ~TSPIKpDIBRegistration() { TPicture::UnregisterGraphicClass(TSPIKpDIB::StaticClass()); }
} const SPIKpDIBRegistration;

}  // namespace

bool ScreenIs8BitOrLess() {
  static const bool answer = [] {
    // The cast is null when the application is not a GUI one or does not exist yet, and then no
    // screen is asked.
    const QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::primaryScreen() : nullptr;
    return screen && screen->depth() < 9;
  }();
  return answer;
}

void TSPIKpDIB::Changed() {
  const int bits = GetBitCount();
  // A palette is added only to 16-, 24- and 32-bit DIBs that lack one, and before the base Changed
  // runs, so anything notified sees it.
  if ((bits == 16 || bits == 24 || bits == 32) && !GetPalette() &&
      (FPaletteOption == sdpAllways || (FPaletteOption == sdpDev8bit && ScreenIs8BitOrLess())))
    CreateTrueColorPalette();
  TKpDIB::Changed();
}

void TSPIKpDIB::Assign(const TPersistent* Source) {
  if (const auto* decoded = dynamic_cast<const TSPIGraphic*>(Source)) {
    // The decoded graphic gives a TKpDIB copy of its picture, which the base Assign takes like any
    // other DIB.
    const std::unique_ptr<TGraphic> copy = decoded->CreateAndAssignToDIBFileReadableGraphic(TKpDIB::StaticClass());
    TKpDIB::Assign(copy.get());
    return;
  }
  // The palette option is carried over only from another TSPIKpDIB.
  if (const auto* dib = dynamic_cast<const TSPIKpDIB*>(Source)) FPaletteOption = dib->FPaletteOption;
  TKpDIB::Assign(Source);
}

TSPILoadFromStreamWithNameEvent TSPIKpDIB::OnLoadFromStreamWithName() const {
  // The handler calls the non-const load, so it holds a non-const pointer to this DIB.
  auto* self = const_cast<TSPIKpDIB*>(this);
  return [self](TStream& Stream, const std::string& FileName) { self->LoadFromStreamWithName(Stream, FileName); };
}

TProgressEvent TSPIKpDIB::ForwardProgress() {
  return [this](TGraphic&, TProgressStage Stage, int PercentDone, bool RedrawNow, const TRect& R, const std::string& Msg) {
    // The end stage is dropped here so that LoadedProgress sends the only one.
    if (Stage != TProgressStage::psEnding) Progress(*this, Stage, PercentDone, RedrawNow, R, Msg);
  };
}

void TSPIKpDIB::LoadedProgress() {
  Progress(*this, TProgressStage::psEnding, 100, true, Rect(0, 0, Width(), Height()), "Loaded Graphic");
}

void TSPIKpDIB::LoadFromFile(const std::string& Filename, const TLoadOptions& Options) {
  // Files named .BMP try the plain DIB reader first; every other extension tries the modules
  // first.
  const bool alternativeFirst = UpperCase(ExtensionPart(Filename)) == ".BMP";
  try {
    AssignDecodedGraphic(
        TSPIGraphic::CreateFromFile(Filename, TKpDIB::StaticClass(), alternativeFirst, ForwardProgress(), Options));
  } catch (...) {
    LoadedProgress();
    throw;
  }
  LoadedProgress();
}

void TSPIKpDIB::LoadFromStreamWithName(TStream& Stream, const std::string& FileName) {
  const bool alternativeFirst = UpperCase(ExtensionPart(FileName)) == ".BMP";
  try {
    AssignDecodedGraphic(TSPIGraphic::CreateFromStreamWithName(Stream, FileName, TKpDIB::StaticClass(),
                                                               alternativeFirst, ForwardProgress()));
  } catch (...) {
    LoadedProgress();
    throw;
  }
  LoadedProgress();
}

void TSPIKpDIB::AssignDecodedGraphic(std::unique_ptr<TGraphic> Graphic) {
  // A null graphic means neither the modules nor the DIB reader could load the source.
  if (!Graphic) throw EInvalidGraphic(kCouldNotDecode);
  if (auto* decoded = dynamic_cast<TSPIGraphic*>(Graphic.get())) {
    // Converting empties the loaded graphic, which is dropped at the end of this call anyway, and
    // spares a copy of its rows.
    const std::unique_ptr<TGraphic> converted = decoded->CreateAndConvertToDIBFileReadableGraphic(TKpDIB::StaticClass());
    Assign(converted.get());
    return;
  }
  Assign(Graphic.get());
}
