#pragma once
// TSPIBitmap: the bitmap class behind every module extension. Loading a file or stream decodes it
// through the modules (or, for ".bmp" names, first reads it as a plain bitmap) and takes the decoded
// picture over as its own, in one step. Once loaded it is an ordinary bitmap.

#include "SPIGraphic.h"
#include "platform/graphics/Bitmap.h"

#include <functional>
#include <string>

using TSPILoadFromStreamWithNameEvent = std::function<void(TStream& Stream, const std::string& FileName)>;

class TSPIBitmap : public TBitmap {
  TV_GRAPHIC_CLASS(TSPIBitmap)

public:
  TSPIBitmap() = default;

  void Assign(const TPersistent* Source) override;
  using TBitmap::LoadFromFile;
  // Raises EInvalidGraphic "Susie Plugins could not decode" when neither the modules nor the plain
  // bitmap reader can load the source; the bitmap then keeps its picture. A module's preview will do
  // when Options ask for one.
  void LoadFromFile(const std::string& Filename, const TLoadOptions& Options) override;
  void LoadFromStream(TStream& Stream) override { LoadFromStreamWithName(Stream, ""); }
  virtual void AssignDecodedGraphic(std::unique_ptr<TGraphic> Graphic);
  virtual void LoadFromStreamWithName(TStream& Stream, const std::string& FileName);

  // Always this bitmap's own LoadFromStreamWithName: no other handler can be set.
  TSPILoadFromStreamWithNameEvent OnLoadFromStreamWithName() const;

private:
  TProgressEvent ForwardProgress();
  void LoadedProgress();
};
