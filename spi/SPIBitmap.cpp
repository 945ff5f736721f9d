/*
 * Loads a file or stream through TSPIGraphic, with the parent bitmap class as the alternative
 * reader, tried first for names ending in ".bmp" in any case, then takes the result over: a
 * module-decoded picture is converted into this bitmap, and any other graphic is assigned. The
 * decoder's progress is forwarded except its ending, and one ending report with the bitmap's final
 * size goes out whether the load succeeds or throws. A static registration makes this the
 * registry's default graphic class and unregisters it at shutdown.
 */
#include "SPIBitmap.h"

#include "SPIRegistry.h"
#include "platform/files/PathText.h"
#include "platform/graphics/Picture.h"

#include <utility>

TV_DEFINE_GRAPHIC_CLASS(TSPIBitmap, &TBitmap::StaticClass())

namespace {

constexpr const char* kCouldNotDecode = "Susie Plugins could not decode";

// A palette handle owned until it is handed over.
struct TPaletteGuard {
  HPALETTE Handle = 0;
  // Deletes the palette on any exit, e.g. when ConvertToBitmap throws, unless Release handed it
  // on.
  ~TPaletteGuard() {
    if (Handle) DeleteObject(Handle);
  }
  HPALETTE Release() { return std::exchange(Handle, 0); }
};

// Plug-in extensions load as TSPIBitmap unless a program chooses another class before it searches.
struct TSPIBitmapRegistration {
  TSPIBitmapRegistration() {
    TPicture::FileFormatClass("bmp");  // the picture registry is made first, so it outlives this
    TSPIs::SetDefaultGraphic(&TSPIBitmap::StaticClass());
  }
  ~TSPIBitmapRegistration() { TPicture::UnregisterGraphicClass(TSPIBitmap::StaticClass()); }
} const SPIBitmapRegistration;

}  // namespace

TSPILoadFromStreamWithNameEvent TSPIBitmap::OnLoadFromStreamWithName() const {
  // The handler keeps a pointer to this bitmap, so it must not be called after the bitmap is gone.
  auto* self = const_cast<TSPIBitmap*>(this);
  return [self](TStream& Stream, const std::string& FileName) { self->LoadFromStreamWithName(Stream, FileName); };
}

TProgressEvent TSPIBitmap::ForwardProgress() {
  return [this](TGraphic&, TProgressStage Stage, int PercentDone, bool RedrawNow, const TRect& R, const std::string& Msg) {
    // The decoder's ending is held back; LoadedProgress sends the one ending report, with this
    // bitmap's size.
    if (Stage != TProgressStage::psEnding) Progress(*this, Stage, PercentDone, RedrawNow, R, Msg);
  };
}

void TSPIBitmap::LoadedProgress() {
  Progress(*this, TProgressStage::psEnding, 100, true, Rect(0, 0, Width(), Height()), "Loaded Graphic");
}

void TSPIBitmap::LoadFromFile(const std::string& Filename, const TLoadOptions& Options) {
  const TGraphicClass& alternative = *ClassType().Parent;
  const bool alternativeFirst = UpperCase(ExtensionPart(Filename)) == ".BMP";
  try {
    AssignDecodedGraphic(
        TSPIGraphic::CreateFromFile(Filename, alternative, alternativeFirst, ForwardProgress(), Options));
  } catch (...) {
    LoadedProgress();
    throw;
  }
  LoadedProgress();
}

void TSPIBitmap::LoadFromStreamWithName(TStream& Stream, const std::string& FileName) {
  const TGraphicClass& alternative = *ClassType().Parent;
  const bool alternativeFirst = UpperCase(ExtensionPart(FileName)) == ".BMP";
  try {
    AssignDecodedGraphic(
        TSPIGraphic::CreateFromStreamWithName(Stream, FileName, alternative, alternativeFirst, ForwardProgress()));
  } catch (...) {
    LoadedProgress();
    throw;
  }
  LoadedProgress();
}

void TSPIBitmap::AssignDecodedGraphic(std::unique_ptr<TGraphic> Graphic) {
  if (!Graphic) throw EInvalidGraphic(kCouldNotDecode);
  auto* decoded = dynamic_cast<TSPIGraphic*>(Graphic.get());
  if (!decoded) {
    Assign(Graphic.get());
    return;
  }
  TPaletteGuard palette;
  // The 4-bit palette is copied before the conversion and set only after the conversion returns.
  if (decoded->PixelFormatIs4bit()) palette.Handle = CopyPalette(decoded->Palette());
  decoded->ConvertToBitmap(*this);
  if (palette.Handle) SetPalette(palette.Release());
}

void TSPIBitmap::Assign(const TPersistent* Source) {
  const auto* decoded = dynamic_cast<const TSPIGraphic*>(Source);
  if (!decoded) {
    TBitmap::Assign(Source);
    return;
  }
  decoded->AssignToBitmap(*this);
  if (decoded->PixelFormatIs4bit()) SetPalette(CopyPalette(decoded->Palette()));
}
