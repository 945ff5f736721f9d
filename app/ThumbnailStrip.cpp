// The thumbnail strip: ten cells of consecutive list entries under the picture, paged by 10, 20 or 30
// entries (the model's paging). A page's pictures are decoded by the decoding process and arrive one
// by one after the paging command has returned (see ThumbnailPages.h); a click on a cell shows its
// entry.

#include "app/Form_Tovasel.h"
#include "app/ImageControl.h"
#include "platform/graphics/Bitmap.h"
#include "decoding/DecoderClient.h"
#include "viewer/FitSize.h"
#include "viewer/ThumbnailPages.h"

#include <QApplication>
#include <QListWidget>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kCellSide = 80;
constexpr int kPagerWidth = 25;

// A cell keeps its picture reduced to what it can show at the screen's pixel ratio: a page of full
// pictures of 24 or 100 megapixels would hold gigabytes. Pictures the cell enlarges are kept as they are.
std::unique_ptr<TBitmap> ReducedForCell(TBitmap& source, qreal pixelRatio) {
  const int side = static_cast<int>(std::ceil(kCellSide * pixelRatio));
  auto reduced = std::make_unique<TBitmap>();
  if (source.Width() <= side && source.Height() <= side) {
    reduced->Assign(&source);
    return reduced;
  }
  const QSize size = FitSize(source.Width(), source.Height(), side, side).expandedTo(QSize(1, 1));
  reduced->SetPixelFormat(source.Image().hasAlphaChannel() ? pf32bit : pf24bit);
  reduced->SetWidth(size.width());
  reduced->SetHeight(size.height());
  TCanvas& canvas = reduced->Canvas();
  canvas.SetStretchBltMode(HALFTONE);
  canvas.StretchImage(Rect(0, 0, size.width(), size.height()), source.Image(), source.Image().rect());
  return reduced;
}

}  // namespace

void TForm_Tovasel::CreateThumbnailStrip() {
  const auto pager = [](QWidget* panel, const char* name, const char* caption, int top) {
    auto* button = new QToolButton(panel);
    button->setObjectName(name);
    button->setText(caption);
    button->setGeometry(0, top, kPagerWidth, 25);
    button->setAutoRaise(true);
    return button;
  };
  sbtnLeft = pager(pnlThumLeft, "sbtnLeft", "<1", 0);
  sbtnLeft2 = pager(pnlThumLeft, "sbtnLeft2", "<2", 25);
  sbtnLeft3 = pager(pnlThumLeft, "sbtnLeft3", "<3", 50);
  sbtnRight = pager(pnlThumRight, "sbtnRight", "1>", 0);
  sbtnRight2 = pager(pnlThumRight, "sbtnRight2", "2>", 25);
  sbtnRight3 = pager(pnlThumRight, "sbtnRight3", "3>", 50);
  connect(sbtnLeft, &QToolButton::clicked, this, [this] { ThumMae(10); });
  connect(sbtnLeft2, &QToolButton::clicked, this, [this] { ThumMae(20); });
  connect(sbtnLeft3, &QToolButton::clicked, this, [this] { ThumMae(30); });
  connect(sbtnRight, &QToolButton::clicked, this, [this] { ThumTugi(10); });
  connect(sbtnRight2, &QToolButton::clicked, this, [this] { ThumTugi(20); });
  connect(sbtnRight3, &QToolButton::clicked, this, [this] { ThumTugi(30); });
  FThumbPages = std::make_unique<TThumbnailPages>(
      kThumbnailCells,
      [this](int32_t ist, int i, std::function<void()> Loaded) { return ThumLoadCell(ist, i, std::move(Loaded)); },
      [this] { FDecoder.Cancel(FThumbRequest); });
}

void TForm_Tovasel::CreateImageControl() {
  for (int i = 0; i < kThumbnailCells; ++i) {
    auto* cell = new TImage(pnlThumb);
    cell->setObjectName(QString("LInam%1").arg(i));
    cell->Stretch = true;
    cell->Proportional = true;
    cell->installEventFilter(this);
    cell->show();
    thumImage[static_cast<size_t>(i)] = cell;
  }
  LayOutThumbnailCells();
}

void TForm_Tovasel::LayOutThumbnailCells() {
  const int room = pnlThumMain->width() - pnlThumLeft->width() - kPagerWidth;
  const int side = std::clamp(room / kThumbnailCells, 1, kCellSide);
  pnlThumb->setFixedWidth(side * kThumbnailCells);
  for (int i = 0; i < kThumbnailCells; ++i)
    if (TImage* cell = thumImage[static_cast<size_t>(i)]) cell->setGeometry(side * i, 0, side, kCellSide);
}

void TForm_Tovasel::MarkShownCell() {
  for (int i = 0; i < kThumbnailCells; ++i)
    if (TImage* cell = thumImage[static_cast<size_t>(i)])
      cell->SetMarked(ListCount() > 0 && Model.Thumbs.CellEntry(i, ListCount()) == Model.List.gazoBan());
}

bool TForm_Tovasel::ThumbnailsPending() const { return FThumbPages->Pending(); }

void TForm_Tovasel::EmptyThumbnailCells() {
  for (TImage* cell : thumImage)
    if (cell) cell->Picture.SetGraphic(std::unique_ptr<TGraphic>());
}

void TForm_Tovasel::acThumbExecute() {
  if (ListCount() == 0) return;
  if (Model.Thumbs.Toggle()) {
    pnlBottom->setFixedHeight(TrackBar1->height() + pnlThumb->height());
    pnlThumMain->show();
    if (Model.Thumbs.TakeNeedDraw()) ThumDraw(Model.Thumbs.thumHajime());
    pnlThumb->show();
  } else {
    pnlThumb->hide();
    pnlThumMain->hide();
    pnlBottom->setFixedHeight(TrackBar1->height());
  }
}

void TForm_Tovasel::ThumMae(int32_t zobun) {
  if (ListCount() == 0) return;
  ThumDraw(Model.Thumbs.ThumMae(zobun));
}

void TForm_Tovasel::ThumTugi(int32_t zobun) {
  if (ListCount() == 0) return;
  ThumDraw(Model.Thumbs.ThumTugi(zobun, ListCount()));
}

void TForm_Tovasel::ThumDraw(int32_t ist) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  for (TImage* cell : thumImage)
    if (cell) cell->Picture.SetGraphic(std::unique_ptr<TGraphic>());
  const THyoujiMode mode = Model.List.hyoujiMode();
  if (mode == THyoujiMode::ImageFile || mode == THyoujiMode::Folder || mode == THyoujiMode::ZipFile)
    FThumbPages->Request(ist);
  MarkShownCell();
  QApplication::restoreOverrideCursor();
}

bool TForm_Tovasel::ThumLoadCell(int32_t ist, int i, std::function<void()> Loaded) {
  TImage* cell = thumImage[static_cast<size_t>(i)];
  const int index = ist + i;
  if (!cell || index < 0 || index >= ListCount()) return false;  // past the end of the list: the cell stays empty
  const bool fromArchive = Model.List.hyoujiMode() == THyoujiMode::ZipFile;
  // Cells ask the modules for their reduced decode where they have one. A picture that cannot be
  // decoded leaves its cell empty, without a word.
  FThumbRequest = DecodeListEntry(index, TDecodeSize::Reduced, [this, cell, index, fromArchive, Loaded](TDecodedPicture& Picture) {
    if (Picture.Outcome == TDecodeOutcome::Decoded) {
      TBitmap decoded;
      TakeDecodedPicture(Picture, decoded);
      cell->Picture.SetGraphic(ReducedForCell(decoded, cell->devicePixelRatioF()));
      cell->setToolTip(QString::number(fromArchive ? index + 1 : index));
    }
    Loaded();
  });
  return true;
}

void TForm_Tovasel::MyImageClick(QObject* Sender) {
  const auto* cell = dynamic_cast<const TImage*>(Sender);
  if (cell && cell->objectName().size() > 5) {
    const int p = Model.Thumbs.CellEntry(cell->objectName().at(5).digitValue(), ListCount());
    if (p >= 0) SetListSelection(p);
  }
  ListBox1Click();
}
