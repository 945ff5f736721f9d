// The two exports of the shown picture, both at its full size from the hidden holder: the desktop
// wallpaper, through a BMP file beside the settings, and the clipboard.

#include "app/Form_Tovasel.h"
#include "app/ImageControl.h"
#include "platform/desktop/MessageBox.h"
#include "platform/desktop/Wallpaper.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Clipboard.h"

#include <QFutureWatcher>
#include <QProcessEnvironment>
#include <QPromise>
#include <QThreadPool>

#include <exception>
#include <filesystem>
#include <memory>

namespace {

constexpr const char* kNoPicture = "表示されている画像がありません。";

// What became of one wallpaper command: an error on the way (the file could not be written, and
// why), or the desktop's answer.
struct TWallpaperJob {
  std::string Error;
  TWallpaperResult Result;
};

// Writes the picture and hands it to the desktop. Runs on a pool thread: it owns everything it uses,
// and nothing it raises may leave it (the window would wait for its answer for ever).
TWallpaperJob WriteAndSetWallpaper(const QImage& image, TPixelFormat format, const std::string& folder,
                                   const std::string& path, const QProcessEnvironment& environment) {
  // The desktop may read the file at any moment: it is replaced whole, never seen half written.
  const std::string partial = path + ".part";
  try {
    std::filesystem::create_directories(folder);
    TBitmap bitmap;
    bitmap.TakeImage(image, format);
    bitmap.SaveToFile(partial);
    std::filesystem::rename(partial, path);
    return {{}, SetDesktopWallpaper(path, environment)};
  } catch (const std::exception& error) {
    std::error_code ignored;
    std::filesystem::remove(partial, ignored);
    return {error.what(), {}};
  } catch (...) {
    std::error_code ignored;
    std::filesystem::remove(partial, ignored);
    return {"Unknown error", {}};
  }
}

}  // namespace

void TForm_Tovasel::acKabeExecute() {
  if (!Image1->Picture.Graphic() || Image1->Picture.Graphic()->Empty()) {
    ShowInformation(kNoPicture);
    return;
  }
  // One at a time: a second write of the same file would race the first, whose message is on its way.
  if (FWallpaperBusy) return;
  FWallpaperBusy = true;
  // The pool thread gets its own reference to the pixels (shared, not copied) and the environment of
  // this moment, so the window may show the next picture meanwhile.
  const TBitmap& held = Image1->Picture.Bitmap();
  const QImage image = held.Image();
  const TPixelFormat format = held.PixelFormat();
  const std::string folder = Model.appFolda();
  const std::string path = Model.WallpaperFileName();
  const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();

  auto promise = std::make_shared<QPromise<TWallpaperJob>>();
  auto* watcher = new QFutureWatcher<TWallpaperJob>(this);
  connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
    FWallpaperBusy = false;
    watcher->deleteLater();
    const TWallpaperJob job = watcher->result();
    // An error is reported as the application reports any error of a command: its own words.
    if (!job.Error.empty()) {
      ShowMessageBox(kMessageTitle, job.Error, TMessageBoxIcon::Error);
      return;
    }
    switch (job.Result.Outcome) {
      case TWallpaperOutcome::Set: ShowInformation("画像を壁紙にセットしました"); break;
      case TWallpaperOutcome::CancelledByUser: ShowInformation(job.Result.Reason); break;
      case TWallpaperOutcome::Failed:
        ShowMessageBox(kMessageTitle, "画像を壁紙にセットできませんでした。\r\n" + job.Result.Reason, TMessageBoxIcon::Warning);
        break;
    }
  });
  watcher->setFuture(promise->future());
  QThreadPool::globalInstance()->start([promise, image, format, folder, path, environment] {
    promise->start();
    promise->addResult(WriteAndSetWallpaper(image, format, folder, path, environment));
    promise->finish();
  });
}

void TForm_Tovasel::bmpToClip() {
  if (!Image1->Picture.Graphic() || Image1->Picture.Graphic()->Empty()) {
    ShowInformation(kNoPicture);
    return;
  }
  Clipboard().SetImage(Image1->Picture.Bitmap().Image());
  ShowInformation("表示されている画像をクリップボードへコピーしました。");
}
