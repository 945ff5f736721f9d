#pragma once
// An image control: holds a picture and paints it at its top-left corner, unscaled, or with Stretch
// and Proportional as large as fits the control with its aspect ratio kept. Transparent pixels show
// the parent's background.

#include "platform/graphics/Picture.h"

#include <QWidget>

class TImage : public QWidget {
public:
  explicit TImage(QWidget* Parent = nullptr);

  TPicture Picture;
  bool Stretch = false;
  bool Proportional = false;

  // A marked image wears a frame in the highlight colour.
  bool Marked() const { return FMarked; }
  void SetMarked(bool Value);

protected:
  void paintEvent(QPaintEvent* Event) override;

private:
  bool FMarked = false;
};
