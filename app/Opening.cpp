// Opening: an image file lists its folder's tree and shows itself, a ZIP file lists its entries, a
// folder lists its tree and shows the first image. The model's listing runs on a thread of its own, so
// the window is on screen and answers while a large folder or archive lists: the entry known to be
// shown first shows at once (an image file itself, a ZIP file's first entry by name, a folder's first
// file as the scan meets it), and the position label counts what was met. The list box, the track
// bar, the thumbnail strip and the decoding ahead take the list when it is complete: until then what
// it holds is not settled (an archive's order comes from all its names, and a damaged entry cuts it).
// The list box shows the list also when the listing stopped half way on an error.

#include "app/Form_Tovasel.h"
#include "app/TovaselApplication.h"
#include "viewer/BackgroundListing.h"

#include <QFileDialog>
#include <QLabel>
#include <QListWidget>

#include <algorithm>

void TForm_Tovasel::ShowList() {
  // Before the first show nothing was decoded but the start's own picture, which is of this list.
  if (firstShowDone) ForgetDecodedEntries();
  FillListBox();
}

void TForm_Tovasel::FillListBox() {
  QStringList items;
  items.reserve(static_cast<qsizetype>(ListCount()));
  for (const std::string& entry : Model.List.Entries()) items.append(QString::fromStdString(entry));
  ListBox1->setUpdatesEnabled(false);
  ListBox1->clear();
  ListBox1->addItems(items);
  ListBox1->setUpdatesEnabled(true);
}

bool TForm_Tovasel::ListingInProgress() const { return FListing->Running(); }

void TForm_Tovasel::StartListing(const TOpening& Opening) {
  auto listing = Model.BeginOpening(Opening);
  ShowList();
  FListedSoFar = 0;
  FListing->Start(std::move(listing),
                  {.OnFirstKnown = [this](const std::string& entry) { ListingFirstKnown(entry); },
                   .OnCounted =
                       [this](int32_t count) {
                         FListedSoFar = count;
                         lblbanmeKak(Model.List.gazoBan());
                       },
                   .OnListed = [this](TListing result) { ListingDone(std::move(result)); }});
  lblbanmeKak(Model.List.gazoBan());
}

void TForm_Tovasel::ListingFirstKnown(const std::string& Entry) {
  Model.ListFirstWhileListing(Entry);
  FillListBox();
  SetListSelection(0);
  ListBox1Click();
}

void TForm_Tovasel::ListingDone(TListing Listing) {
  // What was decoded while the listing ran is of the same file or archive: it stays.
  const std::string shownWhileListing = ListCount() == 1 ? Model.List.Entry(0) : std::string();
  try {
    Model.TakeListing(std::move(Listing));
  } catch (const std::exception& error) {
    FillListBox();
    // The entry shown while listing stays shown when it is among those met before the error.
    const auto& entries = Model.List.Entries();
    const auto kept = std::find(entries.begin(), entries.end(), shownWhileListing);
    if (kept != entries.end()) {
      Model.List.SetGazoBan(static_cast<int32_t>(kept - entries.begin()));
      SelectShown();
    } else if (!shownWhileListing.empty()) {
      ForgetDecodedEntries();
      ShowNoPicture(*Image1, *Image2);
    }
    SyncTrackBar();
    TTovaselApplication::ShowError(error.what());
    return;
  }
  FillListBox();
  SyncTrackBar();
  if (ListCount() == 0) return;
  SetListSelection(Model.List.gazoBan());
  ListBox1Click();
}

void TForm_Tovasel::FZ7OpenHyouji(const std::string& fz7filmei) { StartListing({TOpening::File, fz7filmei}); }

void TForm_Tovasel::FZ7OpenFolda(const std::string& fz7Folda) {
  EmptyThumbnailCells();
  StartListing({TOpening::Folder, fz7Folda});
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
