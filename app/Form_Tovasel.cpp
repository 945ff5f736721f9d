#include "Form_Tovasel.h"

#include "AboutDialog.h"
#include "SpeedButton.h"
#include "dropfile/DropFile.h"
#include "platform/desktop/MessageBox.h"
#include "decoding/DecoderClient.h"
#include "app/ImageControl.h"
#include "app/ZoomView.h"
#include "platform/files/PathText.h"
#include "viewer/BackgroundListing.h"
#include "viewer/ThumbnailPages.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QMenu>
#include <QSlider>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

void ShowInformation(const std::string& Text) { ShowMessageBox(kMessageTitle, Text, TMessageBoxIcon::Information); }

namespace {

// The middle of a panel whose children are placed by hand, and which tells its owner of resizes.
class TPanel : public QWidget {
public:
  using QWidget::QWidget;
  std::function<void()> OnResize;

protected:
  void resizeEvent(QResizeEvent* Event) override {
    QWidget::resizeEvent(Event);
    if (OnResize) OnResize();
  }
};

QLabel* ToolBarLabel(const char* Caption, QWidget* Parent) {
  auto* label = new QLabel(QString::fromUtf8(Caption), Parent);
  label->setTextFormat(Qt::PlainText);
  Parent->layout()->addWidget(label);
  return label;
}

}  // namespace

TForm_Tovasel::TForm_Tovasel(std::vector<std::string> Arguments, TProgramFiles Files, TDecoderClient& Decoder,
                             QWidget* Parent)
    : QMainWindow(Parent),
      Model(TViewerEvents{ShowInformation, [this](const std::string& Text) { setWindowTitle(QString::fromStdString(Text)); }}),
      FDecoder(Decoder), FArguments(std::move(Arguments)), FFiles(std::move(Files)) {
  AskForStartupPicture();
  setObjectName(kWindowClassName);
  setWindowTitle("Form_Tovasel");
  resize(1009, 724);
  CreateControls();
  CreateCommands();
  FormCreate();
  OKRightDlg = new TOKRightDlg(this);
  iniFormSet();
}

TForm_Tovasel::~TForm_Tovasel() {
  FListing.reset();  // nothing of a listing still running comes back
  FDrop1->Detach(pnlGamen);
  // No answer may come back to a window that is gone.
  ForgetDecodedEntries();
  FThumbPages.reset();
  FDecoder.OnModulesSearched = nullptr;
}

void TForm_Tovasel::CreateControls() {
  auto* client = new QWidget(this);
  auto* column = new QVBoxLayout(client);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  setCentralWidget(client);
  CreateToolBar();
  CreateMiddleArea();
  CreateBottomArea();
  column->addWidget(Panel1);
  column->addWidget(Splitter1, 1);
  column->addWidget(pnlBottom);
}

void TForm_Tovasel::CreateToolBar() {
  auto* panel = new TPanel(centralWidget());
  panel->OnResize = [this] { Panel1Resize(); };
  Panel1 = panel;
  Panel1->setObjectName("Panel1");
  Panel1->setFixedHeight(25);
  auto* row = new QHBoxLayout(Panel1);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  const auto button = [this, row](const char* name) {
    auto* b = new TSpeedButton(Panel1);
    b->setObjectName(name);
    b->setFixedSize(25, 23);
    b->setAutoRaise(true);
    row->addWidget(b);
    return b;
  };
  sbtnOpen = button("sbtnOpen");
  sbtnMae = button("sbtnMae");
  sbtnTugi = button("sbtnTugi");
  sbtnSlide = button("sbtnSlide");
  sbtnTime = button("sbtnTime");
  sbtnKabegami = button("sbtnKabegami");
  sbtnClip = button("sbtnClip");
  sbtnList = button("sbtnList");
  sbtnThumb = button("sbtnThumb");
  sbtnAbout = button("sbtnAbout");
  Label1 = ToolBarLabel(" | ", Panel1);
  lblBanme = ToolBarLabel("Banme", Panel1);
  Label2 = ToolBarLabel(" | ", Panel1);
  lblOkisa = ToolBarLabel("saize", Panel1);
  Label3 = ToolBarLabel(" | ", Panel1);
  lblFilmei = ToolBarLabel("Filmei", Panel1);
  lblBanme->setObjectName("lblBanme");
  lblOkisa->setObjectName("lblOkisa");
  lblFilmei->setObjectName("lblFilmei");
  // The tool bar never holds the window wider than the user makes it, whatever the file name.
  lblFilmei->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  row->setStretchFactor(lblFilmei, 1);
  row->setSizeConstraint(QLayout::SetNoConstraint);
  Panel1->setMinimumWidth(1);
}

void TForm_Tovasel::CreateMiddleArea() {
  Splitter1 = new QSplitter(Qt::Horizontal, centralWidget());
  Splitter1->setObjectName("Splitter1");
  Splitter1->setHandleWidth(5);
  Splitter1->setChildrenCollapsible(false);

  pnlLeft = new QWidget(Splitter1);
  pnlLeft->setObjectName("pnlLeft");
  pnlLeft->setMinimumWidth(1);
  auto* leftColumn = new QVBoxLayout(pnlLeft);
  leftColumn->setContentsMargins(0, 0, 0, 0);
  ListBox1 = new QListWidget(pnlLeft);
  ListBox1->setObjectName("ListBox1");
  ListBox1->setUniformItemSizes(true);
  // Long paths lose their beginning, not the file name; the item's text and hint stay the full path.
  ListBox1->setTextElideMode(Qt::ElideLeft);
  ListBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ListBox1->setMinimumWidth(1);
  leftColumn->addWidget(ListBox1);
  connect(ListBox1, &QListWidget::itemClicked, this, [this] { ListBox1Click(); });
  ListBox1->viewport()->setMouseTracking(true);

  auto* gamen = new TPanel(Splitter1);
  gamen->OnResize = [this] { pnlGamenResize(); };
  pnlGamen = gamen;
  pnlGamen->setObjectName("pnlGamen");
  pnlGamen->setAutoFillBackground(true);
  ScrollBox1 = new QWidget(pnlGamen);
  ScrollBox1->setObjectName("ScrollBox1");
  auto* fill = new QVBoxLayout(pnlGamen);
  fill->setContentsMargins(0, 0, 0, 0);
  fill->addWidget(ScrollBox1);
  Image1 = new TImage(ScrollBox1);
  Image1->setObjectName("Image1");
  Image1->hide();
  Image2 = new TImage(ScrollBox1);
  Image2->setObjectName("Image2");
  Image2->move(0, 0);
  Image2->resize(0, 0);
  lblNoPicture = new QLabel(QString::fromUtf8(kNoPictureText), ScrollBox1);
  lblNoPicture->setObjectName("lblNoPicture");
  lblNoPicture->setAlignment(Qt::AlignCenter);
  lblNoPicture->hide();
  ZoomView = new TZoomView(ScrollBox1);
  ZoomView->setObjectName("ZoomView");
  ZoomView->hide();

  Splitter1->addWidget(pnlLeft);
  Splitter1->addWidget(pnlGamen);
  Splitter1->setStretchFactor(1, 1);
  Splitter1->setSizes({200, 804});
}

void TForm_Tovasel::CreateBottomArea() {
  pnlBottom = new QWidget(centralWidget());
  pnlBottom->setObjectName("pnlBottom");
  auto* column = new QVBoxLayout(pnlBottom);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* thumMain = new TPanel(pnlBottom);
  thumMain->OnResize = [this] { LayOutThumbnailCells(); };
  pnlThumMain = thumMain;
  pnlThumMain->setObjectName("pnlThumMain");
  pnlThumMain->setFixedHeight(80);
  auto* strip = new QHBoxLayout(pnlThumMain);
  strip->setContentsMargins(0, 0, 0, 0);
  strip->setSpacing(0);
  pnlThumLeft = new QWidget(pnlThumMain);
  pnlThumLeft->setObjectName("pnlThumLeft");
  pnlThumLeft->setFixedWidth(25);
  pnlThumb = new QWidget(pnlThumMain);
  pnlThumb->setObjectName("pnlThumb");
  pnlThumb->setFixedWidth(kThumbnailCells * 80);
  pnlThumRight = new QWidget(pnlThumMain);
  pnlThumRight->setObjectName("pnlThumRight");
  strip->addWidget(pnlThumLeft);
  strip->addWidget(pnlThumb);
  strip->addWidget(pnlThumRight, 1);
  // The strip never holds the window wide: its cells shrink instead (LayOutThumbnailCells).
  strip->setSizeConstraint(QLayout::SetNoConstraint);
  pnlThumMain->setMinimumWidth(1);
  TrackBar1 = new QSlider(Qt::Horizontal, pnlBottom);
  TrackBar1->setObjectName("TrackBar1");
  TrackBar1->setFixedHeight(25);
  TrackBar1->setMinimum(0);
  TrackBar1->setMaximum(10);
  connect(TrackBar1, &QSlider::valueChanged, this, [this] { TrackBar1Change(); });
  column->addWidget(pnlThumMain);
  column->addWidget(TrackBar1);
}

void TForm_Tovasel::FormCreate() {
  firstShowDone = false;
  FDrop1 = std::make_unique<TDropFile>();
  FDrop1->SetOnDropReceived([this](QObject* Sender, QWidget* Control, const std::vector<std::string>& FileNames) {
    myDropReceived(Sender, Control, FileNames);
  });
  FDrop1->Attach(pnlGamen);
  FListing = std::make_unique<TBackgroundListing>();
  // The decoding process searches the modules; an error that stopped its search is reported as the
  // window's own search reported it. The modules found until then stay loaded.
  FDecoder.OnModulesSearched = [](const std::string& SearchError) {
    if (!SearchError.empty()) ShowMessageBox(kMessageTitle, SearchError, TMessageBoxIcon::Error);
  };
}

void TForm_Tovasel::showEvent(QShowEvent* Event) {
  QMainWindow::showEvent(Event);
  if (!firstShowDone) FormShow();
}

void TForm_Tovasel::FormShow() {
  Model.FirstShow(FFiles.DataFolder);
  TrackBar1Tag = false;
  listClickGuard = false;
  iniYomu();
  // The panels take their sizes now, so the first picture is fitted to the box it is shown in.
  pnlThumMain->hide();
  pnlBottom->setFixedHeight(TrackBar1->height());
  centralWidget()->layout()->activate();
  layout()->activate();

  // Whatever opening does, the rest of the set-up follows: later commands rely on it.
  try {
    Open(Model.StartupOpening(FArguments));
  } catch (const Exception& error) {
    ShowMessageBox(kMessageTitle, error.Message(), TMessageBoxIcon::Error);
  } catch (const std::exception& error) {
    ShowMessageBox(kMessageTitle, error.what(), TMessageBoxIcon::Error);
  }

  SyncTrackBar();
  SlideshowFirstShow();  // from here on resizes redraw
  CreateImageControl();
  Model.Thumbs.thumHajimeSet();
  EmptyThumbnailCells();
  pnlThumMain->hide();
  pnlBottom->setFixedHeight(TrackBar1->height());
  Model.ListPanel = TListPanel();
}

void TForm_Tovasel::closeEvent(QCloseEvent* Event) {
  FormCloseQuery();
  Event->accept();
}

void TForm_Tovasel::FormCloseQuery() {
  // Closing is always allowed; a settings file that cannot be written is reported, once.
  try {
    iniKaku();
  } catch (const Exception& error) {
    if (!FSettingsReported) ShowMessageBox(kMessageTitle, error.Message(), TMessageBoxIcon::Warning);
    FSettingsReported = true;
  }
}

bool TForm_Tovasel::eventFilter(QObject* Watched, QEvent* Event) {
  switch (Event->type()) {
    case QEvent::KeyPress: {
      auto* widget = qobject_cast<QWidget*>(Watched);
      if (!widget || widget->window() != this) return false;
      // Each key once: at the focused control, or at the window when no control has the focus.
      if (widget == QApplication::focusWidget() || (widget == this && !QApplication::focusWidget()))
        myKeyDown(static_cast<QKeyEvent*>(Event)->key());
      // The list box and the track bar do not move by keyboard: keys act through the window's table.
      return widget == ListBox1 || widget == TrackBar1;
    }
    case QEvent::Wheel: {
      auto* widget = qobject_cast<QWidget*>(Watched);
      if (!widget || widget->window() != this || !widget->isWidgetType()) return false;
      auto* wheel = static_cast<QWheelEvent*>(Event);
      QWidget* target = QApplication::widgetAt(wheel->globalPosition().toPoint());
      if (target != widget) return false;  // each wheel event is seen once, at the widget under the pointer
      return FormMouseWheel(target, wheel->angleDelta().y());
    }
    case QEvent::MouseMove:
      if (Watched == ListBox1->viewport()) ListBox1MouseMove(static_cast<QMouseEvent*>(Event)->position().toPoint());
      return false;
    case QEvent::MouseButtonDblClick: {
      auto* widget = qobject_cast<QWidget*>(Watched);
      const bool overPicture = widget && (widget == ScrollBox1 || ScrollBox1->isAncestorOf(widget));
      if (!overPicture || static_cast<QMouseEvent*>(Event)->button() != Qt::LeftButton) return false;
      ToggleFullScreen();
      return true;
    }
    case QEvent::MouseButtonRelease: {
      // A click on a thumbnail cell: released over the cell it was pressed on.
      auto* mouse = static_cast<QMouseEvent*>(Event);
      auto* cell = dynamic_cast<TImage*>(Watched);
      if (cell && mouse->button() == Qt::LeftButton && cell->rect().contains(mouse->position().toPoint()) &&
          std::find(thumImage.begin(), thumImage.end(), cell) != thumImage.end())
        MyImageClick(cell);
      return false;
    }
    default:
      return QMainWindow::eventFilter(Watched, Event);
  }
}
