// Fit-to-window drawing: the whole picture, its aspect ratio kept, enlarged or reduced to the display
// panel, drawn from the hidden holder into the shown image with area-averaging resampling.

#include "app/Form_Tovasel.h"
#include "platform/graphics/Bitmap.h"
#include "viewer/FitSize.h"
#include "app/ImageControl.h"

void TForm_Tovasel::myGazoRedraw(TImage& imag1, TImage& imag2) {
  TBitmap& source = imag1.Picture.Bitmap();
  DrawFitted(source.Empty() ? QImage() : source.Image(), imag2);
}

void TForm_Tovasel::DrawFitted(const QImage& Source, TImage& Shown) {
  const QSize fitted = PanelFitSize(Source.size());
  Shown.move(0, 0);
  Shown.resize(fitted);
  TBitmap& target = Shown.Picture.Bitmap();
  // Transparent pixels stay transparent, so the panel's background shows through them.
  target.SetPixelFormat(Source.hasAlphaChannel() ? pf32bit : pf24bit);
  target.SetWidth(fitted.width());
  target.SetHeight(fitted.height());
  if (!fitted.isEmpty()) {
    TCanvas& canvas = target.Canvas();
    canvas.SetStretchBltMode(HALFTONE);
    // A fit drawn ahead is what the stretch would draw: it is drawn 1:1.
    const QImage ahead = FFitsAhead.Find(Source, fitted);
    const QImage& drawn = ahead.isNull() ? Source : ahead;
    canvas.StretchImage(Rect(0, 0, fitted.width(), fitted.height()), drawn, drawn.rect());
  }
  Shown.update();
}

QSize TForm_Tovasel::PanelFitSize(QSize Picture) const {
  return FitSize(Picture.width(), Picture.height(), pnlGamen->width(), pnlGamen->height());
}

void TForm_Tovasel::Panel1Resize() {
  if (firstShowDone) myGazoRedraw(*Image1, *Image2);
}

void TForm_Tovasel::pnlGamenResize() {
  if (!firstShowDone) return;
  if (Zoomed())
    KeepZoomOnResize();
  else
    ListBox1Click();
}
