// Moving through the image list: every command ends in FZgazoMaeTugi, which has the model take the
// step and asks for the entry's picture. When the picture is there (at once when it was decoded
// ahead), it is drawn and the list selection, the track bar and the labels come into step.

#include "app/Form_Tovasel.h"
#include "app/ImageControl.h"
#include "app/TovaselApplication.h"
#include "platform/files/PathText.h"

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
  // A jump reads on forward from where it lands.
  FStepDirection = maetugi == 0 && dban < 0 ? -1 : 1;
  if (fOrZ == THyoujiMode::ImageFile || fOrZ == THyoujiMode::Folder) {
    if (gazoMaeTugi(maetugi, dban)) return;
  } else if (fOrZ == THyoujiMode::ZipFile) {
    if (ZIPfilHyouji(*Image1, *Image2, maetugi, dban)) return;
  }
  SyncTrackBar();
  MarkShownCell();
}

void TForm_Tovasel::StepShown() {
  SelectShown();
  SyncTrackBar();
  MarkShownCell();
  DecodeAhead();
}

bool TForm_Tovasel::gazoMaeTugi(int32_t maetugi, int32_t dban) {
  if (!Model.List.Step(maetugi, dban)) return false;
  const std::string path = Model.List.Entry(Model.List.gazoBan());
  lblFilmei->setText(QString::fromStdString(FileNamePart(path)));
  ShowEntry(Model.List.gazoBan(), [this](TDecodedPicture& Picture) {
    ShowPicture(*Image1, *Image2, Picture);
    StepShown();
  });
  return true;
}

bool TForm_Tovasel::ZIPfilHyouji(TImage& imag1, TImage& imag2, int32_t maetugi, int32_t dban) {
  if (!Model.List.Step(maetugi, dban)) return false;
  const std::string name = Model.List.Entry(Model.List.gazoBan());
  lblFilmei->setText(QString::fromStdString(name));
  ShowEntry(Model.List.gazoBan(), [this, &imag1, &imag2, name](TDecodedPicture& Picture) {
    // An entry that cannot be extracted is an error of the archive, reported as such; what was shown
    // stays. While the archive is still listed, its listing reports the error when it meets it.
    if (Picture.Outcome == TDecodeOutcome::ArchiveError) {
      if (!ListingInProgress()) TTovaselApplication::ShowError(Picture.Message);
      return;
    }
    ShowPicture(imag1, imag2, Picture);
    lblFilmei->setText(QString::fromStdString(FileNamePart(name)));
    StepShown();
  });
  return true;
}

void TForm_Tovasel::ShowPicture(TImage& Holder, TImage& Shown, TDecodedPicture& Picture) {
  ZoomFit();  // which also lets the zoomed view's share of the picture go
  if (Picture.Outcome != TDecodeOutcome::Decoded) {
    // No dialog, but no earlier picture under this entry's name either: the picture area says it.
    ShowNoPicture(Holder, Shown);
    lblNoPicture->setGeometry(ScrollBox1->rect());
    lblNoPicture->show();
    return;
  }
  Holder.Picture.SetGraphic(std::unique_ptr<TGraphic>());  // nothing of the previous picture stays
  TakeDecodedPicture(Picture, Holder.Picture.Bitmap());
  myGazoRedraw(Holder, Shown);
  lblNoPicture->hide();
  lblOkisa->setText(QString("%1 x %2").arg(Holder.Picture.Width()).arg(Holder.Picture.Height()));
}

void TForm_Tovasel::ShowNoPicture(TImage& Holder, TImage& Shown) {
  Holder.Picture.SetGraphic(std::unique_ptr<TGraphic>());
  Shown.Picture.SetGraphic(std::unique_ptr<TGraphic>());
  Shown.resize(0, 0);
  lblOkisa->setText("0 x 0");
}

void TForm_Tovasel::lblbanmeKak(int32_t b) {
  // While a listing runs the count is not known yet: the label counts what was met so far.
  if (ListingInProgress())
    lblBanme->setText(QString("一覧作成中… %1件").arg(FListedSoFar));
  else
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
