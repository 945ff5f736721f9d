/*
 * Puts a saved window rectangle back onto the screens: it picks the screen the window covers most,
 * or the nearest one when it covers none, then shortens and moves the window on each axis so that
 * it fits there. The sums are done in int64_t and go back to int only after fitting a screen.
 */
#include "viewer/WindowPlacement.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr int64_t kInset = 50;

// One axis of a rectangle, wide enough that no sum of two int values overflows.
struct TSpan {
  int64_t Start;
  int64_t Length;
  int64_t End() const { return Start + Length; }
};

int64_t Overlap(TSpan a, TSpan b) {
  return std::max<int64_t>(0, std::min(a.End(), b.End()) - std::max(a.Start, b.Start));
}

// Zero when the spans overlap on this axis, else the empty stretch between them.
int64_t Gap(TSpan a, TSpan b) { return std::max<int64_t>({0, b.Start - a.End(), a.Start - b.End()}); }

// Cuts Window to Screen's length and moves it in when it stands out.
TSpan PlacedOn(TSpan window, TSpan screen) {
  window.Length = std::min(window.Length, screen.Length);
  if (window.Start < screen.Start || window.End() > screen.End())
    window.Start = screen.Start + std::min(kInset, screen.Length - window.Length);
  return window;
}

}  // namespace

QRect PlacedOnScreens(QPoint TopLeft, QSize Size, const std::vector<QRect>& Screens) {
  // A zero or negative size becomes 1.
  const TSpan x{TopLeft.x(), std::max(1, Size.width())};
  const TSpan y{TopLeft.y(), std::max(1, Size.height())};
  // With no screens only the size is adjusted.
  if (Screens.empty()) return QRect(TopLeft, QSize(int(x.Length), int(y.Length)));

  const auto spans = [](const QRect& screen) {
    return std::pair{TSpan{screen.x(), screen.width()}, TSpan{screen.y(), screen.height()}};
  };
  const QRect* chosen = &Screens.front();
  int64_t mostOverlap = 0;
  for (const QRect& screen : Screens) {
    const auto [sx, sy] = spans(screen);
    const int64_t overlap = Overlap(x, sx) * Overlap(y, sy);
    // Strictly greater, so on a tie the earlier screen stays chosen.
    if (overlap > mostOverlap) {
      mostOverlap = overlap;
      chosen = &screen;
    }
  }
  // No screen shares any area with the window, so the one at the least squared gap is taken, the
  // first on a tie.
  if (mostOverlap == 0) {
    const auto distance = [&](const QRect& screen) {
      const auto [sx, sy] = spans(screen);
      const double dx = double(Gap(x, sx));
      const double dy = double(Gap(y, sy));
      return dx * dx + dy * dy;
    };
    chosen = &*std::min_element(Screens.begin(), Screens.end(),
                                [&](const QRect& a, const QRect& b) { return distance(a) < distance(b); });
  }
  const auto [sx, sy] = spans(*chosen);
  const TSpan placedX = PlacedOn(x, sx);
  const TSpan placedY = PlacedOn(y, sy);
  return QRect(int(placedX.Start), int(placedY.Start), int(placedX.Length), int(placedY.Length));
}
