// The rules the model keeps without any file: steps, the wheel, thumbnail pages and the slideshow.

#include "viewer/PictureList.h"
#include "viewer/Slideshow.h"
#include "viewer/ThumbnailPaging.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Builds count entries named /p/0.jpg onward, then sets the mode and the shown index as given.
TPictureList ListOf(int32_t count, THyoujiMode mode, int32_t shown) {
  TPictureList list;
  for (int32_t i = 0; i < count; ++i) list.Append("/p/" + std::to_string(i) + ".jpg");
  list.SetHyoujiMode(mode);
  list.SetGazoBan(shown);
  return list;
}

}  // namespace

// Step takes Maetugi, where 1 moves forward, 0 moves back and other values do not move, and Dban,
// where 0 or more names an index to show. It returns whether the list moved. Folder and ImageFile
// wrap at the ends, ZipFile stops there, and an empty list returns false.
TEST(PictureListTest, StepsWrapOnDiskAndStopInArchives) {
  constexpr auto F = THyoujiMode::Folder, I = THyoujiMode::ImageFile, Z = THyoujiMode::ZipFile;
  const struct {
    THyoujiMode Mode;
    int32_t Count, Shown, Maetugi, Dban;
    bool Stepped;
    int32_t Expected;
  } cases[] = {
      {F, 5, 4, 1, -1, true, 0},  // past the last: the first
      {F, 5, 0, 0, -1, true, 4},  // before the first: the last
      {I, 5, 2, 1, -1, true, 3},
      {I, 5, 2, 0, -1, true, 1},
      {I, 3, -1, 1, -1, true, 0},  // an opened file that is not listed: forward shows the first
      {Z, 5, 4, 1, -1, true, 4},   // an archive stops at its last entry
      {Z, 5, 0, 0, -1, true, 0},   // and at its first
      {Z, 5, 2, 1, -1, true, 3},
      {F, 5, 4, 1, 2, true, 2},  // an index to show replaces the step
      {Z, 5, 0, 0, 3, true, 3},
      {F, 5, 3, 2, -1, true, 3},  // neither forward nor back: no move
      {F, 0, 0, 1, -1, false, 0},  // an empty list: nothing at all
      {Z, 0, 0, 1, 4, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << static_cast<int>(c.Mode) << ", " << c.Count << " entries, at "
                                    << c.Shown << ", maetugi " << c.Maetugi << ", dban " << c.Dban);
    TPictureList list = ListOf(c.Count, c.Mode, c.Shown);
    EXPECT_EQ(list.Step(c.Maetugi, c.Dban), c.Stepped);
    EXPECT_EQ(list.gazoBan(), c.Expected);
  }
}

// A positive delta steps to the lower index and wraps: 0 with 120 gives 4. A zero or negative
// delta steps higher: 4 with -120 gives 0. Nothing selected with -120 gives 0. An empty list gives
// -1 for 120 and 0 for -120.
TEST(PictureListTest, TheWheelWrapsInEveryModeFromTheSelection) {
  const struct {
    int32_t Count, Selection, Delta, Expected;
  } cases[] = {
      {5, 0, 120, 4}, {5, 4, -120, 0}, {5, 2, 120, 1}, {5, 2, -120, 3}, {5, 2, 0, 3},
      {5, -1, -120, 0},  // nothing selected: the first
      {0, -1, 120, -1}, {0, -1, -120, 0},  // an empty list selects nothing either way
  };
  // Unlike Step, the wheel follows the same rule in both modes.
  for (const THyoujiMode mode : {THyoujiMode::Folder, THyoujiMode::ZipFile}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << c.Count << " entries, selection " << c.Selection << ", delta " << c.Delta);
      EXPECT_EQ(ListOf(c.Count, mode, 0).WheelTarget(c.Selection, c.Delta), c.Expected);
    }
  }
}

TEST(PictureListTest, RemovingTheShownEntryShowsTheNextOrTheFirst) {
  TPictureList list = ListOf(3, THyoujiMode::Folder, 1);
  // Removing index 1 of three leaves the index at 1, which is now /p/2.jpg.
  list.RemoveShown();
  EXPECT_EQ(list.Entries(), (std::vector<std::string>{"/p/0.jpg", "/p/2.jpg"}));
  EXPECT_EQ(list.gazoBan(), 1);
  list.RemoveShown();
  EXPECT_EQ(list.gazoBan(), 0) << "the last one gone: the first";
  // With -1 shown, RemoveShown leaves the list as it is.
  list.SetGazoBan(-1);
  list.RemoveShown();
  EXPECT_EQ(list.Count(), 1) << "no shown entry, nothing removed";
}

TEST(PictureListTest, FindsAnEntryWithoutRegardToCase) {
  TPictureList list;
  for (const char* entry : {"/a/Ä.JPG", "/a/b.jpg", "/a/B.jpg"}) list.Append(entry);
  // Case is ignored for Ä as well as ASCII, and with both b.jpg and B.jpg present, the first,
  // index 1, wins.
  EXPECT_EQ(list.IndexOfIgnoringCase("/a/ä.jpg"), 0);
  EXPECT_EQ(list.IndexOfIgnoringCase("/A/B.JPG"), 1) << "the first match";
  EXPECT_EQ(list.IndexOfIgnoringCase("/a/c.jpg"), -1);
}

// ThumTugi moves thumHajime forward and clamps it to the last entry, so from 10, 20 more gives 24.
// CellEntry adds the cell to thumHajime: 24+0 is 24, and 24+1 is past the end, giving -1. ThumMae
// clamps at 0.
TEST(ThumbnailPagingTest, PagesStayWithinTheList) {
  TThumbnailPaging paging;
  EXPECT_EQ(paging.ThumTugi(10, 25), 10);
  EXPECT_EQ(paging.ThumTugi(20, 25), 24) << "at most the last entry";
  EXPECT_EQ(paging.CellEntry(0, 25), 24);
  EXPECT_EQ(paging.CellEntry(1, 25), -1) << "a cell past the end shows nothing";
  EXPECT_EQ(paging.ThumMae(30), 0) << "at least the first entry";
  EXPECT_EQ(paging.CellEntry(9, 25), 9);
  EXPECT_EQ(paging.CellEntry(-1, 25), -1);
  EXPECT_EQ(paging.ThumTugi(30, 25), 24);

  // TakeNeedDraw returns the flag and clears it.
  EXPECT_TRUE(paging.TakeNeedDraw());
  EXPECT_FALSE(paging.TakeNeedDraw()) << "drawn once until something asks for it again";
  // An empty rebuilt list keeps thumHajime at 24 and asks for no draw. A list of 3 resets it to 0
  // and asks for a draw.
  paging.ListRebuilt(0);
  EXPECT_EQ(paging.thumHajime(), 24) << "an empty new list leaves the page alone";
  EXPECT_FALSE(paging.thumNeedDraw());
  paging.ListRebuilt(3);
  EXPECT_EQ(paging.thumHajime(), 0);
  EXPECT_TRUE(paging.thumNeedDraw());

  // Toggle returns the state it has just set: true, then false.
  EXPECT_TRUE(paging.Toggle());
  EXPECT_FALSE(paging.Toggle());
}

TEST(SlideshowTest, StartsStoppedAtThreeSecondsAndTakesTheTablesIntervals) {
  TSlideshow slideshow;
  slideshow.SelectInterval(7);
  // The interval chosen before FirstShow turns slideOnOff on. FirstShow then leaves the slideshow
  // stopped at 3000 ms.
  EXPECT_TRUE(slideshow.slideOnOff());
  slideshow.FirstShow();
  EXPECT_FALSE(slideshow.slideOn());
  EXPECT_EQ(slideshow.Interval(), 3000);
  EXPECT_EQ(slideshow.IntervalHint(), "スライド時間間隔=3秒");
  slideshow.SelectInterval(9);
  EXPECT_EQ(slideshow.Interval(), 300000);
  EXPECT_EQ(slideshow.IntervalHint(), "スライド時間間隔=5分");
  // Only indexes 0 to 9 are accepted. 10 and -1 throw std::out_of_range, and timeBan stays at 9.
  EXPECT_THROW(slideshow.SelectInterval(10), std::out_of_range);
  EXPECT_THROW(slideshow.SelectInterval(-1), std::out_of_range);
  EXPECT_EQ(slideshow.timeBan(), 9) << "a refused interval changes nothing";
}
