// The viewer's window driven as a user drives it: started with a path or with remembered settings,
// stepped through with keys, buttons, the wheel and the track bar.

#include "ViewerTestSupport.h"
#include "app/SpeedButton.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "viewer/FitSize.h"

// With no argument and no remembered path nothing is listed. The labels keep their designed text
// and the track bar's range shrinks to -1..-1.
TEST_F(ViewerTest, EmptyStartShowsTheDesignedLabels) {
  TForm_Tovasel& w = Start();
  EXPECT_EQ(w.windowTitle().toStdString(), "Form_Tovasel");
  EXPECT_EQ(Banme(), "1/0枚目");
  EXPECT_EQ(Okisa(), "saize");
  EXPECT_EQ(Filmei(), "Filmei");
  EXPECT_EQ(w.TrackBar1->minimum(), -1);
  EXPECT_EQ(w.TrackBar1->maximum(), -1);
  EXPECT_TRUE(Messages.empty());
  EXPECT_TRUE(w.pnlThumMain->isHidden());
  // The expected mask holds fifteen lower-case patterns separated by semicolons.
  EXPECT_EQ(w.Model.gazoMask(), "*.svg;*.avif;*.jpg;*.jpeg;*.png;*.bmp;*.gif;*.webp;*.ico;*.tif;*.tiff;*.tga;*.jxl;*.heic;*.heif");
}

TEST_F(ViewerTest, FolderListsItsTreeInNameOrderAndShowsTheFirst) {
  Picture("photos/b.bmp", 40, 30);
  Picture("photos/A.bmp", 64, 48, Qt::blue);
  Picture("photos/sub/c.bmp");
  Picture("photos/d.BMP");
  Picture("photos/.hidden.bmp");
  WriteFile("photos/notes.txt", "text");
  TForm_Tovasel& w = Start({Path("photos")});
  const std::string folder = Path("photos");
  // The hidden file and the upper-case extension are listed, the text file is not, and the
  // subfolder's picture appears with its path. For these names, byte order and case-blind order
  // give the same sequence.
  EXPECT_EQ(Items(), (std::vector<std::string>{folder + "/.hidden.bmp", folder + "/A.bmp", folder + "/b.bmp",
                                               folder + "/d.BMP", folder + "/sub/c.bmp"}));
  EXPECT_EQ(w.windowTitle().toStdString(), folder);
  EXPECT_EQ(w.Model.List.hyoujiMode(), THyoujiMode::Folder);
  EXPECT_EQ(Banme(), "1/5枚目");
  EXPECT_EQ(Filmei(), ".hidden.bmp");
  // Five listed pictures give a track bar range of 0..4, starting on the first item.
  EXPECT_EQ(w.TrackBar1->maximum(), 4);
  EXPECT_EQ(w.TrackBar1->value(), 0);
}

TEST_F(ViewerTest, FileListsItsFolderAndSelectsItself) {
  Picture("album/one.bmp");
  const std::string two = Picture("album/two.bmp", 80, 20, Qt::green);
  Picture("album/deep/three.bmp");
  TForm_Tovasel& w = Start({two});
  EXPECT_EQ(Items().size(), 3u);
  EXPECT_EQ(w.Model.List.hyoujiMode(), THyoujiMode::ImageFile);
  // Row 2 follows from ordering by path: deep/three.bmp, one.bmp, two.bmp. A subfolder's entries
  // therefore sort among the files by the subfolder's name.
  EXPECT_EQ(w.ListBox1->currentRow(), 2);
  EXPECT_EQ(Banme(), "3/3枚目");
  EXPECT_EQ(Filmei(), "two.bmp");
  EXPECT_EQ(Okisa(), "80 x 20");
  EXPECT_EQ(ShownColor(), QColor(Qt::green));
  EXPECT_EQ(w.windowTitle().toStdString(), Path("album"));
}

TEST_F(ViewerTest, RelativeAndDottedPaths) {
  Picture("2024.05/x.bmp");
  Picture("top.bmp");
  const QString before = QDir::currentPath();
  // The relative argument is resolved against the current folder, which is set here to the test's
  // root and put back at the end.
  QDir::setCurrent(QString::fromStdString(Root()));
  {
    // A relative path is taken from the current folder.
    TForm_Tovasel& w = Start({"2024.05/x.bmp"});
    EXPECT_EQ(w.Model.openFilmei(), Path("2024.05/x.bmp"));
    EXPECT_EQ(Filmei(), "x.bmp");
  }
  // A folder with a dot is taken for a file: its parent's tree is listed and the first image shown.
  TForm_Tovasel& w = Start({Path("2024.05")});
  EXPECT_EQ(w.Model.List.hyoujiMode(), THyoujiMode::ImageFile);
  EXPECT_EQ(Items(), (std::vector<std::string>{Path("2024.05/x.bmp"), Path("top.bmp")}));
  EXPECT_EQ(Banme(), "1/2枚目");
  QDir::setCurrent(before);
}

TEST_F(ViewerTest, MissingRememberedPathsAreReportedOnceAndForgotten) {
  struct TCase {
    int Mode;
    std::string Message;
  };
  // The gone path is never created, so both remembered modes point at something missing.
  const std::string gone = Path("gone");
  const TCase cases[] = {
      {2, "フォルダ「" + gone + "」\r\nが見当たりませんので、Quillet.exeを単独で起動します。"},
      {0, "画像ファイル「" + gone + "」\r\nが見当たりません。フォルダが削除されたか、名前変更されたみたいです。\r\n"
          "よってTovasel.exeを単独で起動します。"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Mode);
    // There are two starts per case. The first reports the missing path and writes back filOrZip=0
    // with an empty zipFilMei. The second start therefore has nothing to open and shows no
    // message.
    WriteSettings("[filOrZipMode]\nfilOrZip=" + std::to_string(c.Mode) + "\nzipFilMei=" + gone + "\n");
    Messages.clear();
    // close runs the window's closing, which writes the settings checked below. The window object
    // lives on until the next Start resets it.
    Start().close();
    EXPECT_EQ(Messages, std::vector<std::string>{c.Message});
    EXPECT_NE(Settings().find("filOrZip=0"), std::string::npos);
    EXPECT_NE(Settings().find("zipFilMei=\n"), std::string::npos);
    Messages.clear();
    Start().close();
    EXPECT_TRUE(Messages.empty()) << "the next start opens nothing and says nothing";
  }
}

TEST_F(ViewerTest, AFileListsAtMostAThousandWithAMessageAFolderListsAll) {
  // Names 10000 to 11000 all have five digits, so name order equals numeric order. Only 10000.bmp
  // is made a real picture.
  for (int i = 0; i < 1001; ++i) WriteFile("many/" + std::to_string(10000 + i) + ".bmp", "");
  Picture("many/10000.bmp");
  // Opening one file stops its listing at 1000 entries and shows one message. Opening the same
  // folder with FZ7OpenFolda lists all 1001 and shows no message.
  TForm_Tovasel& w = Start({Path("many/10000.bmp")});
  EXPECT_EQ(w.ListBox1->count(), 1000);
  EXPECT_EQ(Messages, std::vector<std::string>{"検索ファイル数が1000以上になりましたので\r\n検索を打ち切りました"});
  Messages.clear();
  w.FZ7OpenFolda(Path("many"));
  Settle();
  EXPECT_EQ(w.ListBox1->count(), 1001);
  EXPECT_TRUE(Messages.empty());
}

TEST_F(ViewerTest, StepsWrapInFolderMode) {
  for (const char* name : {"1.bmp", "2.bmp", "3.bmp", "4.bmp", "5.bmp"}) Picture(std::string("five/") + name);
  TForm_Tovasel& w = Start({Path("five")});
  w.ShowLast();
  Settle();
  EXPECT_EQ(Banme(), "5/5枚目");
  // In folder mode the steps wrap. Next from 5/5 gives 1/5, and previous from 1/5 gives 5/5,
  // whatever modifier is held.
  Key(&w, Qt::Key_Right);
  EXPECT_EQ(Banme(), "1/5枚目") << "next from the last wraps to the first";
  Key(&w, Qt::Key_Left, Qt::ShiftModifier);
  EXPECT_EQ(Banme(), "5/5枚目") << "previous from the first wraps; modifiers do not matter";
  Key(&w, Qt::Key_PageUp);
  EXPECT_EQ(Banme(), "1/5枚目");
  Key(&w, Qt::Key_PageDown, Qt::ControlModifier);
  EXPECT_EQ(Banme(), "5/5枚目");
  Key(&w, Qt::Key_Home);
  EXPECT_EQ(Banme(), "1/5枚目") << "Home as Page Up";
  Key(&w, Qt::Key_End);
  EXPECT_EQ(Banme(), "5/5枚目") << "End as Page Down";
  // A right click on sbtnMae goes to the first picture. A left click on sbtnTugi steps one on, and
  // a right click on it goes to the last. The list row and the track bar both follow to index 4.
  QTest::mouseClick(w.sbtnMae, Qt::RightButton);
  Settle();
  EXPECT_EQ(Banme(), "1/5枚目") << "right button on the back button: first";
  QTest::mouseClick(w.sbtnTugi, Qt::LeftButton);
  Settle();
  EXPECT_EQ(Banme(), "2/5枚目");
  QTest::mouseClick(w.sbtnTugi, Qt::RightButton);
  Settle();
  EXPECT_EQ(Banme(), "5/5枚目");
  EXPECT_EQ(w.ListBox1->currentRow(), 4);
  EXPECT_EQ(w.TrackBar1->value(), 4);
}

TEST_F(ViewerTest, KeysDoNotMoveTheListOrTheTrackBarThemselves) {
  for (const char* name : {"1.bmp", "2.bmp", "3.bmp"}) Picture(std::string("three/") + name);
  TForm_Tovasel& w = Start({Path("three")});
  w.ListBox1->setFocus();
  // Down on the focused list box leaves the shown picture alone. Right is taken by the window's
  // key table once, so it advances exactly one.
  QTest::keyClick(w.ListBox1, Qt::Key_Down);
  Settle();
  EXPECT_EQ(Banme(), "1/3枚目");
  QTest::keyClick(w.ListBox1, Qt::Key_Right);
  Settle();
  EXPECT_EQ(Banme(), "2/3枚目") << "the window's key table sees the key first, once";
  w.TrackBar1->setFocus();
  // Right on the focused track bar also advances exactly one, to 3/3, and the bar's value follows
  // to index 2. It does not move once by itself and again through the window.
  QTest::keyClick(w.TrackBar1, Qt::Key_Right);
  Settle();
  EXPECT_EQ(Banme(), "3/3枚目");
  EXPECT_EQ(w.TrackBar1->value(), 2);
}

TEST_F(ViewerTest, WheelOverThePictureOrTheListStepsOverTheToolBarNothing) {
  for (const char* name : {"1.bmp", "2.bmp", "3.bmp"}) Picture(std::string("wheel/") + name);
  TForm_Tovasel& w = Start({Path("wheel")});
  // A negative delta, the wheel turned toward the user, steps forward and a positive delta steps
  // back. Over the list the event goes to its viewport.
  Wheel(w.ScrollBox1, -120);
  EXPECT_EQ(Banme(), "2/3枚目");
  Wheel(w.ListBox1->viewport(), 120);
  EXPECT_EQ(Banme(), "1/3枚目");
  Wheel(w.ListBox1->viewport(), 120);
  EXPECT_EQ(Banme(), "3/3枚目") << "the wheel wraps";
  // Wheel turns over Panel1 are not used for stepping, so the count stays at 3/3.
  Wheel(w.Panel1, -120);
  EXPECT_EQ(Banme(), "3/3枚目");
}

TEST_F(ViewerTest, TrackBarShowsWhereItIsMoved) {
  for (const char* name : {"1.bmp", "2.bmp", "3.bmp", "4.bmp"}) Picture(std::string("track/") + name);
  TForm_Tovasel& w = Start();
  // FZ7OpenFolda after an empty start sets the maximum to 3 for four pictures, but the minimum
  // stays at -1 from that start.
  w.FZ7OpenFolda(Path("track"));
  Settle();
  EXPECT_EQ(w.TrackBar1->minimum(), -1) << "lowered by the empty start, never raised again";
  EXPECT_EQ(w.TrackBar1->maximum(), 3);
  w.TrackBar1->setValue(2);
  Settle();
  EXPECT_EQ(Banme(), "3/4枚目");
  EXPECT_EQ(Filmei(), "3.bmp");
  // Setting -1 clears the list's selection but leaves 3.bmp on screen.
  w.TrackBar1->setValue(-1);
  Settle();
  EXPECT_EQ(w.ListBox1->currentRow(), -1) << "below the first item the selection goes and nothing new is shown";
  EXPECT_EQ(Filmei(), "3.bmp");
}

TEST_F(ViewerTest, APictureThatFailsSaysSoInThePictureAreaWithoutADialog) {
  Picture("mixed/a.bmp", 50, 40, Qt::blue);
  // b.bmp has a picture extension but text content, so it is listed yet cannot be decoded.
  WriteFile("mixed/b.bmp", "not a picture");
  TForm_Tovasel& w = Start({Path("mixed")});
  EXPECT_EQ(Okisa(), "50 x 40");
  EXPECT_FALSE(w.lblNoPicture->isVisible());
  w.ShowNext();
  Settle();
  EXPECT_EQ(Filmei(), "b.bmp");
  // A failed decode reports 0 x 0 and shows lblNoPicture over the centre of ScrollBox1. Nothing
  // goes through the message box handler, so Messages stays empty.
  EXPECT_EQ(Okisa(), "0 x 0");
  EXPECT_EQ(Banme(), "2/2枚目");
  EXPECT_NE(ShownColor(), QColor(Qt::blue)) << "the previous picture never stands under another file's name";
  EXPECT_TRUE(w.lblNoPicture->isVisible());
  EXPECT_EQ(w.lblNoPicture->text().toStdString(), "この画像は表示できません。");
  EXPECT_TRUE(w.lblNoPicture->geometry().contains(w.ScrollBox1->rect().center()));
  EXPECT_TRUE(Messages.empty());
  // With two items in folder mode, next wraps from b.bmp back to a.bmp, and the label hides again
  // once a picture decodes.
  w.ShowNext();
  Settle();
  EXPECT_EQ(Okisa(), "50 x 40");
  EXPECT_EQ(ShownColor(), QColor(Qt::blue));
  EXPECT_FALSE(w.lblNoPicture->isVisible());
}

TEST_F(ViewerTest, PictureIsFittedToThePanelAndRedrawnWhenItChanges) {
  Picture("fit/square.bmp", 100, 100);
  TForm_Tovasel& w = Start({Path("fit")});
  const QSize panel = w.pnlGamen->size();
  // A square picture fills the shorter side of the panel, placed at its top left. For example, an
  // 800 x 500 panel would give 500 x 500.
  const int side = std::min(panel.width(), panel.height());
  EXPECT_EQ(w.Image2->size(), QSize(side, side));
  EXPECT_EQ(w.Image2->pos(), QPoint(0, 0));
  // Widening the window while lowering it must refit the picture, using the same FitSize rule the
  // unit test below checks.
  w.resize(w.width() + 200, w.height() - 100);
  const QSize grown = w.pnlGamen->size();
  EXPECT_EQ(w.Image2->size(), FitSize(100, 100, grown.width(), grown.height()));
}

TEST_F(ViewerTest, AHundredMegapixelPictureOpensAndIsFitted) {
  // 10000 x 10000 as an uncompressed TGA: 300 MB of rows, more than Qt's own TGA reader would take.
  std::filesystem::create_directories(Path("big"));
  {
    std::ofstream out(Path("big/hundred.tga"), std::ios::binary);
    const unsigned char header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x10, 0x27, 0x10, 0x27, 24, 0x20};
    out.write(reinterpret_cast<const char*>(header), sizeof(header));
    // Each row of 30000 bytes holds 10000 pixels of three equal bytes. The picture is therefore a
    // uniform grey whose channels all read 0x40, which is what ShownColor must find.
    const std::string row(3 * 10000, '\x40');
    for (int y = 0; y < 10000; ++y) out << row;
  }
  TForm_Tovasel& w = Start({Path("big/hundred.tga")});
  EXPECT_EQ(Okisa(), "10000 x 10000");
  const QSize panel = w.pnlGamen->size();
  const int side = std::min(panel.width(), panel.height());
  EXPECT_EQ(w.Image2->size(), QSize(side, side));
  EXPECT_EQ(ShownColor(), QColor(0x40, 0x40, 0x40));
  EXPECT_TRUE(Messages.empty());
}

// FitSize scales up as well as down and picks the side that limits. For example, 1000 x 500 in
// 1000 x 400 scales by 400 / 500 = 0.8, giving 800 x 400. A result that ends in exactly one half
// rounds to the even neighbour.
TEST(FitSize, KeepsTheRatioAndRoundsHalvesToEven) {
  struct TCase {
    int Bw, Bh, Pw, Ph;
    QSize Expected;
  };
  const TCase cases[] = {
      {100, 100, 800, 600, {600, 600}},   // enlarged
      {3000, 100, 800, 600, {800, 27}},   // 26.67 rounds up
      {1000, 500, 800, 600, {800, 400}},  // wider than the box: the width limits
      {1000, 500, 1000, 400, {800, 400}}, // the height limits
      {800, 600, 400, 300, {400, 300}},   // same ratio: the height branch
      {5, 2, 10, 1, {2, 1}},              // 2.5 rounds to 2
      {7, 2, 10, 1, {4, 1}},              // 3.5 rounds to 4
      {0, 100, 800, 600, {0, 600}},       // a zero side draws nothing
      {100, 0, 800, 600, {800, 0}},
      {100, 100, 0, 0, {0, 0}},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(FitSize(c.Bw, c.Bh, c.Pw, c.Ph), c.Expected) << c.Bw << "x" << c.Bh << " in " << c.Pw << "x" << c.Ph;
}

TEST_F(ViewerTest, SettingsRoundTripAnyPath) {
  // The folder name has non-ASCII characters and a space, and so does the file name. This checks
  // that the settings file stores such a path and finds it again on the next start.
  Picture("写真 フォルダ/ü.bmp");
  {
    TForm_Tovasel& w = Start({Path("写真 フォルダ")});
    w.move(40, 30);  // the offscreen screen is 800 x 600: this window lies on it
    w.resize(700, 500);
    Key(&w, Qt::Key_F11);
    ASSERT_TRUE(QTest::qWaitFor([&w] { return w.isFullScreen() && w.size() == w.screen()->size(); }));
    w.close();  // closed in fullscreen: the window as it was before is kept
  }
  // The [form] section must open the file at offset 0. The folder start is recorded as mode 2
  // together with the folder's path.
  const std::string written = Settings();
  EXPECT_EQ(written.find("[form]"), 0u) << written;
  EXPECT_NE(written.find("filOrZip=2"), std::string::npos);
  EXPECT_NE(written.find("zipFilMei=" + Path("写真 フォルダ")), std::string::npos);
  TForm_Tovasel& w = Start();
  EXPECT_EQ(w.Model.List.hyoujiMode(), THyoujiMode::Folder);
  EXPECT_EQ(Filmei(), "ü.bmp");
  // The size restored is the one set before fullscreen, 700 x 500, not the screen's size.
  EXPECT_EQ(w.size(), QSize(700, 500));
  EXPECT_EQ(w.frameGeometry().topLeft(), QPoint(40, 30)) << "the frame comes back where it was";
}

TEST_F(ViewerTest, SettingsDefaultsHexAndOffScreenCorrection) {
  // top=0x20 reads as 32 and height=$190 as 400. width=oops is not a number, yet the window comes
  // out 800 wide. left=100000 is beyond the 800-wide screen, so an 800-wide window is put back at
  // 0.
  WriteSettings("[form]\ntop=0x20\nleft=100000\nheight=$190\nwidth=oops\n");
  TForm_Tovasel& w = Start();
  EXPECT_EQ(w.frameGeometry().top(), 32);
  EXPECT_EQ(w.frameGeometry().left(), 0) << "beyond the screen: back on it, as far in as its width leaves room";
  EXPECT_EQ(w.height(), 400) << "the inside's size";
  EXPECT_EQ(w.width(), 800);
}

TEST_F(ViewerTest, UnwritableSettingsAreReportedOnceAndTheWindowStillCloses) {
  // A folder named Tovasel.ini cannot be written as a file, so saving on close fails. close must
  // still return true and hide the window, with exactly one message.
  std::filesystem::create_directories(Path("Tovasel.ini"));  // a folder where the file should go
  TForm_Tovasel& w = Start();
  EXPECT_TRUE(w.close());
  EXPECT_EQ(Messages.size(), 1u);
  EXPECT_TRUE(w.isHidden());
}

TEST_F(ViewerTest, ZipFileListsItsPictureEntriesAndClampsAtBothEnds) {
  Picture("z/a.bmp", 30, 20, Qt::red);
  WriteFile("z/b.txt", "text");
  Picture("z/c.BMP");
  Picture("z/sub/d.bmp", 60, 10, Qt::green);
  const std::string zip = Path("pictures.zip");
  // The archive is built from inside z, so the entries are named relative to it, with sub/d.bmp as
  // the only nested entry.
  ASSERT_EQ(std::system(("cd '" + Path("z") + "' && zip -q -r '" + zip + "' a.bmp b.txt c.BMP sub/d.bmp").c_str()), 0);
  TForm_Tovasel& w = Start({zip});
  EXPECT_EQ(w.Model.List.hyoujiMode(), THyoujiMode::ZipFile);
  // Entries are listed with their names inside the archive. Only the lower-case .bmp entries are
  // taken, so c.BMP and b.txt are left out.
  EXPECT_EQ(Items(), (std::vector<std::string>{"a.bmp", "sub/d.bmp"})) << "x.BMP is not listed: the case counts";
  EXPECT_EQ(w.windowTitle().toStdString(), zip);
  EXPECT_EQ(Banme(), "1/2枚目");
  EXPECT_EQ(Okisa(), "30 x 20");
  w.ShowNext();
  Settle();
  EXPECT_EQ(Filmei(), "d.bmp");
  EXPECT_EQ(Okisa(), "60 x 10");
  EXPECT_EQ(ShownColor(), QColor(Qt::green));
  w.ShowNext();
  Settle();
  // In a ZIP file steps stop at both ends instead of wrapping. Next from 2/2 stays at 2/2, and two
  // steps back from 2/2 stop at 1/2.
  EXPECT_EQ(Banme(), "2/2枚目") << "no wrap in a ZIP file";
  // sub/d.bmp is extracted into the scratch folder together with its folder, and both must be gone
  // again once the step is done.
  EXPECT_TRUE(ScratchFolderHoldsNothing()) << "the extracted entry goes with its folders";
  w.ShowPrevious();
  Settle();
  w.ShowPrevious();
  Settle();
  EXPECT_EQ(Banme(), "1/2枚目");

  const std::string flat = Path("flat.zip");
  ASSERT_EQ(std::system(("cd '" + Path("z") + "' && zip -q '" + flat + "' a.bmp b.txt").c_str()), 0);
  // flat.zip has only top-level entries, and FZ7OpenHyouji opens it in the same window.
  w.FZ7OpenHyouji(flat);
  Settle();
  EXPECT_EQ(Okisa(), "30 x 20");
  EXPECT_TRUE(ScratchFolderHoldsNothing()) << "top-level entries leave nothing in the scratch folder";
  End();
  // The scratch folder lies under the data folder. After End resets the window and the decoder, it
  // must no longer exist.
  EXPECT_FALSE(std::filesystem::exists(Path("data/temp"))) << "the scratch folder goes with the viewer";
}

TEST_F(ViewerTest, AStepToAPictureDecodedAheadShowsAtOnceAndANewListIsDecodedAfresh) {
  Picture("ahead/1.bmp", 30, 20, Qt::red);
  Picture("ahead/2.bmp", 40, 20, Qt::green);
  Picture("ahead/3.bmp", 50, 20, Qt::blue);
  Picture("ahead/4.bmp", 60, 20, Qt::yellow);
  TForm_Tovasel& w = Start({Path("ahead")});
  // steps waits until decoding ahead has finished, then takes one step without Settle. No request
  // may be pending, and the size label and a pixel near the top left must already be right.
  const auto steps = [&w](const char* Why, void (TForm_Tovasel::*Step)(), const char* Size, QColor Color) {
    ASSERT_TRUE(QTest::qWaitFor([&w] { return !w.DecodingAhead(); }, 20000)) << Why;
    (w.*Step)();
    EXPECT_FALSE(w.PicturePending()) << Why << ": shown without a request of its own";
    EXPECT_EQ(w.lblOkisa->text().toStdString(), Size) << Why;
    EXPECT_EQ(w.Image2->grab().toImage().pixelColor(5, 5), Color) << Why;
  };
  // From picture 1 the picture ahead is 2. Back from 2, picture 1 is still held. Back from 1 wraps
  // to 4, which was decoded ahead in that direction.
  steps("ahead", &TForm_Tovasel::ShowNext, "40 x 20", Qt::green);
  EXPECT_EQ(Banme(), "2/4枚目");
  EXPECT_EQ(w.ListBox1->currentRow(), 1);
  steps("behind", &TForm_Tovasel::ShowPrevious, "30 x 20", Qt::red);
  steps("ahead going back, round the start", &TForm_Tovasel::ShowPrevious, "60 x 20", Qt::yellow);
  EXPECT_EQ(Banme(), "4/4枚目");

  // Two archives with entries of the same names: what was decoded for the first is not the second's.
  Picture("first/a.bmp", 30, 20, Qt::red);
  Picture("first/b.bmp", 30, 20, Qt::red);
  Picture("second/a.bmp", 30, 20, Qt::blue);
  Picture("second/b.bmp", 30, 20, Qt::blue);
  for (const char* archive : {"first", "second"})
    ASSERT_EQ(std::system(("cd '" + Path(archive) + "' && zip -q ../" + archive + ".zip a.bmp b.bmp").c_str()), 0);
  // Both archives hold a.bmp and b.bmp, red in the first and blue in the second. After the first
  // archive's decoding ahead completes, the second must still show blue for both. A picture
  // decoded for one list is therefore not reused for another list's entry of the same name.
  w.Open(w.Model.OpeningOf(Path("first.zip")));
  Settle();
  ASSERT_TRUE(QTest::qWaitFor([&w] { return !w.DecodingAhead(); }, 20000));
  w.Open(w.Model.OpeningOf(Path("second.zip")));
  Settle();
  EXPECT_EQ(ShownColor(), QColor(Qt::blue));
  w.ShowNext();
  Settle();
  EXPECT_EQ(Filmei(), "b.bmp");
  EXPECT_EQ(ShownColor(), QColor(Qt::blue));
}

TEST_F(ViewerTest, AStartWithAnImageFileAsksForItsPictureWhileTheWindowIsBuilt) {
  Picture("start/a.bmp", 30, 20, Qt::red);
  Picture("start/b.bmp", 40, 20, Qt::blue);
  WriteSettings("[form]\ntop=0\nleft=0\nheight=600\nwidth=1000\n");
  // build constructs the window the way Start does but without show, Settle or a time limit, so
  // what the constructor alone starts can be observed.
  const auto build = [this](const std::string& Argument) {
    Window.reset();
    Decoder = std::make_unique<TDecoderClient>(
        TDecoderOptions{.Program = {}, .ScratchFolder = ScratchFolderIn(Files().DataFolder)});
    Window = std::make_unique<TForm_Tovasel>(std::vector<std::string>{Argument}, Files(), *Decoder);
  };
  // The dotted path resolves to start/b.bmp. An image-file argument names its picture before any
  // listing, so the decode is already requested when the constructor returns.
  build(Path("start/../start/b.bmp"));
  EXPECT_TRUE(Window->DecodingAhead()) << "asked for before the window shows";
  Window->show();
  Settle();
  EXPECT_EQ(Filmei(), "b.bmp");
  EXPECT_EQ(Okisa(), "40 x 20");
  EXPECT_EQ(ShownColor(), QColor(Qt::blue));

  build(Path("start"));
  EXPECT_FALSE(Window->DecodingAhead()) << "a folder's first picture is known only when it is listed";
}

TEST_F(ViewerTest, AStepToAPictureHeldAheadPaintsTheFitDrawnAheadAndAResizeDrawsItAfresh) {
  // Noise, so that any other resampling or a fit of another picture shows in the pixels.
  for (int i = 1; i <= 3; ++i) {
    QImage noise(900, 700, QImage::Format_RGB32);
    for (int y = 0; y < noise.height(); ++y)
      for (int x = 0; x < noise.width(); ++x) noise.setPixel(x, y, static_cast<QRgb>((x * 7919u + y * 104729u) * 2654435761u * i));
    std::filesystem::create_directories(Path("fits"));
    ASSERT_TRUE(noise.save(QString::fromStdString(Path("fits/" + std::to_string(i) + ".bmp")), "BMP"));
  }
  TForm_Tovasel& w = Start({Path("fits")});
  // held is the full decoded picture in Image1 and shown is what Image2 paints. shown must equal a
  // halftone stretch of held to shown's size, converted to the same format for comparison.
  const auto shownIsTheStretch = [&w](const char* Why) {
    const QImage& held = w.Image1->Picture.Bitmap().Image();
    const QImage& shown = w.Image2->Picture.Bitmap().Image();
    ASSERT_LT(shown.width(), held.width()) << Why << ": the picture is reduced to the panel";
    EXPECT_EQ(shown, HalftoneStretched(held, shown.size()).convertToFormat(shown.format())) << Why;
  };
  // The test waits until the next picture is both decoded and fitted ahead, so the step can paint
  // the ready fit without a request of its own.
  ASSERT_TRUE(QTest::qWaitFor([&w] { return !w.DecodingAhead() && !w.FitsAhead().Drawing(); }, 20000));
  w.ShowNext();
  EXPECT_FALSE(w.PicturePending());
  EXPECT_FALSE(w.FitsAhead().Find(w.Image1->Picture.Bitmap().Image(), w.Image2->size()).isNull())
      << "the step found the fit drawn ahead";
  shownIsTheStretch("a step to a picture held ahead");

  ASSERT_TRUE(QTest::qWaitFor([&w] { return !w.DecodingAhead() && !w.FitsAhead().Drawing(); }, 20000));
  // After the resize, the ready fit is for the old size. The step must draw a fresh fit, and
  // FitsAhead then holds none for the new size.
  w.resize(w.width() + 120, w.height() + 90);
  // processEvents delivers the resize events before Settle starts waiting.
  QApplication::processEvents();
  Settle();
  w.ShowNext();
  EXPECT_FALSE(w.PicturePending());
  EXPECT_TRUE(w.FitsAhead().Find(w.Image1->Picture.Bitmap().Image(), w.Image2->size()).isNull())
      << "no fit was drawn ahead for the new size";
  shownIsTheStretch("a step after a resize");
}

TEST_F(ViewerTest, ADamagedZipFileIsReportedByTheDefaultErrorReport) {
  // The file begins like a ZIP archive but has no valid structure, so opening it fails. The single
  // message must name TZipFile.Open, and the list stays empty.
  WriteFile("bad.zip", "PK\x03\x04 this is not an archive");
  Start({Path("bad.zip")});
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_NE(Messages[0].find("TZipFile.Open"), std::string::npos) << Messages[0];
  EXPECT_TRUE(Items().empty());
}

TEST_F(ViewerTest, TransparentAreasShowThePanelsBackgroundAndTheHolderKeepsTheAlpha) {
  // Left half transparent, right half opaque green; decoded by the PNG module beside the program.
  QImage image(60, 40, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  for (int y = 0; y < 40; ++y)
    for (int x = 30; x < 60; ++x) image.setPixelColor(x, y, Qt::green);
  std::filesystem::create_directories(Path("alpha"));
  ASSERT_TRUE(image.save(QString::fromStdString(Path("alpha/a.png")), "PNG"));
  TForm_Tovasel& w = Start({Path("alpha/a.png")});
  // Without a loadable PNG module the size label differs, and the test stops here with that
  // message.
  ASSERT_EQ(Okisa(), "60 x 40") << "no PNG module found beside the program";
  EXPECT_TRUE(w.Image1->Picture.Bitmap().Image().hasAlphaChannel());
  const QImage screen = w.pnlGamen->grab().toImage();
  // A point a quarter of the way across Image2 falls in the transparent half, and one three
  // quarters across falls in the green half. Both are mapped into pnlGamen's coordinates to read
  // its grab.
  const QPoint transparent = w.Image2->mapTo(w.pnlGamen, QPoint(w.Image2->width() / 4, w.Image2->height() / 2));
  const QPoint opaque = w.Image2->mapTo(w.pnlGamen, QPoint(w.Image2->width() * 3 / 4, w.Image2->height() / 2));
  // The transparent half must show pnlGamen's background colour, while Image1 still holds the
  // alpha channel.
  EXPECT_EQ(screen.pixelColor(transparent), w.pnlGamen->palette().color(w.pnlGamen->backgroundRole()));
  EXPECT_EQ(screen.pixelColor(opaque), QColor(Qt::green));
}

TEST_F(ViewerTest, FullscreenShowsThePictureAloneFittedAndLeavesByKeyOrDoubleClick) {
  Picture("wide/a.bmp", 160, 90, Qt::blue);
  Picture("wide/b.bmp", 90, 160, Qt::green);
  TForm_Tovasel& w = Start({Path("wide")});
  const QSize windowed = w.size();
  // A gazoBan() of 0 takes a.bmp's 160 x 90 and any other value b.bmp's 90 x 160. The result is
  // compared with FitSize for pnlGamen's current size.
  const auto fitted = [&w] { return w.Image2->size() == FitSize(w.Model.List.gazoBan() == 0 ? 160 : 90,
                                                                 w.Model.List.gazoBan() == 0 ? 90 : 160,
                                                                 w.pnlGamen->width(), w.pnlGamen->height()); };
  // In fullscreen pnlGamen must cover the whole window, with the other panels hidden.
  const auto fullscreen = [&w] { return w.isFullScreen() && w.pnlGamen->width() == w.width() && w.pnlGamen->height() == w.height(); };

  Key(&w, Qt::Key_F11);
  ASSERT_TRUE(QTest::qWaitFor(fullscreen));
  EXPECT_TRUE(w.Panel1->isHidden() && w.pnlLeft->isHidden() && w.pnlBottom->isHidden());
  EXPECT_TRUE(QTest::qWaitFor(fitted)) << "fitted to the whole screen";
  EXPECT_EQ(ShownColor(), QColor(Qt::blue));

  // The slideshow runs in fullscreen.
  Key(&w, Qt::Key_S);
  // S starts the slideshow, and calling Timer1Timer directly fires one tick without waiting for
  // the interval. The tick steps to b.bmp while fullscreen stays on.
  w.Timer1Timer();
  Settle();
  EXPECT_EQ(Filmei(), "b.bmp");
  EXPECT_TRUE(w.isFullScreen());
  EXPECT_TRUE(QTest::qWaitFor(fitted));
  // The second S stops the slideshow before fullscreen is left.
  Key(&w, Qt::Key_S);

  Key(&w, Qt::Key_Escape);
  ASSERT_TRUE(QTest::qWaitFor([&w] { return !w.isFullScreen(); }));
  // Leaving fullscreen must bring back the windowed size taken before F11.
  EXPECT_TRUE(QTest::qWaitFor([&] { return w.size() == windowed; }));
  EXPECT_TRUE(w.Panel1->isVisible() && w.pnlLeft->isVisible() && w.pnlBottom->isVisible());
  EXPECT_TRUE(QTest::qWaitFor(fitted)) << "fitted to the window again";

  QTest::mouseDClick(w.Image2, Qt::LeftButton, Qt::NoModifier, w.Image2->rect().center());
  ASSERT_TRUE(QTest::qWaitFor(fullscreen));
  // A double click toggles fullscreen: the first enters it and the second leaves it.
  QTest::mouseDClick(w.Image2, Qt::LeftButton, Qt::NoModifier, w.Image2->rect().center());
  EXPECT_TRUE(QTest::qWaitFor([&w] { return !w.isFullScreen() && w.Panel1->isVisible(); }));
  Key(&w, Qt::Key_Escape);
  EXPECT_FALSE(w.isFullScreen()) << "Escape outside fullscreen does nothing";
  // Neither leaving fullscreen nor the extra Escape stepped, so b.bmp is still shown.
  EXPECT_EQ(Filmei(), "b.bmp");
}

TEST_F(ViewerTest, ZoomInOutOneToOneAndPanShowOnlyTheVisiblePartAndAStepRestoresTheFit) {
  // A picture four times the panel: left half red, right half blue, a green column in the middle.
  QImage picture(4000, 2000, QImage::Format_RGB32);
  picture.fill(Qt::red);
  for (int y = 0; y < 2000; ++y)
    for (int x = 2000; x < 4000; ++x) picture.setPixelColor(x, y, x < 2010 ? Qt::green : Qt::blue);
  std::filesystem::create_directories(Path("zoom"));
  ASSERT_TRUE(picture.save(QString::fromStdString(Path("zoom/a.bmp")), "BMP"));
  Picture("zoom/b.bmp");
  TForm_Tovasel& w = Start({Path("zoom/a.bmp")});
  // fit is the scale at which the 4000-wide picture fills Image2. For example, an Image2 1000 wide
  // gives 0.25.
  const double fit = static_cast<double>(w.Image2->width()) / 4000;
  const auto centreColour = [&w] {
    const QImage shown = w.ZoomView->grab().toImage();
    return shown.pixelColor(shown.width() / 2, shown.height() / 2);
  };
  // The pointer is moved outside the window so that zooming keeps the view's centre rather than
  // the point under the pointer.
  QCursor::setPos(w.mapToGlobal(QPoint(-100, -100)));  // the pointer away: zooms keep the centre

  Key(&w, Qt::Key_Plus);
  ASSERT_TRUE(w.Zoomed());
  EXPECT_TRUE(w.Image2->isHidden());
  // Plus multiplies the fit scale by 1.25. Minus from there returns to the fit scale, which counts
  // as not zoomed, so Image2 is shown again.
  EXPECT_DOUBLE_EQ(w.ZoomView->Scale(), fit * 1.25);
  Key(&w, Qt::Key_Minus);
  EXPECT_FALSE(w.Zoomed()) << "out to the fit is the fit";
  EXPECT_TRUE(w.Image2->isVisible());

  Key(&w, Qt::Key_1);
  ASSERT_TRUE(w.Zoomed());
  // Key 1 sets one picture pixel per device pixel, so Scale times the device pixel ratio is 1. The
  // view is centred on the picture, where the green columns lie.
  EXPECT_DOUBLE_EQ(w.ZoomView->Scale() * w.devicePixelRatioF(), 1.0) << "a picture pixel a screen pixel";
  const QPointF centre = w.ZoomView->Centre();
  EXPECT_EQ(centreColour(), QColor(Qt::green)) << "the picture's middle column under the view's centre";

  // A drag to the left moves the view to the right over the picture.
  const QPoint from = w.ZoomView->rect().center();
  QTest::mousePress(w.ZoomView, Qt::LeftButton, Qt::NoModifier, from);
  QMouseEvent move(QEvent::MouseMove, QPointF(from - QPoint(300, 0)), w.ZoomView->mapToGlobal(QPointF(from - QPoint(300, 0))),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w.ZoomView, &move);
  QTest::mouseRelease(w.ZoomView, Qt::LeftButton, Qt::NoModifier, from - QPoint(300, 0));
  // Dragging 300 widget pixels to the left moves the centre right by 300 / Scale picture pixels.
  // At a scale of 0.5, for example, that is 600.
  EXPECT_NEAR(w.ZoomView->Centre().x(), centre.x() + 300 / w.ZoomView->Scale(), 0.01);
  EXPECT_NEAR(w.ZoomView->Centre().y(), centre.y(), 0.01);

  // Panned so that the middle column is under the view's centre, the view shows it there.
  const QPointF toColumn = QPointF(2005, 1000) - w.ZoomView->Centre();
  QTest::mousePress(w.ZoomView, Qt::LeftButton, Qt::NoModifier, from);
  QMouseEvent pan(QEvent::MouseMove, QPointF(from) - toColumn * w.ZoomView->Scale(),
                  w.ZoomView->mapToGlobal(QPointF(from) - toColumn * w.ZoomView->Scale()), Qt::NoButton, Qt::LeftButton,
                  Qt::NoModifier);
  QApplication::sendEvent(w.ZoomView, &pan);
  QTest::mouseRelease(w.ZoomView, Qt::LeftButton);
  EXPECT_EQ(centreColour(), QColor(Qt::green));

  Key(&w, Qt::Key_0);
  EXPECT_FALSE(w.Zoomed());
  // With the pointer over the picture, the point under it stays under it.
  const QPoint pointer(w.Image2->width() / 4, w.Image2->height() / 3);
  QCursor::setPos(w.ScrollBox1->mapToGlobal(pointer));
  Key(&w, Qt::Key_Plus);
  ASSERT_TRUE(w.Zoomed());
  const QPointF under = w.ZoomView->PictureAt(QPointF(pointer));
  EXPECT_NEAR(under.x(), pointer.x() / fit, 0.01);
  EXPECT_NEAR(under.y(), pointer.y() / fit, 0.01);

  // A larger window that the fit does not reach keeps the zoom and the point at the view's centre.
  const double zoomedScale = w.ZoomView->Scale();
  const QPointF zoomedCentre = w.ZoomView->Centre();
  // The window grows by 100 x 50. The zoomed view follows ScrollBox1's size but keeps its scale
  // and centre.
  w.resize(w.width() + 100, w.height() + 50);
  ASSERT_TRUE(QTest::qWaitFor([&w] { return w.ZoomView->size() == w.ScrollBox1->size(); }));
  EXPECT_TRUE(w.Zoomed());
  EXPECT_DOUBLE_EQ(w.ZoomView->Scale(), zoomedScale);
  EXPECT_NEAR(w.ZoomView->Centre().x(), zoomedCentre.x(), 0.01);
  EXPECT_NEAR(w.ZoomView->Centre().y(), zoomedCentre.y(), 0.01);
  Key(&w, Qt::Key_0);
  // After key 0 the fit is recomputed for the larger ScrollBox1, so Image2 matches it in at least
  // one direction.
  EXPECT_TRUE(w.Image2->width() == w.ScrollBox1->width() || w.Image2->height() == w.ScrollBox1->height())
      << "the fit is of the new size";
  Key(&w, Qt::Key_Plus);
  Key(&w, Qt::Key_Plus);
  ASSERT_TRUE(w.Zoomed());
  // Right while zoomed still steps to b.bmp and shows it fitted. Picture's default colour makes
  // b.bmp red.
  Key(&w, Qt::Key_Right);
  EXPECT_EQ(Filmei(), "b.bmp") << "the arrows still step";
  EXPECT_FALSE(w.Zoomed()) << "and a step shows the fit";
  EXPECT_EQ(ShownColor(), QColor(Qt::red));
}
