// The two exports of the shown picture, both at its full size from the hidden holder: the desktop
// wallpaper, through a BMP file beside the settings, and the clipboard.

#include "app/Form_Tovasel.h"
#include "app/ImageControl.h"
#include "platform/desktop/MessageBox.h"
#include "platform/desktop/Wallpaper.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Clipboard.h"

#include <filesystem>

namespace {

constexpr const char* kNoPicture = "表示されている画像がありません。";

}  // namespace

void TForm_Tovasel::acKabeExecute() {
  if (!Image1->Picture.Graphic() || Image1->Picture.Graphic()->Empty()) {
    ShowInformation(kNoPicture);
    return;
  }
  // The desktop may read the file at any moment: it is replaced whole, never seen half written.
  const std::string path = Model.WallpaperFileName();
  const std::string partial = path + ".part";
  try {
    std::filesystem::create_directories(Model.appFolda());
    Image1->Picture.SaveToFile(partial);
    std::filesystem::rename(partial, path);
  } catch (...) {
    std::error_code ignored;
    std::filesystem::remove(partial, ignored);
    throw;
  }
  const TWallpaperResult result = SetDesktopWallpaper(path);
  if (result.Done)
    ShowInformation("画像を壁紙にセットしました");
  else
    ShowMessageBox(kMessageTitle, "画像を壁紙にセットできませんでした。\r\n" + result.Reason, TMessageBoxIcon::Warning);
}

void TForm_Tovasel::bmpToClip() {
  if (!Image1->Picture.Graphic() || Image1->Picture.Graphic()->Empty()) {
    ShowInformation(kNoPicture);
    return;
  }
  Clipboard().SetImage(Image1->Picture.Bitmap().Image());
  ShowInformation("表示されている画像をクリップボードへコピーしました。");
}
