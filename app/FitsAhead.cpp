/*
 * Fits are drawn on a private one-thread pool, and FDrawing holds the requests not yet answered so
 * that a second Prepare for the same picture and size is skipped. Each finished fit comes back to
 * the object's own thread through a queued call to Drawn. Drawn keeps it only if no Clear came in
 * between, holding at most kKept fits.
 */
#include "app/FitsAhead.h"

#include "platform/graphics/Canvas.h"

#include <algorithm>

// One thread, so at most one fit is drawn at a time.
TFitsAhead::TFitsAhead(QObject* Parent) : QObject(Parent) { FPool.setMaxThreadCount(1); }

TFitsAhead::~TFitsAhead() {
  FPool.clear();
  FPool.waitForDone();
}

void TFitsAhead::Prepare(const QImage& Picture, QSize Size) {
  if (Picture.isNull() || Size.isEmpty() || !Find(Picture, Size).isNull()) return;
  const std::pair<qint64, QSize> wanted{Picture.cacheKey(), Size};
  if (std::find(FDrawing.begin(), FDrawing.end(), wanted) != FDrawing.end()) return;
  FDrawing.push_back(wanted);
  // The generation of this moment travels with the job; Drawn compares it with FGeneration.
  FPool.start([this, Picture, Size, generation = FGeneration] {
    TFit fit{Picture.cacheKey(), Size, HalftoneStretched(Picture, Size)};
    // Handed to the window's thread; the destructor waits for this job, so the object is alive here.
    QMetaObject::invokeMethod(this, [this, generation, fit = std::move(fit)]() mutable { Drawn(generation, std::move(fit)); },
                              Qt::QueuedConnection);
  });
}

void TFitsAhead::Drawn(uint64_t Generation, TFit Fit) {
  // The request leaves FDrawing whether or not the fit is kept, so a later Prepare may ask again.
  const auto drawing = std::find(FDrawing.begin(), FDrawing.end(), std::pair{Fit.Picture, Fit.Size});
  if (drawing != FDrawing.end()) FDrawing.erase(drawing);
  // A fit requested before a Clear is dropped: it was asked at generation 0, Clear raised
  // FGeneration to 1, and Drawn(0, ...) returns here.
  if (Generation != FGeneration || Fit.Image.isNull()) return;
  FFits.push_back(std::move(Fit));
  // With kKept at 4, the fifth fit pushes out the first, the oldest.
  if (FFits.size() > kKept) FFits.pop_front();
}

QImage TFitsAhead::Find(const QImage& Picture, QSize Size) const {
  const auto fit = std::find_if(FFits.begin(), FFits.end(), [&](const TFit& Fit) {
    return Fit.Picture == Picture.cacheKey() && Fit.Size == Size;
  });
  return fit == FFits.end() ? QImage() : fit->Image;
}

void TFitsAhead::Clear() {
  // This drops only jobs that have not begun. A job already running still reaches Drawn, where its
  // stale generation discards it.
  FPool.clear();
  FFits.clear();
  FDrawing.clear();
  ++FGeneration;
}
