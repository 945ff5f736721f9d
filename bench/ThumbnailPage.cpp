// The thumbnail strip on a page of large photos: the time from the command that shows the strip until
// all ten cells hold their pictures, the memory the cells hold then, and how responsive the window
// stayed meanwhile: the longest gap between two ticks of a 1 ms timer on the user-interface thread.
// Usage: tovasel_thumbnail_page FOLDER (at least ten pictures)

#include "app/Form_Tovasel.h"
#include "bench/BenchWindow.h"
#include "app/TovaselApplication.h"
#include "bench/ResidentMemory.h"
#include "platform/graphics/Bitmap.h"
#include "app/ImageControl.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

int FilledCells(const TForm_Tovasel& window) {
  return static_cast<int>(std::count_if(window.thumImage.begin(), window.thumImage.end(), [](TImage* cell) {
    return cell->Picture.Graphic() && !cell->Picture.Graphic()->Empty();
  }));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  TTovaselApplication application(argc, argv);
  TBenchWindow bench(argv[1]);
  TForm_Tovasel& window = bench.Window();

  QElapsedTimer clock, sinceTick;
  // Showing the strip shrinks the display panel, which draws the shown photo again: that gap is counted
  // apart from those between the cell loads.
  qint64 longestGap = 0, longestBeforeFirstCell = 0;
  long residentBefore = 0;
  QTimer ticks;
  ticks.setInterval(1);
  QObject::connect(&ticks, &QTimer::timeout, [&] {
    const qint64 gap = sinceTick.restart();
    const int filled = FilledCells(window);
    (filled == 0 ? longestBeforeFirstCell : longestGap) = std::max(filled == 0 ? longestBeforeFirstCell : longestGap, gap);
    if (filled < kThumbnailCells) return;
    const double elapsed = clock.nsecsElapsed() / 1e6;
    size_t cellBytes = 0;
    for (TImage* cell : window.thumImage)
      cellBytes += static_cast<size_t>(cell->Picture.Bitmap().Image().sizeInBytes());
    std::printf("ten cells shown after %.0f ms\n", elapsed);
    std::printf("cells hold %.1f KiB of pixels; resident memory grew by %.1f MiB\n", cellBytes / 1024.0,
                (ResidentKilobytes() - residentBefore) / 1024.0);
    std::printf("longest gap between handled events: %lld ms while the cells loaded, %lld ms before the first "
                "(the shown photo drawn again for the smaller panel)\n",
                static_cast<long long>(longestGap), static_cast<long long>(longestBeforeFirstCell));
    application.quit();
  });
  bench.ShowThen([&] {  // once the first picture is on screen
    residentBefore = ResidentKilobytes();
    clock.start();
    sinceTick.start();
    ticks.start();
    window.acThumbExecute();
  });
  return application.exec();
}
