// Moving through the image list: every command ends in FZgazoMaeTugi, which has the model take the
// step, loads and draws the entry, and brings the list selection, the track bar and the labels into
// step. Files on disk are loaded where they are; a ZIP entry is extracted to the scratch folder for
// as long as it loads.

#include "app/Form_Tovasel.h"
#include "app/ImageControl.h"
#include "platform/files/PathText.h"
#include "decoding/ExtractedEntry.h"

#include <QLabel>
#include <QListWidget>
#include <QSlider>

namespace {

// Sets a flag for as long as it lives.
class TFlagRaised {
public:
  explicit TFlagRaised(bool& Flag) : FFlag(Flag) { FFlag = true; }
  ~TFlagRaised() { FFlag = false; }
  TFlagRaised(const TFlagRaised&) = delete;
  TFlagRaised& operator=(const TFlagRaised&) = delete;

private:
  bool& FFlag;
};

}  // namespace

int TForm_Tovasel::ListSelection() const { return ListBox1->currentRow(); }

void TForm_Tovasel::SetListSelection(int Index) {
  if (Index >= 0 && Index < ListBox1->count())
    ListBox1->setCurrentRow(Index);
  else
    ListBox1->setCurrentRow(-1);
}

void TForm_Tovasel::SelectShown() {
  const TFlagRaised guard(listClickGuard);
  SetListSelection(Model.List.gazoBan());
}

void TForm_Tovasel::SyncTrackBar() {
  const TFlagRaised guard(TrackBar1Tag);
  TrackBar1->setMaximum(ListCount() - 1);
  TrackBar1->setValue(ListSelection());
  lblbanmeKak(Model.List.gazoBan());
}

void TForm_Tovasel::FZgazoMaeTugi(THyoujiMode fOrZ, int32_t maetugi, int32_t dban) {
  if (fOrZ == THyoujiMode::ImageFile || fOrZ == THyoujiMode::Folder)
    gazoMaeTugi(maetugi, dban);
  else if (fOrZ == THyoujiMode::ZipFile)
    ZIPfilHyouji(*Image1, *Image2, maetugi, Model.openFilmei(), dban);
  SyncTrackBar();
  MarkShownCell();
}

void TForm_Tovasel::gazoMaeTugi(int32_t maetugi, int32_t dban) {
  if (!Model.List.Step(maetugi, dban)) return;
  const std::string path = Model.List.Entry(Model.List.gazoBan());
  lblFilmei->setText(QString::fromStdString(FileNamePart(path)));
  ShowPicture(*Image1, *Image2, path);
  SelectShown();
}

void TForm_Tovasel::ZIPfilHyouji(TImage& imag1, TImage& imag2, int32_t maetugi, const std::string& ofilmei,
                                 int32_t dban) {
  if (!Model.List.Step(maetugi, dban)) return;
  const std::string name = Model.List.Entry(Model.List.gazoBan());
  lblFilmei->setText(QString::fromStdString(name));
  {
    const TExtractedEntry entry(ofilmei, name, Model.ScratchFolder());
    ShowPicture(imag1, imag2, entry.Path());
    lblFilmei->setText(QString::fromStdString(FileNamePart(entry.Path())));
  }
  SelectShown();
}

void TForm_Tovasel::ShowPicture(TImage& Holder, TImage& Shown, const std::string& Path) {
  try {
    // The previous picture is let go first, as a failed load would drop it anyway: two large
    // pictures are never held at once, and the new one is decoded into the memory the old one freed.
    ZoomFit();  // which also lets the zoomed view's share of the picture go
    Holder.Picture.SetGraphic(std::unique_ptr<TGraphic>());
    Holder.Picture.LoadFromFile(Path);
    myGazoRedraw(Holder, Shown);
    lblNoPicture->hide();
    lblOkisa->setText(QString("%1 x %2").arg(Holder.Picture.Width()).arg(Holder.Picture.Height()));
  } catch (const std::exception&) {
    // No dialog, but no earlier picture under this entry's name either: the picture area says it.
    ShowNoPicture(Holder, Shown);
    lblNoPicture->setGeometry(ScrollBox1->rect());
    lblNoPicture->show();
  }
}

void TForm_Tovasel::ShowNoPicture(TImage& Holder, TImage& Shown) {
  Holder.Picture.SetGraphic(std::unique_ptr<TGraphic>());
  Shown.Picture.SetGraphic(std::unique_ptr<TGraphic>());
  Shown.resize(0, 0);
  lblOkisa->setText("0 x 0");
}

void TForm_Tovasel::lblbanmeKak(int32_t b) {
  lblBanme->setText(QString("%1/%2枚目").arg(b + 1).arg(ListCount()));
}

void TForm_Tovasel::ListBox1Click() {
  if (listClickGuard) return;
  Model.List.SetGazoBan(ListSelection());
  FZgazoMaeTugi(Model.List.hyoujiMode(), 1, Model.List.gazoBan());
}

void TForm_Tovasel::TrackBar1Change() {
  if (TrackBar1Tag) return;
  try {
    {
      const TFlagRaised guard(TrackBar1Tag);  // the maximum below must not come back here
      TrackBar1->setMaximum(ListCount() - 1);
    }
    SetListSelection(TrackBar1->value());
    const int k = ListSelection();
    if (k < 0) return;
    Model.List.SetGazoBan(k - 1);
    FZgazoMaeTugi(Model.List.hyoujiMode(), 1, -1);
  } catch (const std::exception&) {
  }
}

bool TForm_Tovasel::FormMouseWheel(QWidget* Target, int Delta) {
  const bool overPicture = Target == ScrollBox1 || ScrollBox1->isAncestorOf(Target);
  const bool overList = Target == ListBox1 || ListBox1->isAncestorOf(Target);
  if (!overPicture && !overList) return false;
  SetListSelection(Model.List.WheelTarget(ListSelection(), Delta));
  ListBox1Click();
  return true;
}

void TForm_Tovasel::ShowFirst() { FZgazoMaeTugi(Model.List.hyoujiMode(), 0, 0); }
void TForm_Tovasel::ShowPrevious() { FZgazoMaeTugi(Model.List.hyoujiMode(), 0, -1); }
void TForm_Tovasel::ShowNext() { FZgazoMaeTugi(Model.List.hyoujiMode(), 1, -1); }
void TForm_Tovasel::ShowLast() { FZgazoMaeTugi(Model.List.hyoujiMode(), 1, ListCount() - 1); }

void TForm_Tovasel::sbtnMaeMouseDown(Qt::MouseButtons Buttons) {
  if (Buttons & Qt::RightButton)
    ShowFirst();
  else if (Buttons & Qt::LeftButton)
    ShowPrevious();
}

void TForm_Tovasel::sbtnTugiMouseDown(Qt::MouseButtons Buttons) {
  if (Buttons & Qt::RightButton)
    ShowLast();
  else if (Buttons & Qt::LeftButton)
    ShowNext();
}
