/*
 * Keeps one registry of graphic classes for the whole process, keyed by lower-case extension and
 * by clipboard format. A mutex guards it, and it is searched newest first, so a later registration
 * overrides an earlier one. TPicture owns one graphic. Install links that graphic's OnChange and
 * OnProgress to the picture's own events and then fires OnChange. Loading creates the registered
 * class and loads into a fresh object, and only a successful load is installed.
 */
#include "platform/graphics/Picture.h"

#include "platform/files/PathText.h"
#include "platform/graphics/Bitmap.h"
#include "platform/kernel/Exceptions.h"

#include <algorithm>
#include <mutex>

namespace {

struct TFileFormat {
  std::string Extension;
  std::string Description;
  const TGraphicClass* GraphicClass;
};

struct TClipboardFormat {
  uint16_t Format;
  const TGraphicClass* GraphicClass;
};

struct TFormatRegistry {
  std::mutex Mutex;
  std::vector<TFileFormat> FileFormats;
  std::vector<TClipboardFormat> ClipboardFormats;
};

// Units register their classes from static initialisers, so the registry must exist before any of
// them runs: it is made on first use, with the bitmap class that every program knows.
TFormatRegistry& Registry() {
  // The registry starts with TBitmap for "bmp" and for CF_BITMAP.
  static TFormatRegistry registry{{}, {{"bmp", "Bitmaps", &TBitmap::StaticClass()}}, {{CF_BITMAP, &TBitmap::StaticClass()}}};
  return registry;
}

// The extension without its dot, in lower case.
std::string ExtensionOf(const std::string& fileName) {
  const std::string extension = ExtensionPart(fileName);
  // The extension part starts with its dot, which substr(1) drops; a name without an extension
  // gives an empty string.
  return extension.empty() ? extension : LowerCase(extension.substr(1));
}

}  // namespace

void TPicture::RegisterFileFormat(const std::string& AExtension, const std::string& ADescription,
                                  const TGraphicClass& AGraphicClass) {
  TFormatRegistry& registry = Registry();
  std::lock_guard lock(registry.Mutex);
  registry.FileFormats.push_back({LowerCase(AExtension), ADescription, &AGraphicClass});
}

void TPicture::RegisterClipboardFormat(uint16_t AFormat, const TGraphicClass& AGraphicClass) {
  TFormatRegistry& registry = Registry();
  std::lock_guard lock(registry.Mutex);
  registry.ClipboardFormats.push_back({AFormat, &AGraphicClass});
}

void TPicture::UnregisterGraphicClass(const TGraphicClass& AClass) {
  TFormatRegistry& registry = Registry();
  std::lock_guard lock(registry.Mutex);
  // Through InheritsFrom, derived classes are removed along with AClass.
  std::erase_if(registry.FileFormats, [&](const TFileFormat& f) { return f.GraphicClass->InheritsFrom(AClass); });
  std::erase_if(registry.ClipboardFormats, [&](const TClipboardFormat& f) { return f.GraphicClass->InheritsFrom(AClass); });
}

const TGraphicClass* TPicture::FileFormatClass(const std::string& AExtension) {
  TFormatRegistry& registry = Registry();
  std::lock_guard lock(registry.Mutex);
  const std::string extension = LowerCase(AExtension);
  // The search runs newest first. For example, if "jpg" is registered twice, the second class is
  // returned.
  for (auto it = registry.FileFormats.rbegin(); it != registry.FileFormats.rend(); ++it)
    if (it->Extension == extension) return it->GraphicClass;
  return nullptr;
}

const TGraphicClass* TPicture::ClipboardFormatClass(uint16_t AFormat) {
  TFormatRegistry& registry = Registry();
  std::lock_guard lock(registry.Mutex);
  for (auto it = registry.ClipboardFormats.rbegin(); it != registry.ClipboardFormats.rend(); ++it)
    if (it->Format == AFormat) return it->GraphicClass;
  return nullptr;
}

std::vector<std::pair<std::string, std::string>> TPicture::FileFormats() {
  TFormatRegistry& registry = Registry();
  std::lock_guard lock(registry.Mutex);
  std::vector<std::pair<std::string, std::string>> formats;
  for (auto it = registry.FileFormats.rbegin(); it != registry.FileFormats.rend(); ++it)
    formats.emplace_back(it->Extension, it->Description);
  return formats;
}

TProgressEvent TPicture::ProgressForwarder() {
  return [this](TGraphic& sender, TProgressStage stage, int percent, bool redraw, const TRect& r, const std::string& msg) {
    // OnProgress is read at call time, so a handler set on the picture after installation still
    // receives events.
    if (OnProgress) OnProgress(sender, stage, percent, redraw, r, msg);
  };
}

void TPicture::Install(std::unique_ptr<TGraphic> graphic) {
  // Any previous graphic is destroyed here.
  FGraphic = std::move(graphic);
  if (FGraphic) {
    FGraphic->OnChange = [this](TGraphic&) {
      if (OnChange) OnChange(*this);
    };
    FGraphic->OnProgress = ProgressForwarder();
  }
  // OnChange fires even when the graphic is cleared.
  if (OnChange) OnChange(*this);
}

void TPicture::SetGraphic(const TGraphic* Value) {
  if (!Value) {
    Install(nullptr);
    return;
  }
  // Creating through the metaclass gives the copy the source's dynamic class before Assign copies
  // its contents.
  std::unique_ptr<TGraphic> copy = Value->ClassType().Create();
  copy->Assign(Value);
  Install(std::move(copy));
}

void TPicture::SetGraphic(std::unique_ptr<TGraphic> Value) { Install(std::move(Value)); }

TBitmap& TPicture::Bitmap() {
  // Any graphic that is not a TBitmap, or no graphic at all, is replaced by an empty bitmap, and
  // the old graphic is lost.
  if (auto* bitmap = dynamic_cast<TBitmap*>(FGraphic.get())) return *bitmap;
  Install(std::make_unique<TBitmap>());
  return static_cast<TBitmap&>(*FGraphic);
}

void TPicture::LoadFromFile(const std::string& FileName, const TLoadOptions& Options) {
  const std::string extension = ExtensionOf(FileName);
  const TGraphicClass* graphicClass = FileFormatClass(extension);
  if (!graphicClass) throw EInvalidGraphic("Unknown picture file extension (." + extension + ")");
  std::unique_ptr<TGraphic> graphic = graphicClass->Create();
  graphic->OnProgress = ProgressForwarder();
  // If loading throws, the new graphic is destroyed and FGraphic stays as it was.
  graphic->LoadFromFile(FileName, Options);
  Install(std::move(graphic));
}

void TPicture::SaveToFile(const std::string& FileName) {
  // With no graphic held, nothing is written.
  if (FGraphic) FGraphic->SaveToFile(FileName);
}

void TPicture::LoadFromClipboardFormat(uint16_t AFormat, HGLOBAL AData, HPALETTE APalette) {
  const TGraphicClass* graphicClass = ClipboardFormatClass(AFormat);
  // An unregistered format throws before any graphic is created, leaving the held one as it was.
  if (!graphicClass) throw EInvalidGraphic("Unsupported clipboard format");
  std::unique_ptr<TGraphic> graphic = graphicClass->Create();
  graphic->LoadFromClipboardFormat(AFormat, AData, APalette);
  Install(std::move(graphic));
}
