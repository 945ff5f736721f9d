/*
 * Loads a picture through the input modules into a data object, then serves it in three ways:
 * drawn straight from the decoded header and rows, handed to a bitmap as an image, or written out
 * as a BMP file image that other graphic classes read. Each load first releases the old data. On
 * any failure, or when the result is empty, it releases the data again, so a failed load leaves
 * the graphic empty. The Convert methods give the rows away and leave the graphic empty; the
 * Assign ones keep them. The static Create functions try this class and an alternative class in
 * turn.
 */
#include "SPIGraphic.h"

#include "SPIBmpFileStream.h"
#include "SPIDecodedImage.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"

#include <algorithm>
#include <cstdlib>

TV_DEFINE_GRAPHIC_CLASS(TSPIGraphic, nullptr)

namespace {

constexpr const char* kCouldNotDecode = "Susie Plugins could not decode";

}  // namespace

TSPIGraphic::~TSPIGraphic() { ReleaseData(); }

// The palette was built from the old colour table, and GetPalette builds one only while FPalette
// is 0; resetting it here makes the next picture build its own.
void TSPIGraphic::ReleaseData() {
  FData.reset();
  if (FPalette) DeleteObject(FPalette);
  FPalette = 0;
}

void TSPIGraphic::LoadFromFile(const std::string& FileName, const TLoadOptions& Options) {
  ReleaseData();
  FData = std::make_unique<TInSPIAbleFromFile>(*this, FileName);
  LoadData(Options.Preview);
}

void TSPIGraphic::LoadPreviewFromFile(const std::string& FileName) {
  ReleaseData();
  FData = std::make_unique<TInSPIAbleFromFile>(*this, FileName);
  LoadData(true, true);
}

void TSPIGraphic::LoadFromStreamWithName(TStream& Stream, const std::string& FileName) {
  ReleaseData();
  FData = std::make_unique<TInSPIAbleFromStream>(*this, Stream, FileName);
  LoadData(false);
}

// The progress handler is passed on before the load so the modules' progress reaches it. An empty
// result counts as a failure like any thrown error.
void TSPIGraphic::LoadData(bool Preview, bool PreviewOnly) {
  try {
    FData->OnProgress = OnProgress;
    FData->Load(Preview, PreviewOnly);
    if (FData->IsEmpty()) throw EInvalidGraphic(kCouldNotDecode);
  } catch (...) {
    ReleaseData();
    throw;
  }
  // Changed is reached only after a successful load.
  Changed();
}

HPALETTE TSPIGraphic::GetPalette() const {
  const TSPIDecodedLayout layout = Layout();
  // A true-colour picture with biClrUsed 0 has ColorCount 0, so it gets no palette.
  if (!FPalette && layout.ColorCount > 0) {
    // The entry count is capped at 256, because biClrUsed can ask for more colours than the
    // palette is built to hold.
    LOGPALETTE logPalette{0x300, static_cast<uint16_t>(std::min(layout.ColorCount, 256)), {}};
    // The colour table follows the 40-byte header, as the info size 40 + 4 × colours computed by
    // ReadDecodedLayout assumes.
    const auto* colors = reinterpret_cast<const RGBQUAD*>(static_cast<const uint8_t*>(FData->BMInfo()) + 40);
    for (int i = 0; i < logPalette.palNumEntries; ++i)
      logPalette.palPalEntry[i] = PALETTEENTRY{colors[i].rgbRed, colors[i].rgbGreen, colors[i].rgbBlue, 0};
    FPalette = CreatePalette(logPalette);
  }
  return FPalette;
}

bool TSPIGraphic::PixelFormatIs4bit() const { return Layout().BitCount == 4; }

void TSPIGraphic::Draw(TCanvas& ACanvas, const TRect& R) {
  if (GetEmpty()) return;
  const TSPIDecodedLayout layout = Layout();
  const HPALETTE palette = GetPalette();
  HPALETTE oldPalette = 0;
  if (palette) {
    oldPalette = ACanvas.SelectPalette(palette, true);
    ACanvas.RealizePalette();
  }
  const int oldMode = ACanvas.SetStretchBltMode(COLORONCOLOR);
  // The source rectangle counts rows upwards whatever the row order, so it is as high as the picture.
  ACanvas.StretchDIBits(R.Left, R.Top, R.Width(), R.Height(), 0, 0, layout.Width, std::abs(layout.Height),
                        FData->BMBits(), static_cast<size_t>(layout.BitsSize),
                        *static_cast<const BITMAPINFO*>(FData->BMInfo()), DIB_RGB_COLORS, ACanvas.CopyMode);
  ACanvas.SetStretchBltMode(oldMode);
  if (palette) ACanvas.SelectPalette(oldPalette, true);
}

// The stream reads FData's blocks in place, so FData must outlive every read from it.
std::unique_ptr<TStream> TSPIGraphic::DIBFileImage() const {
  const TSPIDecodedLayout layout = Layout();
  return std::make_unique<TSPIBmpFileStream>(FData->BMInfo(), layout.InfoSize, FData->BMBits(), layout.BitsSize);
}

void TSPIGraphic::SaveToStream(TStream& Stream) {
  if (GetEmpty()) return;
  const TSPIDecodedLayout layout = Layout();
  // The output is a file header built from the two sizes, then the header with its colour table,
  // then the rows, which is the BMP file order.
  const BITMAPFILEHEADER file = TSPIBmpFileStream::FileHeader(layout.InfoSize, layout.BitsSize);
  Stream.WriteBuffer(&file, sizeof(file));
  Stream.WriteBuffer(FData->BMInfo(), layout.InfoSize);
  Stream.WriteBuffer(FData->BMBits(), layout.BitsSize);
}

void TSPIGraphic::AssignToBitmap(TBitmap& Dest) const {
  if (GetEmpty()) throw EInvalidGraphic(kCouldNotDecode);
  // DecodedImage leaves the blocks with FData, so this graphic keeps its picture.
  TSPIDecodedImage decoded = DecodedImage(Layout(), FData->BMInfo(), FData->BMBits());
  Dest.TakeImage(std::move(decoded.Image), decoded.PixelFormat);
}

void TSPIGraphic::ConvertToBitmap(TBitmap& Dest) {
  if (GetEmpty()) throw EInvalidGraphic(kCouldNotDecode);
  const TSPIDecodedLayout layout = Layout();
  TSPIDecodedImage decoded;
  try {
    // TakeBits hands the pixel block over, and DecodedImageTakingRows frees it even when it fails;
    // what is left is the header, which ReleaseData drops.
    decoded = DecodedImageTakingRows(layout, FData->BMInfo(), FData->TakeBits());
  } catch (...) {
    ReleaseData();
    throw;
  }
  // FData no longer owns the rows, so dropping it here leaves the image alone.
  ReleaseData();
  Dest.TakeImage(std::move(decoded.Image), decoded.PixelFormat);
}

std::unique_ptr<TGraphic> TSPIGraphic::CreateAndAssignToDIBFileReadableGraphic(const TGraphicClass& DestClass) const {
  if (GetEmpty()) throw EInvalidGraphic(kCouldNotDecode);
  std::unique_ptr<TGraphic> graphic = DestClass.Create();
  if (auto* bitmap = dynamic_cast<TBitmap*>(graphic.get())) {
    AssignToBitmap(*bitmap);
  } else {
    // Read in place rather than through a copy in a memory stream: the pixel block can be large.
    graphic->LoadFromStream(*DIBFileImage());
  }
  return graphic;
}

std::unique_ptr<TGraphic> TSPIGraphic::CreateAndConvertToDIBFileReadableGraphic(const TGraphicClass& DestClass) {
  if (GetEmpty()) throw EInvalidGraphic(kCouldNotDecode);
  std::unique_ptr<TGraphic> graphic = DestClass.Create();
  if (auto* bitmap = dynamic_cast<TBitmap*>(graphic.get())) {
    ConvertToBitmap(*bitmap);
  } else {
    graphic->LoadFromStream(*DIBFileImage());
    // The release comes only after the stream has been read, because DIBFileImage reads FData's
    // blocks in place.
    ReleaseData();
  }
  return graphic;
}

std::unique_ptr<TGraphic> TSPIGraphic::CreateFromFile(const std::string& FileName, const TGraphicClass& AlternativeClass,
                                                      bool AlternativeFirst, const TProgressEvent& ProgressEvent,
                                                      const TLoadOptions& Options) {
  // This class is tried first unless AlternativeFirst swaps the two.
  const TGraphicClass* order[2] = {&StaticClass(), &AlternativeClass};
  if (AlternativeFirst) std::swap(order[0], order[1]);
  for (const TGraphicClass* graphicClass : order) {
    try {
      std::unique_ptr<TGraphic> graphic = graphicClass->Create();
      graphic->OnProgress = ProgressEvent;
      graphic->LoadFromFile(FileName, Options);
      return graphic;
    } catch (...) {
      // Whatever stopped this class, the other one may still read the file.
    }
  }
  // Both classes failed; their errors are dropped and the caller only sees that nothing was
  // returned.
  return nullptr;
}

std::unique_ptr<TGraphic> TSPIGraphic::CreateFromStreamWithName(TStream& Stream, const std::string& FileName,
                                                                const TGraphicClass& AlternativeClass,
                                                                bool AlternativeFirst,
                                                                const TProgressEvent& ProgressEvent) {
  // Each failed attempt rewinds to this position, so the next class reads the same bytes from the
  // start.
  const int64_t start = Stream.Position();
  const TGraphicClass* order[2] = {&StaticClass(), &AlternativeClass};
  if (AlternativeFirst) std::swap(order[0], order[1]);
  for (const TGraphicClass* graphicClass : order) {
    try {
      std::unique_ptr<TGraphic> graphic = graphicClass->Create();
      graphic->OnProgress = ProgressEvent;
      // Only this class can be given the file name; any other class reads the bare stream.
      if (auto* decoded = dynamic_cast<TSPIGraphic*>(graphic.get())) decoded->LoadFromStreamWithName(Stream, FileName);
      else graphic->LoadFromStream(Stream);
      return graphic;
    } catch (...) {
      Stream.SetPosition(start);
    }
  }
  return nullptr;
}
