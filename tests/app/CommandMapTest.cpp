// The whole command map through real input: keys, clicks, the wheel, drops; the thumbnail strip's
// paging and loading; the slideshow; the exports.

#include "ViewerTestSupport.h"
#include "tests/support/EnvironmentGuard.h"
#include "app/AboutDialog.h"
#include "app/SpeedButton.h"

#include <QClipboard>
#include <QFileDialog>
#include <QMenu>
#include <QMimeData>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <cstdlib>

namespace {

// Sends a drop of these paths onto a widget, as the desktop's drag and drop delivers it, and waits for
// what it opens.
void Drop(QWidget* target, const std::vector<std::string>& paths) {
  // Each path becomes a local-file URL, as a file manager's drag carries it.
  QMimeData data;
  QList<QUrl> urls;
  for (const std::string& path : paths) urls.push_back(QUrl::fromLocalFile(QString::fromStdString(path)));
  data.setUrls(urls);
  const QPoint at(target->width() / 2, target->height() / 2);
  // The enter event goes before the drop, as the desktop delivers them, so code that looks at the
  // enter runs first; both land at the widget's centre in its own coordinates.
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
  // Waits on the target's top-level window, so whatever the drop opened has loaded before the
  // caller checks.
  SettleWindowOf(target);
}

// Runs Action and answers the modal dialog it opens by cancelling it; tells whether one was opened.
bool OpensADialog(const std::function<void()>& action) {
  bool opened = false;
  // A modal dialog runs its own event loop and action() does not return until it closes, so the
  // timer polls from inside that loop every 10 ms.
  QTimer watch;
  watch.setInterval(10);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
      opened = true;
      // Rejecting closes the dialog and lets action() return; without it the test would wait
      // forever.
      dialog->reject();
    }
  });
  watch.start();
  action();
  // A few more ticks run after action() returns, in case the dialog appears only then.
  QTest::qWait(20);
  return opened;
}

}  // namespace

class CommandMapTest : public ViewerTest {
protected:
  // A folder of Count pictures named p00.bmp ..., each of its own colour.
  std::string Pictures(const std::string& folder, int count) const {
    // Hue i*13 mod 360 is distinct for any count below 360, and the two-digit zero-padded names
    // (p00, p01 … p59) keep name order the same as index order.
    for (int i = 0; i < count; ++i)
      Picture(folder + "/" + QString("p%1.bmp").arg(i, 2, 10, QChar('0')).toStdString(), 40, 30,
              QColor::fromHsv(i * 13 % 360, 200, 200));
    return Path(folder);
  }
  // Waits until the strip has loaded its newest page.
  void WaitForThumbnails() const {
    // Waits up to 10 seconds for ThumbnailsPending to turn false, then runs the events still
    // queued by the load.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !Window->ThumbnailsPending(); }, 10000));
    QApplication::processEvents();
  }
  // The cells that hold a picture, as "hint" texts, empty cells as "-".
  std::vector<std::string> Cells() const {
    std::vector<std::string> cells;
    // A cell counts as filled only when it holds a non-empty graphic, so a cell whose picture
    // failed shows "-" whatever its tool tip says.
    for (TImage* cell : Window->thumImage) {
      const bool filled = cell->Picture.Graphic() && !cell->Picture.Graphic()->Empty();
      cells.push_back(filled ? cell->toolTip().toStdString() : "-");
    }
    return cells;
  }
  // The expected cells for entries first to last, padded with "-" to the strip's ten cells:
  // Range(20, 24) gives 20 to 24 and then five "-".
  static std::vector<std::string> Range(int first, int last) {
    std::vector<std::string> cells;
    for (int i = first; i <= last; ++i) cells.push_back(std::to_string(i));
    while (cells.size() < 10) cells.push_back("-");
    return cells;
  }
  // A click, and what it shows settled.
  void Click(QWidget* widget) const {
    QTest::mouseClick(widget, Qt::LeftButton);
    Settle();
  }
  // Pager buttons are found by object name.
  QToolButton* Pager(const char* name) const { return Window->findChild<QToolButton*>(name); }
};

TEST_F(CommandMapTest, KeysActWhateverTheModifiers) {
  TForm_Tovasel& w = Start();
  // F opens a dialog under each of the three modifier states; OpensADialog closes it each time so
  // the loop can go on.
  for (Qt::KeyboardModifiers modifiers : {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ShiftModifier),
                                          Qt::KeyboardModifiers(Qt::ControlModifier)})
    EXPECT_TRUE(OpensADialog([&] { Key(&w, Qt::Key_F, modifiers); })) << modifiers;

  // S toggles the slideshow: the plain press turns it on and the Shift press, acting the same,
  // turns it off, with the button following.
  Key(&w, Qt::Key_S);
  EXPECT_TRUE(w.Model.Slideshow.slideOn());
  EXPECT_TRUE(w.sbtnSlide->isChecked());
  Key(&w, Qt::Key_S, Qt::ShiftModifier);
  EXPECT_FALSE(w.Model.Slideshow.slideOn());
  EXPECT_FALSE(w.sbtnSlide->isChecked());

  // A shows the about dialog without making it modal.
  Key(&w, Qt::Key_A);
  EXPECT_TRUE(w.OKRightDlg->isVisible());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  w.OKRightDlg->hide();

  // With an empty list neither panel moves.
  const int listWidth = w.pnlLeft->width();
  Key(&w, Qt::Key_V);
  Key(&w, Qt::Key_M);
  EXPECT_EQ(w.pnlLeft->width(), listWidth);
  EXPECT_TRUE(w.pnlThumMain->isHidden());
  Messages.clear();
  Key(&w, Qt::Key_C);
  Key(&w, Qt::Key_K);
  // C and K each report that no picture is shown, and K writes no wallpaper file.
  EXPECT_EQ(Messages, (std::vector<std::string>{"表示されている画像がありません。", "表示されている画像がありません。"}));
  EXPECT_FALSE(std::filesystem::exists(w.Model.WallpaperFileName()));
}

TEST_F(CommandMapTest, ListPanelCollapsesToOnePixelAndComesBackAtTheDraggedWidth) {
  TForm_Tovasel& w = Start({Pictures("many", 3)});
  // The list panel is set to 260 pixels first, so the test can tell that it comes back at the
  // dragged width and not at a default.
  w.Splitter1->setSizes({260, w.Splitter1->width() - 260});
  QApplication::processEvents();
  Key(&w, Qt::Key_V);
  QApplication::processEvents();
  // Collapsed, the panel keeps one pixel rather than zero.
  EXPECT_EQ(w.pnlLeft->width(), 1);
  EXPECT_FALSE(w.Model.ListPanel.listOn);
  Click(w.sbtnList);  // the same command from its button
  QApplication::processEvents();
  EXPECT_EQ(w.pnlLeft->width(), 260);
}

TEST_F(CommandMapTest, HoverMovesOnlyTheHighlightAndTheWheelStepsFromThere) {
  TForm_Tovasel& w = Start({Pictures("many", 8)});
  // Row 4 is the fifth entry, p04.bmp.
  const QRect fifth = w.ListBox1->visualItemRect(w.ListBox1->item(4));
  QTest::mouseMove(w.ListBox1->viewport(), fifth.center());
  EXPECT_EQ(w.ListBox1->currentRow(), 4);
  EXPECT_EQ(w.ListBox1->toolTip().toStdString(), Path("many/p04.bmp"));
  // Hovering moves only the current row; the first picture is still shown.
  EXPECT_EQ(Banme(), "1/8枚目") << "nothing is loaded by hovering";
  // One wheel notch down steps one entry from the hovered row, so p05 is shown, not p01.
  Wheel(w.ListBox1->viewport(), -120);
  EXPECT_EQ(Filmei(), "p05.bmp");
  EXPECT_EQ(Banme(), "6/8枚目");
}

TEST_F(CommandMapTest, ThumbnailPagesMoveByTheirButtonsAndClampAtBothEnds) {
  TForm_Tovasel& w = Start({Pictures("many", 25)});
  Key(&w, Qt::Key_M);
  EXPECT_FALSE(w.pnlThumMain->isHidden());
  // Showing the strip adds 80 pixels to the bottom panel on top of the track bar.
  EXPECT_EQ(w.pnlBottom->height(), w.TrackBar1->height() + 80);
  WaitForThumbnails();
  EXPECT_EQ(Cells(), Range(0, 9)) << "folder hints are 0-based list indexes";

  // With 25 entries in pages of ten, Right goes 0→10→20, and a third Right starts the page at the
  // last entry, 24, instead of past the end. Left3 goes back to 0, Right2 jumps to the last
  // full-page start, 20, and Left steps back to 10.
  const struct {
    const char* Button;
    std::vector<std::string> Expected;
  } steps[] = {
      {"sbtnRight", Range(10, 19)}, {"sbtnRight", Range(20, 24)}, {"sbtnRight", Range(24, 24)},
      {"sbtnLeft3", Range(0, 9)},   {"sbtnRight2", Range(20, 24)}, {"sbtnLeft", Range(10, 19)},
  };
  for (const auto& step : steps) {
    Click(Pager(step.Button));
    WaitForThumbnails();
    EXPECT_EQ(Cells(), step.Expected) << step.Button;
  }

  // Hidden and shown again without a new list, the strip keeps its page.
  Key(&w, Qt::Key_M);
  EXPECT_TRUE(w.pnlThumMain->isHidden());
  // Hidden, the bottom panel drops back to the track bar's height.
  EXPECT_EQ(w.pnlBottom->height(), w.TrackBar1->height());
  Key(&w, Qt::Key_M);
  WaitForThumbnails();
  EXPECT_EQ(Cells(), Range(10, 19));
}

TEST_F(CommandMapTest, AClickOnACellShowsItsEntryAndPastTheEndTheCurrentOneAgain) {
  TForm_Tovasel& w = Start({Pictures("many", 25)});
  Key(&w, Qt::Key_M);
  Click(Pager("sbtnRight2"));
  WaitForThumbnails();
  // Right2 moved the page to start at entry 20.
  EXPECT_EQ(w.Model.Thumbs.thumHajime(), 20);
  // Cell 3 on that page is entry 20 + 3 = 23, p23.bmp, the 24th of 25.
  Click(w.thumImage[3]);
  EXPECT_EQ(Filmei(), "p23.bmp");
  EXPECT_EQ(Banme(), "24/25枚目");
  Click(w.thumImage[7]);  // no entry 27
  // The shown picture stays p23.bmp.
  EXPECT_EQ(Filmei(), "p23.bmp");
}

TEST_F(CommandMapTest, TheStripFitsTheDefaultWindowAndMarksTheShownCell) {
  // An 800×500 window at the top-left corner, read from the settings at start.
  WriteSettings("[form]\ntop=0\nleft=0\nheight=500\nwidth=800\n");
  TForm_Tovasel& w = Start({Pictures("many", 25)});
  Key(&w, Qt::Key_M);
  WaitForThumbnails();
  const QRect window = w.rect();
  // A control counts as inside when its whole rectangle, mapped into window coordinates, lies
  // within the window.
  const auto inside = [&](QWidget* control) { return window.contains(QRect(control->mapTo(&w, QPoint(0, 0)), control->size())); };
  for (TImage* cell : w.thumImage) EXPECT_TRUE(inside(cell)) << cell->objectName().toStdString();
  for (const char* pager : {"sbtnLeft", "sbtnLeft2", "sbtnLeft3", "sbtnRight", "sbtnRight2", "sbtnRight3"})
    EXPECT_TRUE(inside(Pager(pager))) << pager;
  EXPECT_GT(w.thumImage[9]->width(), 50) << "the cells shrink only as far as they must";

  const auto marked = [&w] {
    std::vector<int> cells;
    for (int i = 0; i < kThumbnailCells; ++i)
      if (w.thumImage[static_cast<size_t>(i)]->Marked()) cells.push_back(i);
    return cells;
  };
  // Only the shown entry's cell is marked: cell 0 at first, cell 1 after Right.
  EXPECT_EQ(marked(), std::vector<int>{0});
  Key(&w, Qt::Key_Right);
  EXPECT_EQ(marked(), std::vector<int>{1});
  // The page moves to entries 10–19, while the shown entry is still 1.
  Click(Pager("sbtnRight"));
  EXPECT_TRUE(marked().empty()) << "the shown entry is not on this page";
  // Cell 4 of that page is entry 14; showing it marks that cell.
  Click(w.thumImage[4]);
  EXPECT_EQ(marked(), std::vector<int>{4});

  // Narrower still, everything stays in the window.
  w.resize(600, w.height());
  // Layout after a resize goes through events, so this waits for it instead of checking at once.
  EXPECT_TRUE(QTest::qWaitFor([&] { return inside(w.thumImage[9]) && inside(Pager("sbtnRight3")); }));
}

TEST_F(CommandMapTest, FastPagingEndsWithTheLastRequestedPageOnly) {
  TForm_Tovasel& w = Start({Pictures("many", 60)});
  Key(&w, Qt::Key_M);
  // Four pages are asked for in quick succession; only the fourth, entries 40–49, may be left in
  // the cells.
  for (int i = 0; i < 4; ++i) Click(Pager("sbtnRight"));
  WaitForThumbnails();
  EXPECT_EQ(Cells(), Range(40, 49));
}

TEST_F(CommandMapTest, CellsKeepAReducedCopyAndAWindowClosedMidPageTouchesNothing) {
  // A 2:1 picture first, then nine large ones that keep the page loading for a while.
  Picture("big/a.bmp", 2000, 1000, Qt::blue);
  for (int i = 0; i < 9; ++i) Picture("big/b" + std::to_string(i) + ".bmp", 1600, 1200);
  TForm_Tovasel& w = Start({Path("big")});
  Key(&w, Qt::Key_M);
  WaitForThumbnails();
  const TGraphic* cell = w.thumImage[0]->Picture.Graphic();
  ASSERT_TRUE(cell);
  // The cell's copy is 80 device pixels per side at the cell's pixel ratio, rounded up, and keeps
  // the 2:1 shape: at ratio 1.5 it is 120×60.
  const int side = static_cast<int>(std::ceil(80 * w.thumImage[0]->devicePixelRatioF()));
  EXPECT_EQ(cell->Width(), side);
  EXPECT_EQ(cell->Height(), side / 2);
  const QImage painted = w.thumImage[0]->grab().toImage();
  EXPECT_EQ(painted.pixelColor(40, 20), QColor(Qt::blue));

  // Pages away and back, then destroys the window while that page still loads; the test passes
  // when nothing crashes.
  Click(Pager("sbtnRight"));
  Click(Pager("sbtnLeft"));
  Window.reset();  // with the page still loading
  QApplication::processEvents();
}

TEST_F(CommandMapTest, ZipThumbnailsCountFromOneAndLeaveNothingInTheScratchFolder) {
  Picture("z/a.bmp");
  Picture("z/b.bmp");
  // c.bmp starts like a BMP but holds no picture, so its cell stays empty.
  WriteFile("z/c.bmp", "BM but not a picture");
  Picture("z/d.bmp");
  const std::string zip = Path("pictures.zip");
  // zip runs inside the folder, so the entries are stored without a folder path.
  ASSERT_EQ(std::system(("cd '" + Path("z") + "' && zip -q '" + zip + "' a.bmp b.bmp c.bmp d.bmp").c_str()), 0);
  TForm_Tovasel& w = Start({zip});
  Key(&w, Qt::Key_M);
  WaitForThumbnails();
  // ZIP hints count from 1; entry 3 failed to decode and shows "-".
  EXPECT_EQ(Cells(), (std::vector<std::string>{"1", "2", "-", "4", "-", "-", "-", "-", "-", "-"}));
  EXPECT_TRUE(ScratchFolderHoldsNothing()) << "the undecodable entry is deleted too";
  End();
  EXPECT_FALSE(std::filesystem::exists(Path("data/temp"))) << "the scratch folder goes with the viewer";
}

TEST_F(CommandMapTest, SlideshowWrapsInAFolderAndStopsAtTheEndOfAZipFile) {
  TForm_Tovasel& w = Start({Pictures("many", 3)});
  Click(w.sbtnSlide);
  EXPECT_TRUE(w.sbtnSlide->isChecked());
  std::vector<std::string> shown;
  for (int i = 0; i < 4; ++i) {
    // Calls the timer handler directly instead of waiting out the interval.
    w.Timer1Timer();
    Settle();
    shown.push_back(Filmei());
  }
  // In a folder the slideshow wraps from p02 back to p00.
  EXPECT_EQ(shown, (std::vector<std::string>{"p01.bmp", "p02.bmp", "p00.bmp", "p01.bmp"}));

  Picture("z/a.bmp");
  Picture("z/b.bmp");
  const std::string zip = Path("pictures.zip");
  ASSERT_EQ(std::system(("cd '" + Path("z") + "' && zip -q '" + zip + "' a.bmp b.bmp").c_str()), 0);
  // Dropping the ZIP file starts a new list at its first entry.
  Drop(w.pnlGamen, {zip});
  EXPECT_TRUE(w.Model.Slideshow.slideOn()) << "a new list keeps the slideshow running";
  shown.clear();
  for (int i = 0; i < 3; ++i) {
    w.Timer1Timer();
    Settle();
    shown.push_back(Banme());
  }
  // In a ZIP file it stops at the last entry and stays at 2/2.
  EXPECT_EQ(shown, (std::vector<std::string>{"2/2枚目", "2/2枚目", "2/2枚目"}));
}

TEST_F(CommandMapTest, TheIntervalMenuChecksOneItemAndNamesItInTheHint) {
  TForm_Tovasel& w = Start();
  // The defaults: 3 seconds, with the timer already running.
  EXPECT_EQ(w.sbtnTime->toolTip().toStdString(), "スライド時間間隔=3秒");
  EXPECT_EQ(w.Timer1->interval(), 3000);
  EXPECT_TRUE(w.Timer1->isActive());
  Click(w.sbtnTime);
  EXPECT_TRUE(QTest::qWaitForWindowExposed(w.PMenuTime));
  // mnu9 is the five-minute item: choosing it sets the hint, the 300000 ms interval and interval
  // index 9.
  QAction* fiveMinutes = w.PMenuTime->findChild<QAction*>("mnu9");
  ASSERT_TRUE(fiveMinutes);
  fiveMinutes->trigger();
  w.PMenuTime->hide();
  EXPECT_EQ(w.sbtnTime->toolTip().toStdString(), "スライド時間間隔=5分");
  EXPECT_EQ(w.Timer1->interval(), 300000);
  std::vector<std::string> checked;
  for (QAction* item : w.PMenuTime->actions())
    if (item->isChecked()) checked.push_back(item->text().toStdString());
  EXPECT_EQ(checked, std::vector<std::string>{"5分"});
  // timeBan holds the chosen item's index, 9 here.
  EXPECT_EQ(w.Model.Slideshow.timeBan(), 9);
}

TEST_F(CommandMapTest, DropsOpenFilesZipFilesAndFoldersInTheirOrderOnTheDisplayPanelOnly) {
  const std::string folder = Pictures("many", 3);
  Picture("z/a.bmp");
  // The upper-case extension still counts as a ZIP file.
  const std::string zip = Path("UPPER.ZIP");
  ASSERT_EQ(std::system(("cd '" + Path("z") + "' && zip -q '" + zip + "' a.bmp").c_str()), 0);
  Pictures("plain folder", 2);
  TForm_Tovasel& w = Start();

  // Dropping one file opens its folder and shows that file.
  Drop(w.pnlGamen, {folder + "/p01.bmp"});
  EXPECT_EQ(Filmei(), "p01.bmp");
  EXPECT_EQ(Items().size(), 3u);
  Drop(w.ListBox1, {zip});
  EXPECT_EQ(w.Model.List.hyoujiMode(), THyoujiMode::ImageFile) << "the list takes no drops";
  Drop(w.ScrollBox1, {zip});  // over the picture area: the display panel's
  EXPECT_EQ(w.Model.List.hyoujiMode(), THyoujiMode::ZipFile);
  EXPECT_EQ(Items(), std::vector<std::string>{"a.bmp"});
  Drop(w.pnlGamen, {Path("plain folder")});
  EXPECT_EQ(w.Model.List.hyoujiMode(), THyoujiMode::Folder);
  EXPECT_EQ(Items().size(), 2u);
  // Of several dropped files, the last one in the list ends up shown.
  Drop(w.pnlGamen, {folder + "/p00.bmp", folder + "/p02.bmp", folder + "/p01.bmp"});
  EXPECT_EQ(Filmei(), "p01.bmp");
  EXPECT_EQ(w.Model.openFilmei(), folder + "/p01.bmp");
}

TEST_F(CommandMapTest, TheClipboardGetsTheFullPictureAsPngAndBmp) {
  // A PNG, so that the picture comes through a module into the bitmap: top half cyan, bottom half red.
  QImage picture(1500, 900, QImage::Format_RGB32);
  picture.fill(Qt::darkCyan);
  // Rows 450 to 899 are red, so the bottom half differs from the cyan top half.
  for (int y = 450; y < 900; ++y)
    for (int x = 0; x < 1500; ++x) picture.setPixelColor(x, y, Qt::darkRed);
  std::filesystem::create_directories(Path("one"));
  ASSERT_TRUE(picture.save(QString::fromStdString(Path("one/a.png")), "PNG"));
  TForm_Tovasel& w = Start({Path("one/a.png")});
  Messages.clear();
  Click(w.sbtnClip);
  EXPECT_EQ(Messages, std::vector<std::string>{"表示されている画像をクリップボードへコピーしました。"});
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  ASSERT_TRUE(data);
  for (const char* format : {"image/png", "image/bmp"}) {
    // Each format is decoded back and must be full size, 1500×900, with cyan above row 450 and red
    // below it.
    const QImage image = QImage::fromData(data->data(format));
    EXPECT_EQ(image.size(), QSize(1500, 900)) << format;
    EXPECT_EQ(image.pixelColor(700, 400), QColor(Qt::darkCyan)) << format;
    EXPECT_EQ(image.pixelColor(700, 500), QColor(Qt::darkRed)) << format;
  }
}

TEST_F(CommandMapTest, WallpaperIsWrittenFullSizeAndSetOrItsFailureReported) {
  Picture("one/a.bmp", 1500, 900, Qt::darkCyan);
  TForm_Tovasel& w = Start({Path("one/a.bmp")});
  // No desktop, no session bus and no setter to be found: the failure, never the success message.
  Messages.clear();
  {
    // The guard restores these variables when the block ends, so only the key press runs without
    // tools, desktop or session bus.
    const TEnvironmentGuard environment{{"PATH", QByteArray::fromStdString(Path("no-tools"))},
                                        {"XDG_CURRENT_DESKTOP", "none"},
                                        {"DISPLAY", QByteArray()},
                                        {"DBUS_SESSION_BUS_ADDRESS", QByteArray()},
                                        {"XDG_RUNTIME_DIR", QByteArray()}};
    Key(&w, Qt::Key_K);
  }
  // The command took the environment of the moment it ran; its answer comes later.
  for (int waited = 0; Messages.empty() && waited < 20000; waited += 10) QTest::qWait(10);
  ASSERT_EQ(Messages.size(), 1u);
  // rfind from position 0 checks only that the message begins with the failure text; more text may
  // follow.
  EXPECT_EQ(Messages[0].rfind("画像を壁紙にセットできませんでした。", 0), 0u) << "[" << Messages[0] << "]";
  QImage written(QString::fromStdString(w.Model.WallpaperFileName()));
  EXPECT_EQ(written.size(), QSize(1500, 900));
  // No .part file is left behind next to the written wallpaper.
  EXPECT_FALSE(std::filesystem::exists(w.Model.WallpaperFileName() + ".part"));
}

TEST_F(CommandMapTest, DeleteMovesTheShownFileToTheTrashAfterAskingAndShowsTheNext) {
  for (const char* name : {"a.bmp", "b.bmp", "c.bmp"}) Picture(std::string("del/") + name);
  const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
  std::filesystem::create_directories(Path("share"));  // a user's data folder is there
  qputenv("XDG_DATA_HOME", QByteArray::fromStdString(Path("share")));
  std::vector<std::string> questions;
  bool answer = false;
  // Records each question and answers with the current value of answer, which starts as no.
  const TQuestionHandler previous = SetQuestionHandler([&](const std::string&, const std::string& text) {
    questions.push_back(text);
    return answer;
  });
  TForm_Tovasel& w = Start({Path("del/b.bmp")});
  Key(&w, Qt::Key_Delete);
  EXPECT_EQ(questions, std::vector<std::string>{"「" + Path("del/b.bmp") + "」\r\nをゴミ箱へ移動しますか？"});
  EXPECT_TRUE(std::filesystem::exists(Path("del/b.bmp"))) << "no: nothing happens";
  EXPECT_EQ(Items().size(), 3u);

  answer = true;
  Key(&w, Qt::Key_Delete);
  EXPECT_FALSE(std::filesystem::exists(Path("del/b.bmp")));
  // With XDG_DATA_HOME pointing into the test folder, the trash is share/Trash.
  EXPECT_TRUE(std::filesystem::exists(Path("share/Trash/files/b.bmp"))) << "in the desktop's trash";
  EXPECT_EQ(Items(), (std::vector<std::string>{Path("del/a.bmp"), Path("del/c.bmp")}));
  EXPECT_EQ(Filmei(), "c.bmp") << "the next one is shown";
  EXPECT_EQ(Banme(), "2/2枚目");
  Key(&w, Qt::Key_Delete);
  EXPECT_EQ(Filmei(), "a.bmp") << "after the last, the first";
  Key(&w, Qt::Key_Delete);
  EXPECT_TRUE(Items().empty());
  // The last delete empties the list, and the size shows 0 x 0.
  EXPECT_EQ(Okisa(), "0 x 0");

  // Entries of a ZIP file are not deleted, and nobody is asked.
  Picture("z/p.bmp");
  ASSERT_EQ(std::system(("cd '" + Path("z") + "' && zip -q ../p.zip p.bmp").c_str()), 0);
  w.Open(w.Model.OpeningOf(Path("p.zip")));
  Settle();
  questions.clear();
  Key(&w, Qt::Key_Delete);
  EXPECT_TRUE(questions.empty());
  EXPECT_EQ(Items(), std::vector<std::string>{"p.bmp"});
  EXPECT_TRUE(std::filesystem::exists(Path("p.zip")));

  // Puts back the previous handler and XDG_DATA_HOME, so later tests see them unchanged.
  SetQuestionHandler(previous);
  qputenv("XDG_DATA_HOME", dataHome);
}
