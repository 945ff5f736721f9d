#pragma once
// Fits drawn ahead: while the user looks at a picture, each picture decoded ahead is fitted to the
// display panel on a thread of its own, so that a step to it only paints. A fit is found by its
// picture (QImage::cacheKey, which every share of the same pixels has) and its size: after a resize
// none is found and the window draws the fit as it always did. A few fits are kept, the oldest let
// go first.

#include <QImage>
#include <QObject>
#include <QSize>
#include <QThreadPool>

#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

class TFitsAhead : public QObject {
public:
  static constexpr size_t kKept = 4;

  explicit TFitsAhead(QObject* Parent = nullptr);
  // Waits for the fit being drawn, if any; those not begun are dropped.
  ~TFitsAhead() override;
  TFitsAhead(const TFitsAhead&) = delete;
  TFitsAhead& operator=(const TFitsAhead&) = delete;

  // Draws Picture's fit at Size on the fits' thread, unless it is drawn or being drawn already.
  void Prepare(const QImage& Picture, QSize Size);
  // The fit of Picture at Size drawn ahead; a null image when there is none (yet).
  QImage Find(const QImage& Picture, QSize Size) const;
  // Lets every fit go, and drops those still to be drawn.
  void Clear();
  // Whether a fit is being drawn or waits to be.
  bool Drawing() const { return !FDrawing.empty(); }

private:
  struct TFit {
    qint64 Picture;
    QSize Size;
    QImage Image;
  };

  void Drawn(uint64_t Generation, TFit Fit);

  QThreadPool FPool;
  std::deque<TFit> FFits;
  std::vector<std::pair<qint64, QSize>> FDrawing;
  // Raised by Clear, so that a fit begun before it is not kept.
  uint64_t FGeneration = 0;
};
