// Opening: an image file lists its folder's tree and shows itself, a ZIP file lists its entries, a
// folder lists its tree and shows the first image. The model builds the list; the list box shows it,
// also when the listing stopped half way on an error.

#include "app/Form_Tovasel.h"

#include <QFileDialog>
#include <QListWidget>

void TForm_Tovasel::ShowList() {
  ForgetDecodedEntries();
  QStringList items;
  items.reserve(static_cast<qsizetype>(ListCount()));
  for (const std::string& entry : Model.List.Entries()) items.append(QString::fromStdString(entry));
  ListBox1->setUpdatesEnabled(false);
  ListBox1->clear();
  ListBox1->addItems(items);
  ListBox1->setUpdatesEnabled(true);
}

void TForm_Tovasel::ShowListing(const std::function<void()>& Listing) {
  try {
    Listing();
  } catch (...) {
    ShowList();
    throw;
  }
  ShowList();
  if (ListCount() == 0) return;
  SetListSelection(Model.List.gazoBan());
  ListBox1Click();
}

void TForm_Tovasel::FZ7OpenHyouji(const std::string& fz7filmei) {
  ShowListing([&] { Model.OpenFile(fz7filmei); });
}

void TForm_Tovasel::FZ7OpenFolda(const std::string& fz7Folda) {
  EmptyThumbnailCells();
  ShowListing([&] { Model.OpenFolda(fz7Folda); });
}

void TForm_Tovasel::Open(const TOpening& Opening) {
  if (Opening.Kind == TOpening::File)
    FZ7OpenHyouji(Opening.Path);
  else if (Opening.Kind == TOpening::Folder)
    FZ7OpenFolda(Opening.Path);
}

void TForm_Tovasel::acOpenExecute() {
  const QString chosen = QFileDialog::getOpenFileName(this);
  if (chosen.isEmpty()) return;
  Model.SetOpenFilmei(chosen.toStdString());
  FZ7OpenHyouji(Model.openFilmei());
}

void TForm_Tovasel::acOpenFoldaExecute() {
  const QString chosen = QFileDialog::getExistingDirectory(nullptr, "フォルダを選択");
  if (chosen.isEmpty()) return;
  Model.SetOpenFilmei(chosen.toStdString());
  FZ7OpenFolda(Model.openFilmei());
}

void TForm_Tovasel::sbtnOpenMouseDown(Qt::MouseButtons Buttons) {
  if (Buttons & Qt::LeftButton)
    acOpenExecute();
  else if (Buttons & Qt::RightButton)
    acOpenFoldaExecute();
}
