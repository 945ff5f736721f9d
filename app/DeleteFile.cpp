// Deleting the shown file: after the user agrees, it goes to the desktop's trash (where it can be
// restored), leaves the list, and the next picture is shown. Entries of a ZIP file are not files of
// their own and are never deleted.

#include "app/Form_Tovasel.h"
#include "app/ImageControl.h"
#include "platform/desktop/MessageBox.h"

#include <QFile>
#include <QLabel>

void TForm_Tovasel::DeleteShownFile() {
  const int32_t shown = Model.List.gazoBan();
  if (Model.List.hyoujiMode() == THyoujiMode::ZipFile || shown < 0 || shown >= ListCount()) return;
  const std::string path = Model.List.Entry(shown);
  if (!AskYesNo(kMessageTitle, "「" + path + "」\r\nをゴミ箱へ移動しますか？")) return;
  if (!QFile::moveToTrash(QString::fromStdString(path))) {
    ShowMessageBox(kMessageTitle, "「" + path + "」\r\nをゴミ箱へ移動できませんでした。", TMessageBoxIcon::Warning);
    return;
  }
  Model.List.RemoveShown();
  ShowList();
  if (ListCount() > 0) {
    SetListSelection(Model.List.gazoBan());
    ListBox1Click();
    return;
  }
  // The last picture went: nothing is shown any more.
  ShowNoPicture(*Image1, *Image2);
  lblFilmei->clear();
  SyncTrackBar();
}
