// Listings on a thread of their own, handed back to the thread that started them: what they say while
// they run, what they end with, and that a superseded one says nothing more.

#include "ModelTestSupport.h"

#include "viewer/BackgroundListing.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

namespace {

// Each test builds its own QCoreApplication after the ModelTest members. TurnUntil turns its event
// loop, and that is how the listing's reports reach the test thread.
class BackgroundListingTest : public ModelTest {
protected:
  // Turns the event loop until Done holds, for at most Limit ms.
  static bool TurnUntil(const std::function<bool()>& Done, int Limit = 20000) {
    QElapsedTimer waited;
    waited.start();
    while (!Done() && waited.elapsed() < Limit) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // Done is checked once more, so a Done that became true during the last turn still counts
    // after the time has run out.
    return Done();
  }

  // QCoreApplication holds on to argc and argv, so they are members declared before FApplication
  // and live as long as it does.
  int FArgc = 1;
  char FName[8] = "tests";
  char* FArgv[2] = {FName, nullptr};
  QCoreApplication FApplication{FArgc, FArgv};
};

}  // namespace

// The archive stores p300.jpg first, so saying p001.jpg shows that OnFirstKnown reports the entry
// first in listing order, not the first one stored.
TEST_F(BackgroundListingTest, AnArchiveSaysItsFirstEntryAndCountsBeforeItEndsAsTheListingInPlaceWould) {
  // Three hundred entries of 64 KB of noise, stored in the reverse of their names' order.
  ASSERT_TRUE(RunIn(".", "mkdir z && head -c 64K /dev/urandom > z/p001.jpg && cd z && "
                         "for i in $(seq 2 300); do cp p001.jpg $(printf p%03d.jpg $i); done && "
                         "ls -r | zip -q ../photos.zip -@"));
  TBackgroundListing listing;
  std::vector<std::string> said;
  std::vector<int32_t> counts;
  bool listed = false;
  listing.Start(Model.BeginOpening({TOpening::File, Path("photos.zip")}),
                {.OnFirstKnown = [&](const std::string& entry) { said.push_back(entry); },
                 .OnCounted = [&](int32_t count) { counts.push_back(count); },
                 .OnListed =
                     [&](TListing result) {
                       // OnFirstKnown has already fired exactly once by the time OnListed runs, so
                       // "said" must hold p001.jpg alone here.
                       EXPECT_EQ(said, std::vector<std::string>{"p001.jpg"}) << "said before the end";
                       Model.TakeListing(std::move(result));
                       listed = true;
                     }});
  // Start returns while the listing is still running, and no report arrives until TurnUntil turns
  // the event loop.
  EXPECT_TRUE(listing.Running());
  ASSERT_TRUE(TurnUntil([&] { return listed; }));
  EXPECT_FALSE(listing.Running());
  EXPECT_FALSE(counts.empty());
  // Counts only grow as the listing goes on, and the last one is at most the 300 entries stored.
  EXPECT_TRUE(std::is_sorted(counts.begin(), counts.end()));
  EXPECT_LE(counts.back(), 300);
  const std::vector<std::string> inBackground = Model.List.Entries();
  // Listing the same archive in place through OpenFile must give the very same entries as the
  // background listing.
  Model.OpenFile(Path("photos.zip"));
  EXPECT_EQ(inBackground, Model.List.Entries());
  EXPECT_EQ(inBackground.size(), 300u);
  EXPECT_EQ(Model.List.hyoujiMode(), THyoujiMode::ZipFile);
}

TEST_F(BackgroundListingTest, TheFirstEntrySaidIsTheFirstOfTheFinishedList) {
  for (const char* name : {"t/b.jpg", "t/a/z.png", "t/a/notes.txt", "t/C.bmp", "t/.hidden/x.txt"}) File(name);
  // Stored in the reverse of the listing's order, as an archiver on Linux may store them.
  ASSERT_TRUE(RunIn("t", "zip -q ../t.zip C.bmp b.jpg a/z.png a/notes.txt"));
  File("album/two.png");
  File("album/one.png");
  // Each opening is paired with the entry it must say first. A folder gives a full path, and
  // t/a/z.png comes before b.jpg and C.bmp because text files are left out. An archive gives the
  // entry's name inside it. An image file gives itself, two.png, even though one.png sorts
  // earlier.
  const std::vector<std::pair<TOpening, std::string>> openings{
      {{TOpening::Folder, Path("t")}, Path("t/a/z.png")},
      {{TOpening::File, Path("t.zip")}, "a/z.png"},
      {{TOpening::File, Path("album/two.png")}, Path("album/two.png")}};
  for (const auto& [opening, first] : openings) {
    // A fresh listing for each opening, so no listing carries over from one case into the next.
    TBackgroundListing listing;
    std::vector<std::string> said;
    listing.Start(Model.BeginOpening(opening), {.OnFirstKnown = [&](const std::string& entry) { said.push_back(entry); },
                                                .OnCounted = {},
                                                .OnListed = [&](TListing result) { Model.TakeListing(std::move(result)); }});
    ASSERT_TRUE(TurnUntil([&] { return !listing.Running(); })) << opening.Path;
    EXPECT_EQ(said, std::vector<std::string>{first}) << opening.Path;
    // The entry said first is also the one the finished list shows, found through gazoBan.
    EXPECT_EQ(Model.List.Entry(Model.List.gazoBan()), first) << opening.Path;
  }
}

TEST_F(BackgroundListingTest, ASupersededListingSaysNothingMore) {
  ASSERT_TRUE(RunIn(".", "mkdir z && head -c 64K /dev/urandom > z/p001.jpg && cd z && "
                         "for i in $(seq 2 300); do cp p001.jpg $(printf p%03d.jpg $i); done && zip -q ../photos.zip *.jpg"));
  File("other/x.png");
  TBackgroundListing listing;
  std::vector<std::string> said;
  listing.Start(Model.BeginOpening({TOpening::File, Path("photos.zip")}),
                {.OnFirstKnown = [&](const std::string& entry) { said.push_back("old first " + entry); },
                 .OnCounted = [&](int32_t) { said.push_back("old count"); },
                 .OnListed = [&](TListing) { said.push_back("old listed"); }});
  // Starting again on the same object supersedes the archive's listing, which has barely begun.
  // Its three reports must never reach their callbacks, even if they were already on their way.
  listing.Start(Model.BeginOpening({TOpening::Folder, Path("other")}),
                {.OnFirstKnown = {},
                 .OnCounted = {},
                 .OnListed =
                     [&](TListing result) {
                       said.push_back("new listed");
                       Model.TakeListing(std::move(result));
                     }});
  ASSERT_TRUE(TurnUntil([&] { return !listing.Running(); }));
  // Long enough for the archive's listing to have ended had it gone on.
  TurnUntil([] { return false; }, 1500);
  // Only the new listing spoke, and the list and mode are the folder's.
  EXPECT_EQ(said, std::vector<std::string>{"new listed"});
  EXPECT_EQ(Model.List.Entries(), std::vector<std::string>{Path("other/x.png")});
  EXPECT_EQ(Model.List.hyoujiMode(), THyoujiMode::Folder);
}
