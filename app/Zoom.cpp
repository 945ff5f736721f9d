// Zoom: the fit is the default and every step returns to it (a resize keeps the zoom); + and - scale by a quarter around the
// pointer (or the picture area's centre), 1 shows one picture pixel on one physical screen pixel.
// While zoomed the zoom view stands in for the fitted rendering; the holder's picture is shared with
// it, never copied or enlarged.

#include "app/Form_Tovasel.h"
#include "app/ImageControl.h"
#include "app/ZoomView.h"
#include "platform/graphics/Bitmap.h"

#include <QCursor>

namespace {

constexpr double kZoomStep = 1.25;

}  // namespace

bool TForm_Tovasel::Zoomed() const { return ZoomView->isVisible(); }

double TForm_Tovasel::FitScale() const {
  const int width = Image1->Picture.Width();
  return width > 0 ? static_cast<double>(Image2->width()) / width : 0;
}

QPointF TForm_Tovasel::ZoomAnchor() const {
  const QPoint pointer = ScrollBox1->mapFromGlobal(QCursor::pos());
  return ScrollBox1->rect().contains(pointer) ? QPointF(pointer) : QRectF(ScrollBox1->rect()).center();
}

void TForm_Tovasel::ZoomIn() {
  if (Image2->width() <= 0) return;
  ZoomTo((Zoomed() ? ZoomView->Scale() : FitScale()) * kZoomStep, ZoomAnchor());
}

void TForm_Tovasel::ZoomOut() {
  if (Zoomed()) ZoomTo(ZoomView->Scale() / kZoomStep, ZoomAnchor());
}

void TForm_Tovasel::ZoomActualPixels() {
  if (Image2->width() > 0) ZoomTo(1.0 / devicePixelRatioF(), QRectF(ScrollBox1->rect()).center());
}

void TForm_Tovasel::ZoomFit() {
  if (!ZoomView->isVisible()) return;
  ZoomView->hide();
  ZoomView->Show(QImage(), 1, QPointF());
  Image2->show();
}

void TForm_Tovasel::ZoomTo(double Scale, QPointF Anchor) {
  const auto* picture = dynamic_cast<const TBitmap*>(Image1->Picture.Graphic());
  if (!picture || picture->Empty()) return;
  const double fit = FitScale();
  if (Scale <= fit * 1.0001) {
    ZoomFit();
    return;
  }
  // The picture point under the anchor stays under it.
  const QPointF under = Zoomed() ? ZoomView->PictureAt(Anchor) : (Anchor - QPointF(Image2->pos())) / fit;
  const QPointF viewCentre = QRectF(ScrollBox1->rect()).center();
  ZoomView->setGeometry(ScrollBox1->rect());
  ZoomView->Show(picture->Image(), Scale, under - (Anchor - viewCentre) / Scale);
  ZoomView->show();
  Image2->hide();
}

void TForm_Tovasel::KeepZoomOnResize() {
  myGazoRedraw(*Image1, *Image2);
  if (ZoomView->Scale() <= FitScale() * 1.0001) {
    ZoomFit();
    return;
  }
  ZoomView->setGeometry(ScrollBox1->rect());
  ZoomView->update();
}
