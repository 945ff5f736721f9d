/*
 * TCanvas draws onto a QImage it does not own. Every drawing operation goes through
 * PaintOnSurface, which flips drawing vertically for bottom-up surfaces, paints indexed surfaces
 * on a true-colour copy and maps that back, and then fires OnChange. StretchImage uses the stretch
 * mode to choose between nearest-pixel drawing and HalftoneStretched, which area-averages
 * reductions. StretchDIBits decodes a DIB through DIBToImage and copies indexes directly when the
 * colour tables match. Palette calls only record the handle.
 */
#include "platform/graphics/Canvas.h"

#include "platform/graphics/AreaAverage.h"
#include "platform/graphics/DIBImage.h"

#include <QPainter>
#include <cstring>

// The pointer is borrowed, so the caller must keep the image alive while it is set.
void TCanvas::SetSurface(QImage* surface, bool bottomUp) {
  FSurface = surface;
  FBottomUp = bottomUp;
}

int TCanvas::SetStretchBltMode(int mode) {
  const int old = FStretchMode;
  FStretchMode = mode;
  return old;
}

// forceBackground has no effect.
HPALETTE TCanvas::SelectPalette(HPALETTE palette, bool) {
  const HPALETTE old = FPalette;
  FPalette = palette;
  return old;
}

// With no entry buffer, GetPaletteEntries returns the palette's entry count, which is reported as
// realised.
uint32_t TCanvas::RealizePalette() { return FPalette ? GetPaletteEntries(FPalette, 0, 0, nullptr) : 0; }

// QPainter cannot paint on indexed images: those are painted in true colour and mapped back to their
// own colour table, the nearest entry for each pixel.
template <class Paint>
void TCanvas::PaintOnSurface(Paint&& paint) {
  // With no surface nothing is drawn and OnChange is not called.
  if (!FSurface || FSurface->isNull()) return;
  const bool indexed = FSurface->format() == QImage::Format_Indexed8 || FSurface->format() == QImage::Format_Mono ||
                       FSurface->format() == QImage::Format_MonoLSB;
  QImage scratch;
  QImage* target = FSurface;
  if (indexed) {
    scratch = FSurface->convertToFormat(QImage::Format_RGB32);
    target = &scratch;
  }
  {
    // The painter lives in its own block, so painting has finished before the scratch copy is read
    // back.
    QPainter painter(target);
    if (FBottomUp) {
      // For bottom-up surfaces, y = 0 is drawn into the last row.
      painter.translate(0, target->height());
      painter.scale(1, -1);
    }
    paint(painter);
  }
  if (indexed) {
    // Written back row by row: the surface may be a view of memory it does not own.
    const QImage mapped = scratch.convertToFormat(FSurface->format(), FSurface->colorTable(), Qt::ThresholdDither | Qt::AvoidDither);
    // The shorter of the two row lengths is copied, so neither buffer is overrun.
    const size_t bytes = static_cast<size_t>(std::min(mapped.bytesPerLine(), FSurface->bytesPerLine()));
    for (int y = 0; y < FSurface->height(); ++y) std::memcpy(FSurface->scanLine(y), mapped.constScanLine(y), bytes);
  }
  if (OnChange) OnChange();
}

QImage HalftoneStretched(const QImage& Picture, QSize Size) {
  // Averaging is used only when neither side grows; for example, 100×50 to 40×80 enlarges the
  // height and so goes to smooth scaling.
  const bool reduces = Size.width() <= Picture.width() && Size.height() <= Picture.height();
  return reduces ? AreaAveraged(Picture, Size) : Picture.scaled(Size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void TCanvas::StretchImage(const TRect& dest, const QImage& image, const QRect& source) {
  if (image.isNull() || dest.Width() == 0 || dest.Height() == 0 || source.isEmpty()) return;
  PaintOnSurface([&](QPainter& painter) {
    const QRect target(std::min(dest.Left, dest.Right), std::min(dest.Top, dest.Bottom), std::abs(dest.Width()),
                       std::abs(dest.Height()));
    const bool mirrorX = dest.Width() < 0;
    const bool mirrorY = dest.Height() < 0;
    if (mirrorX || mirrorY) {
      // Mirrors about the target's centre. With left 10 and width 20, x maps to 40 - x, so 10
      // lands at 30 and 30 at 10.
      painter.translate(mirrorX ? target.left() * 2 + target.width() : 0, mirrorY ? target.top() * 2 + target.height() : 0);
      painter.scale(mirrorX ? -1 : 1, mirrorY ? -1 : 1);
    }
    // Source composition replaces the surface's pixels, alpha included, instead of blending over
    // them.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // A HALFTONE copy at the same size takes the plain path, since there is nothing to average.
    if (FStretchMode == HALFTONE && target.size() != source.size()) {
      // HalftoneStretched works on a whole picture, so the source rectangle is cut out first
      // unless it already covers the image.
      painter.drawImage(target.topLeft(), HalftoneStretched(source == image.rect() ? image : image.copy(source), target.size()));
    } else {
      // Every mode other than HALFTONE picks the nearest pixel.
      painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
      painter.drawImage(target, image, source);
    }
  });
}

int TCanvas::StretchDIBits(int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth,
                           int srcHeight, const void* bits, size_t bitsSize, const BITMAPINFO& info, uint32_t, uint32_t) {
  const QImage image = DIBToImage(info, bits, bitsSize);
  if (image.isNull()) return 0;
  // Source coordinates count rows from the bottom for bottom-up DIBs.
  const int top = info.bmiHeader.biHeight > 0 ? image.height() - ySrc - srcHeight : ySrc;
  const QRect source = QRect(xSrc, top, srcWidth, srcHeight).intersected(image.rect());
  if (source.isEmpty()) return 0;
  // A 1:1 copy of an indexed DIB onto an indexed surface of the same colours keeps the indexes.
  if (FSurface && FSurface->format() == QImage::Format_Indexed8 && destWidth == srcWidth && destHeight == srcHeight &&
      FSurface->colorTable() == image.colorTable() && !FBottomUp) {
    const QRect target = QRect(xDest, yDest, source.width(), source.height()).intersected(FSurface->rect());
    for (int y = 0; y < target.height(); ++y)
      std::memcpy(FSurface->scanLine(target.top() + y) + target.left(),
                  image.constScanLine(source.top() + (target.top() - yDest) + y) + source.left() + (target.left() - xDest),
                  static_cast<size_t>(target.width()));
    if (OnChange) OnChange();
    // The count returned is the source height after clipping to the image.
    return source.height();
  }
  StretchImage(Rect(xDest, yDest, xDest + destWidth, yDest + destHeight), image, source);
  return source.height();
}

void TCanvas::StretchDraw(const TRect& R, TGraphic& Graphic) { Graphic.Draw(*this, R); }

void TCanvas::Draw(int X, int Y, TGraphic& Graphic) {
  // Draws the graphic at its own size with its top-left at X, Y.
  Graphic.Draw(*this, Rect(X, Y, X + Graphic.Width(), Y + Graphic.Height()));
}

void TCanvas::FillRect(const TRect& R) {
  const uint32_t rgb = ColorToRGB(BrushColor);
  PaintOnSurface([&](QPainter& painter) {
    // On an indexed surface the fill colour becomes the nearest table entry.
    painter.fillRect(QRect(R.Left, R.Top, R.Width(), R.Height()), QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb)));
  });
}

TColor TCanvas::Pixel(int X, int Y) const {
  // For bottom-up surfaces, Y counts from the last row.
  if (!FSurface || !FSurface->valid(X, FBottomUp ? FSurface->height() - 1 - Y : Y)) return -1;
  const QRgb c = FSurface->pixel(X, FBottomUp ? FSurface->height() - 1 - Y : Y);
  // Alpha is dropped; for indexed surfaces the colour comes from the table entry.
  return static_cast<TColor>(RGB(static_cast<uint8_t>(qRed(c)), static_cast<uint8_t>(qGreen(c)), static_cast<uint8_t>(qBlue(c))));
}
