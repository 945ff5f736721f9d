#pragma once
// TSPIGraphic: a graphic whose picture is what an input module decoded. It draws and measures that
// picture, hands it to a bitmap in one step, and writes it out as a BMP file image, from which any
// other graphic class that reads BMP files can take it.

#include "SPIAbleData.h"
#include "platform/graphics/Graphics.h"

#include <memory>
#include <string>

class TBitmap;

class TSPIGraphic : public TGraphic {
  TV_GRAPHIC_CLASS(TSPIGraphic)

public:
  TSPIGraphic() = default;
  ~TSPIGraphic() override;
  TSPIGraphic(const TSPIGraphic&) = delete;
  TSPIGraphic& operator=(const TSPIGraphic&) = delete;

  void Draw(TCanvas& ACanvas, const TRect& R) override;
  using TGraphic::LoadFromFile;
  // A module's preview will do when Options ask for one.
  void LoadFromFile(const std::string& FileName, const TLoadOptions& Options) override;
  // A module's own preview and nothing else: no module decodes the whole picture in its place. Raises
  // EInvalidGraphic when no module gives a preview of the file.
  void LoadPreviewFromFile(const std::string& FileName);
  void LoadFromStream(TStream& Stream) override { LoadFromStreamWithName(Stream, ""); }
  virtual void LoadFromStreamWithName(TStream& Stream, const std::string& FileName);
  // A BMP file image of the decoded picture; nothing for an empty graphic.
  void SaveToStream(TStream& Stream) override;
  void LoadFromClipboardFormat(uint16_t, HGLOBAL, HPALETTE) override {}
  void SaveToClipboardFormat(uint16_t&, HGLOBAL&, HPALETTE&) override {}

  bool PixelFormatIs4bit() const;
  // The picture as Dest's own, in one step and without a palette; this graphic keeps its picture.
  void AssignToBitmap(TBitmap& Dest) const;
  // The same, but Dest takes the rows over where it keeps them as they are, and this graphic lets go
  // of its picture.
  void ConvertToBitmap(TBitmap& Dest);
  // A new graphic of DestClass with this graphic's picture: a bitmap takes it as AssignToBitmap gives
  // it, any other class reads the BMP file image. This graphic keeps its picture.
  std::unique_ptr<TGraphic> CreateAndAssignToDIBFileReadableGraphic(const TGraphicClass& DestClass) const;
  // The same, the picture handed over as ConvertToBitmap does: this graphic is empty afterwards.
  std::unique_ptr<TGraphic> CreateAndConvertToDIBFileReadableGraphic(const TGraphicClass& DestClass);

  // The first of the decoding modules and AlternativeClass (in this order, or the other way round
  // when AlternativeFirst) that loads the source; none when neither can.
  static std::unique_ptr<TGraphic> CreateFromFile(const std::string& FileName, const TGraphicClass& AlternativeClass,
                                                  bool AlternativeFirst, const TProgressEvent& ProgressEvent,
                                                  const TLoadOptions& Options = {});
  static std::unique_ptr<TGraphic> CreateFromStreamWithName(TStream& Stream, const std::string& FileName,
                                                            const TGraphicClass& AlternativeClass,
                                                            bool AlternativeFirst, const TProgressEvent& ProgressEvent);

protected:
  bool GetEmpty() const override { return !FData || FData->IsEmpty(); }
  int GetWidth() const override { return Layout().Width; }
  // Negative for rows stored top-down, as the decoded header has it.
  int GetHeight() const override { return Layout().Height; }
  // The graphic keeps the handle; callers that keep it take a copy.
  HPALETTE GetPalette() const override;

private:
  // What the data read from the decoded header when it kept its blocks; all zero while empty.
  TSPIDecodedLayout Layout() const { return FData ? FData->Layout() : TSPIDecodedLayout{}; }
  void ReleaseData();
  void LoadData(bool Preview, bool PreviewOnly = false);
  // The BMP file image over the decoded blocks, read in place.
  std::unique_ptr<TStream> DIBFileImage() const;

  std::unique_ptr<TInSPIAbleData> FData;
  // Made from the colour table when first asked for.
  mutable HPALETTE FPalette = 0;
};
