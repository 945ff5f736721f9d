// The window's event loop while a picture becomes the wallpaper: a timer ticks every millisecond, and
// the longest gap between two ticks from the command to its message is the time the window could not
// answer the user. Two ways, one per run: "command" presses K (the file is written and the desktop
// asked on a pool thread), "inline" does the same work on the window's thread, as the command did
// before. Usage: tovasel_wallpaper_gap PICTURE command|inline

#include "app/Form_Tovasel.h"
#include "bench/BenchWindow.h"
#include "app/ImageControl.h"
#include "app/TovaselApplication.h"
#include "platform/desktop/MessageBox.h"
#include "platform/desktop/Wallpaper.h"
#include "platform/graphics/Bitmap.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

void InlineWallpaper(TForm_Tovasel& window) {
  const std::string path = window.Model.WallpaperFileName();
  window.Image1->Picture.Bitmap().SaveToFile(path + ".part");
  std::filesystem::rename(path + ".part", path);
  const TWallpaperResult result = SetDesktopWallpaper(path);
  ShowMessageBox(kMessageTitle, result.Outcome == TWallpaperOutcome::Set ? "set" : result.Reason, TMessageBoxIcon::Information);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || (std::strcmp(argv[2], "command") != 0 && std::strcmp(argv[2], "inline") != 0)) return 2;
  const bool inlineWork = std::strcmp(argv[2], "inline") == 0;
  TTovaselApplication application(argc, argv);
  TBenchWindow bench(argv[1], kLargeScreenSettings);
  TForm_Tovasel& window = bench.Window();

  QElapsedTimer clock;
  qint64 lastTick = 0, longestGap = 0, messageAt = -1;
  std::string message;
  QTimer ticker;
  ticker.setInterval(1);
  ticker.setTimerType(Qt::PreciseTimer);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    const qint64 now = clock.nsecsElapsed();
    longestGap = std::max(longestGap, now - lastTick);
    lastTick = now;
    if (messageAt >= 0) application.quit();
  });
  SetMessageBoxHandler([&](const std::string&, const std::string& text, TMessageBoxIcon) {
    message = text;
    messageAt = clock.nsecsElapsed();
  });
  bench.ShowThen([&] {  // once the first picture is on screen
    clock.start();
    lastTick = 0;
    ticker.start();
    if (inlineWork) {
      InlineWallpaper(window);
    } else {
      // Where the platform delivers a key: to the focused control, else to the window.
      QWidget* focus = QApplication::focusWidget();
      QKeyEvent press(QEvent::KeyPress, Qt::Key_K, Qt::NoModifier, "k");
      QApplication::sendEvent(focus && focus->window() == &window ? focus : &window, &press);
    }
  });
  QTimer::singleShot(120000, &application, &QApplication::quit);  // no message at all: a failed run
  application.exec();
  std::printf("%s %dx%d: longest gap between ticks %.1f ms, message after %.1f ms (%s)\n", argv[2],
              window.Image1->Picture.Width(), window.Image1->Picture.Height(), longestGap / 1e6, messageAt / 1e6,
              message.c_str());
  return messageAt >= 0 ? 0 : 1;
}
