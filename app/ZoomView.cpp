#include "app/ZoomView.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

TZoomView::TZoomView(QWidget* Parent) : QWidget(Parent) { setCursor(Qt::OpenHandCursor); }

void TZoomView::Show(const QImage& Picture, double Scale, QPointF Centre) {
  FPicture = Picture;
  FScale = Scale;
  FCentre = Clamped(Centre);
  update();
}

QPointF TZoomView::Clamped(QPointF Centre) const {
  return QPointF(std::clamp(Centre.x(), 0.0, static_cast<double>(FPicture.width())),
                 std::clamp(Centre.y(), 0.0, static_cast<double>(FPicture.height())));
}

QPointF TZoomView::PictureAt(QPointF ViewPoint) const {
  return FCentre + (ViewPoint - QPointF(width(), height()) / 2) / FScale;
}

void TZoomView::paintEvent(QPaintEvent*) {
  if (FPicture.isNull() || FScale <= 0) return;
  // The part of the picture the view covers, and where that part lands in the view.
  const QRectF covered(PictureAt(QPointF(0, 0)), QSizeF(width(), height()) / FScale);
  const QRectF source = covered.intersected(QRectF(FPicture.rect()));
  if (source.isEmpty()) return;
  const QRectF target((source.topLeft() - covered.topLeft()) * FScale, source.size() * FScale);
  QPainter painter(this);
  // Scaled down, smoothing reads many picture pixels for each one shown: a drag moves by the nearest
  // pixel and the view is smoothed when it stops.
  painter.setRenderHint(QPainter::SmoothPixmapTransform, FScale < 1 && !FDragging);
  painter.drawImage(target, FPicture, source);
}

void TZoomView::mousePressEvent(QMouseEvent* Event) {
  if (Event->button() != Qt::LeftButton) return QWidget::mousePressEvent(Event);
  FDragging = true;
  FDragFrom = Event->position();
  setCursor(Qt::ClosedHandCursor);
}

void TZoomView::mouseMoveEvent(QMouseEvent* Event) {
  if (!FDragging) return QWidget::mouseMoveEvent(Event);
  FCentre = Clamped(FCentre - (Event->position() - FDragFrom) / FScale);
  FDragFrom = Event->position();
  update();
}

void TZoomView::mouseReleaseEvent(QMouseEvent* Event) {
  if (Event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(Event);
  FDragging = false;
  setCursor(Qt::OpenHandCursor);
  update();
}
