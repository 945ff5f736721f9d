/*
 * Keeps the control in step with its picture: any change to the picture repaints the control. A
 * paint draws a non-empty bitmap unscaled at the corner, or stretched, fitted with its aspect
 * ratio kept when Proportional is set. A mark frame is drawn last.
 */
#include "app/ImageControl.h"

#include "platform/graphics/Bitmap.h"
#include "viewer/FitSize.h"

#include <QPainter>

TImage::TImage(QWidget* Parent) : QWidget(Parent) {
  Picture.OnChange = [this](TPicture&) { update(); };
}

void TImage::SetMarked(bool Value) {
  if (FMarked == Value) return;
  FMarked = Value;
  update();
}

void TImage::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const auto* bitmap = dynamic_cast<const TBitmap*>(Picture.Graphic());
  if (bitmap && !bitmap->Empty()) {
    const QImage& image = bitmap->Image();
    if (!Stretch) {
      painter.drawImage(0, 0, image);
    } else {
      const QSize size = Proportional ? FitSize(image.width(), image.height(), width(), height()) : this->size();
      painter.setRenderHint(QPainter::SmoothPixmapTransform);
      painter.drawImage(QRect(QPoint(0, 0), size), image);
    }
  }
  if (FMarked) {
    constexpr int kFrame = 3;
    painter.setPen(QPen(palette().color(QPalette::Highlight), kFrame));
    // The 3-pixel pen is centred on the rectangle's edge, so insetting by 1 at top-left and 2 at
    // bottom-right keeps the frame inside the control.
    painter.drawRect(rect().adjusted(kFrame / 2, kFrame / 2, -(kFrame + 1) / 2, -(kFrame + 1) / 2));
  }
}
