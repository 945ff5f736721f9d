// The window while a large folder or archive lists on a thread of its own: the first picture shows and
// the window answers meanwhile, a newer opening leaves nothing of the older one, and an archive that a
// damaged entry stops reports it with the entries before it listed.

#include "ViewerTestSupport.h"

#include <QElapsedTimer>
#include <QTimer>

#include <chrono>
#include <cstdlib>

namespace {

// The longest time the window's event loop went without turning, watched by a timer of 5 ms.
class TLongestPause {
public:
  TLongestPause() {
    FSince.start();
    QObject::connect(&FTimer, &QTimer::timeout, [this] {
      FLongest = std::max(FLongest, FSince.restart());
    });
    FTimer.start(5);
  }
  std::chrono::milliseconds Longest() const { return std::chrono::milliseconds(FLongest); }

private:
  QTimer FTimer;
  QElapsedTimer FSince;
  qint64 FLongest = 0;
};

}  // namespace

class ListingWindowTest : public ViewerTest {
protected:
  // Count copies of one noisy photo-sized BMP, p001.bmp ..., in Folder; stored in an archive in the
  // reverse of their names' order when Archive is given.
  void Photos(const std::string& folder, int count, const std::string& archive = {}) {
    std::filesystem::create_directories(Path(folder));
    ASSERT_EQ(std::system(("cd '" + Path(folder) + "' && convert -size 400x300 xc:gray +noise Random p001.bmp && " +
                           "for i in $(seq 2 " + std::to_string(count) + "); do cp p001.bmp $(printf p%03d.bmp $i); done" +
                           (archive.empty() ? "" : " && ls -r | zip -q '" + Path(archive) + "' -@"))
                              .c_str()),
              0);
  }
};

TEST_F(ListingWindowTest, ALargeArchiveListsWhileItsFirstPictureShowsAndTheWindowKeepsAnswering) {
  Photos("z", 400, "photos.zip");
  Photos("tree/b", 150);
  Photos("tree/a", 150);
  TForm_Tovasel& w = Start();
  const TLongestPause pause;
  w.Open(w.Model.OpeningOf(Path("photos.zip")));
  EXPECT_TRUE(w.ListingInProgress());
  EXPECT_EQ(Banme().rfind("一覧作成中… ", 0), 0u) << Banme();
  ASSERT_TRUE(QTest::qWaitFor([this] { return Okisa() == "400 x 300"; }, 20000));
  EXPECT_TRUE(w.ListingInProgress()) << "the first entry shows while the others are checked";
  EXPECT_EQ(Filmei(), "p001.bmp") << "the first by name, stored last";
  EXPECT_EQ(Items(), std::vector<std::string>{"p001.bmp"});
  EXPECT_EQ(Banme().rfind("一覧作成中… ", 0), 0u) << Banme();
  Settle();
  ASSERT_EQ(Items().size(), 400u);
  EXPECT_EQ(Items().front(), "p001.bmp");
  EXPECT_EQ(Items().back(), "p400.bmp");
  EXPECT_EQ(Banme(), "1/400枚目");
  EXPECT_EQ(w.TrackBar1->maximum(), 399);
  EXPECT_EQ(w.ListBox1->currentRow(), 0);
  EXPECT_TRUE(Messages.empty());
  EXPECT_LT(pause.Longest(), std::chrono::milliseconds(100));

  // A folder's tree: its first file shows as the scan meets it, the list when the whole tree is scanned.
  w.Open(w.Model.OpeningOf(Path("tree")));
  Settle();
  EXPECT_EQ(Items().size(), 300u);
  EXPECT_EQ(Filmei(), "p001.bmp");
  EXPECT_EQ(Items().front(), Path("tree/a/p001.bmp"));
  EXPECT_EQ(Banme(), "1/300枚目");
  EXPECT_LT(pause.Longest(), std::chrono::milliseconds(100));
}

TEST_F(ListingWindowTest, ANewerOpeningLeavesNothingOfTheListingItSuperseded) {
  Photos("z", 50, "photos.zip");
  Picture("other/x.bmp", 70, 10, Qt::blue);
  TForm_Tovasel& w = Start();
  w.Open(w.Model.OpeningOf(Path("photos.zip")));
  w.Open(w.Model.OpeningOf(Path("other")));
  Settle();
  const auto same = [&] {
    EXPECT_EQ(Items(), std::vector<std::string>{Path("other/x.bmp")});
    EXPECT_EQ(w.Model.List.hyoujiMode(), THyoujiMode::Folder);
    EXPECT_EQ(w.windowTitle().toStdString(), Path("other"));
    EXPECT_EQ(Okisa(), "70 x 10");
    EXPECT_EQ(Banme(), "1/1枚目");
  };
  same();
  // Long enough for the archive's listing to have ended had it gone on.
  QTest::qWait(1500);
  same();
  EXPECT_TRUE(Messages.empty());
}

TEST_F(ListingWindowTest, ADamagedEntryStopsTheListingWithTheEntriesBeforeItAndTheFirstStaysShown) {
  Picture("z/a.bmp", 30, 20);
  Picture("z/c.bmp", 30, 20);
  // 100 MiB of zeros deflate to 0.1 MB: over the ratio large entries may have.
  ASSERT_EQ(std::system(("cd '" + Path("z") + "' && head -c 100M /dev/zero > b.bmp && zip -q ../bomb.zip a.bmp b.bmp c.bmp").c_str()), 0);
  TForm_Tovasel& w = Start({Path("bomb.zip")});
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_NE(Messages[0].find("\"b.bmp\""), std::string::npos) << Messages[0];
  EXPECT_NE(Messages[0].find("refused"), std::string::npos) << Messages[0];
  EXPECT_EQ(Items(), std::vector<std::string>{"a.bmp"});
  EXPECT_EQ(w.ListBox1->currentRow(), 0);
  EXPECT_EQ(Okisa(), "30 x 20");
  EXPECT_EQ(Banme(), "1/1枚目");
}
