// Zoom and pan over a large picture: the window's time for one drag step (the move handled and the view
// painted again), the longest and the median of 200 steps, at one picture pixel a screen pixel and
// zoomed in a quarter from the fit (where the view scales down and smooths), and what the zoomed view
// adds to the resident memory. Usage: tovasel_zoom_pan PICTURE

#include "app/Form_Tovasel.h"
#include "bench/BenchWindow.h"
#include "app/TovaselApplication.h"
#include "bench/ResidentMemory.h"
#include "app/ZoomView.h"

#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

void Send(QWidget* target, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons) {
  QMouseEvent event(type, at, target->mapToGlobal(at), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(target, &event);
}

// Drags across the view in 200 steps of 12 pixels, back and forth, and prints the step times.
void Pan(TZoomView* view, const char* label) {
  std::vector<double> steps;
  QPointF at = QRectF(view->rect()).center();
  Send(view, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
  QElapsedTimer clock;
  for (int i = 0; i < 200; ++i) {
    clock.start();
    at += QPointF((i / 50) % 2 ? 12 : -12, (i / 25) % 2 ? 6 : -6);
    Send(view, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
    view->repaint();
    steps.push_back(clock.nsecsElapsed() / 1e6);
  }
  Send(view, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
  std::sort(steps.begin(), steps.end());
  std::printf("%s: a drag step %.1f ms median, %.1f ms longest (view %dx%d, scale %.3f)\n", label, steps[steps.size() / 2],
              steps.back(), view->width(), view->height(), view->Scale());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  TTovaselApplication application(argc, argv);
  // A window of a large screen's size: the view paints what it shows, so its size is the cost.
  TBenchWindow bench(argv[1], kLargeScreenSettings);
  TForm_Tovasel& window = bench.Window();
  bench.ShowThen([&] {  // once the first picture is on screen
    const long before = ResidentKilobytes();
    window.ZoomActualPixels();
    Pan(window.ZoomView, "one picture pixel a screen pixel");
    std::printf("resident memory grew by %.1f MiB while zoomed and panned\n", (ResidentKilobytes() - before) / 1024.0);
    window.ZoomFit();
    window.ZoomIn();
    Pan(window.ZoomView, "a quarter closer than the fit");
    application.quit();
  });
  return application.exec();
}
