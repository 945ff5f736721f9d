// Modules that crash, loop or allocate without bound, met by the window with its decoding process:
// the picture counts as undecodable, the window answers its keys throughout and shows the next
// picture, and a module that crashes the process again and again is left out.

#include "ViewerTestSupport.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

namespace {

struct THostileCase {
  const char* Variant;
  const char* Magic;
};

// The window with the project's misbehaving modules searched before any other, and a short time limit.
class HostileModuleWindowTest : public ViewerTest {
protected:
  void SetUp() override {
    ViewerTest::SetUp();
    WriteFile("config/Tovasel/registry.ini",
              "[Software\\Morvath\\Susie2\\Plugin]\nFolder=" TOVASEL_HOSTILE_MODULE_DIR "\n");
    setenv("XDG_CONFIG_HOME", Path("config").c_str(), 1);
    DecoderTimeLimitMs = 2000;
  }
  void TearDown() override {
    ViewerTest::TearDown();
    unsetenv("XDG_CONFIG_HOME");
  }
  // A key where the platform delivers it, without waiting for what it shows.
  void PressKey(Qt::Key key) {
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus && focus->window() == Window.get() ? focus : Window.get(), key);
  }
};

class HostileModuleCaseTest : public HostileModuleWindowTest, public testing::WithParamInterface<THostileCase> {};

TEST_P(HostileModuleCaseTest, CostsItsPictureWhileTheWindowAnswersAndTheNextPictureShows) {
  Picture("hostile/1.bmp", 30, 20, Qt::red);
  WriteFile("hostile/2.jpg", std::string(GetParam().Magic) + "\n");
  Picture("hostile/3.bmp", 40, 30, Qt::blue);
  TForm_Tovasel& w = Start({Path("hostile/1.bmp")});
  ASSERT_EQ(Okisa(), "30 x 20");

  // The event loop's longest pause while the module misbehaves, seen by a timer that ticks every 10 ms.
  QElapsedTimer sinceTick;
  qint64 longestPause = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] { longestPause = std::max(longestPause, sinceTick.restart()); });
  sinceTick.start();
  ticker.start(10);
  // The entry is being decoded ahead already, by the module that misbehaves.
  QElapsedTimer key;
  key.start();
  PressKey(Qt::Key_Right);
  EXPECT_LT(key.elapsed(), 100) << "the step answers at once";
  EXPECT_EQ(Filmei(), "2.jpg");
  Settle();
  ticker.stop();
  EXPECT_LT(longestPause, 100);
  EXPECT_EQ(Banme(), "2/3枚目");
  EXPECT_EQ(Okisa(), "0 x 0");
  EXPECT_TRUE(w.lblNoPicture->isVisible());

  Key(&w, Qt::Key_Right);
  EXPECT_EQ(Banme(), "3/3枚目");
  EXPECT_EQ(Okisa(), "40 x 30");
  EXPECT_EQ(ShownColor(), QColor(Qt::blue));
  EXPECT_FALSE(w.lblNoPicture->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Misbehaviours, HostileModuleCaseTest,
                         testing::Values(THostileCase{"crash", "TVCRASH"}, THostileCase{"hang", "TVHANG"},
                                         THostileCase{"bomb", "TVBOMB"}),
                         [](const testing::TestParamInfo<THostileCase>& info) { return std::string(info.param.Variant); });

TEST_F(HostileModuleWindowTest, AModuleThatCrashesAgainAndAgainIsLeftOut) {
  for (const char* name : {"1.jpg", "2.jpg", "3.jpg", "4.jpg"}) WriteFile(std::string("crash/") + name, "TVCRASH\n");
  Picture("crash/5.bmp", 40, 30, Qt::blue);
  TForm_Tovasel& w = Start({Path("crash/1.jpg")});
  EXPECT_EQ(Okisa(), "0 x 0");
  // The shown entry and the two decoded ahead crash the process in a row.
  EXPECT_TRUE(QTest::qWaitFor([this] { return !Decoder->SkippedModules().empty(); }, 20000));
  EXPECT_EQ(Decoder->SkippedModules(), std::vector<std::string>{TOVASEL_HOSTILE_MODULE_DIR "/tvhostile-crash.spi"});
  Key(&w, Qt::Key_Left);
  EXPECT_EQ(Banme(), "5/5枚目");
  EXPECT_EQ(ShownColor(), QColor(Qt::blue));
  Key(&w, Qt::Key_Left);
  EXPECT_EQ(Banme(), "4/5枚目");
  EXPECT_EQ(Okisa(), "0 x 0") << "no module takes the file now";
}

}  // namespace

TEST_F(HostileModuleWindowTest, ALargeFileShowsItsModulesPreviewUntilThePictureItselfHasCome) {
  // The slow module's preview is green and takes 0.5 s; its picture is blue and takes 1.5 s more.
  WriteFile("large/1.jpg", "TVSLOW\n" + std::string(std::size_t{1} << 20, ' '));
  // The end of the listing asks for the shown entry again: its preview keeps coming.
  Picture("large/2.bmp");
  WriteFile("small/1.jpg", "TVSLOW\n");
  TForm_Tovasel& w = Start({Path("large/1.jpg")}, false);
  ASSERT_TRUE(QTest::qWaitFor([this] { return ShownColor() == QColor(Qt::green); }, 5000));
  EXPECT_TRUE(w.PicturePending()) << "the preview shows while the picture is decoded";
  EXPECT_EQ(Filmei(), "1.jpg");
  Settle();
  EXPECT_EQ(ShownColor(), QColor(Qt::blue));
  EXPECT_EQ(Okisa(), "1200 x 800");

  // A small file decodes in about the time of its preview: the picture itself is waited for.
  w.Open(w.Model.OpeningOf(Path("small/1.jpg")));
  QTest::qWait(1000);
  EXPECT_TRUE(w.PicturePending());
  EXPECT_EQ(ShownColor(), QColor(Qt::blue)) << "no preview, and the earlier picture until this one comes";
  Settle();
  EXPECT_EQ(ShownColor(), QColor(Qt::blue));
  EXPECT_EQ(Okisa(), "1200 x 800");
}
