#pragma once
// The picture looked at closer than the fit: a view over the shown picture at a scale of its own,
// centred on a point of the picture that a drag with the left button moves. It paints only the part
// of the picture it shows, scaled as it paints: no enlarged copy is ever held, so a 100-megapixel
// scan pans as smoothly as a photo.

#include <QImage>
#include <QPointF>
#include <QWidget>

class TZoomView : public QWidget {
public:
  explicit TZoomView(QWidget* Parent = nullptr);

  // Shows Picture (shared, not copied) at Scale (screen pixels a picture pixel, logical), centred on
  // Centre, in picture coordinates; the centre is kept inside the picture.
  void Show(const QImage& Picture, double Scale, QPointF Centre);
  double Scale() const { return FScale; }
  QPointF Centre() const { return FCentre; }
  // The picture point under a point of the view.
  QPointF PictureAt(QPointF ViewPoint) const;

protected:
  void paintEvent(QPaintEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;

private:
  QPointF Clamped(QPointF Centre) const;

  QImage FPicture;
  double FScale = 1;
  QPointF FCentre;
  bool FDragging = false;
  QPointF FDragFrom;
};
