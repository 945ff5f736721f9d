// The model's lists of real folders and real archives made by zip.

#include "ModelTestSupport.h"

#include "platform/kernel/Exceptions.h"
#include "decoding/ExtractedEntry.h"

using ListingsTest = ModelTest;

// The hidden file counts as a picture, while notes.txt and x.jpg.part do not.
TEST_F(ListingsTest, AFolderListsItsTreeInNameOrderAndStartsAtTheFirst) {
  for (const char* name : {"b.jpg", "A.PNG", "sub/c.webp", "sub/deep/d.tga", "e.JPEG", ".hidden.bmp"}) File(std::string("f/") + name);
  File("f/notes.txt");
  File("f/sub/x.jpg.part");
  // The thumbnail page is moved first, so the 0 checked below shows that opening a folder resets
  // it.
  Model.Thumbs.ThumTugi(10, 100);
  Model.OpenFolda(Path("f"));
  const std::string f = Path("f");
  // Names sort without regard to case: .hidden.bmp, A.PNG, b.jpg, e.JPEG, then the sub folder's
  // tree.
  EXPECT_EQ(Model.List.Entries(), (std::vector<std::string>{f + "/.hidden.bmp", f + "/A.PNG", f + "/b.jpg", f + "/e.JPEG",
                                                            f + "/sub/c.webp", f + "/sub/deep/d.tga"}));
  EXPECT_EQ(Model.List.hyoujiMode(), THyoujiMode::Folder);
  EXPECT_EQ(Model.List.gazoBan(), 0);
  EXPECT_EQ(Model.gazoKazu(), 6);
  EXPECT_EQ(Model.listFolda(), f);
  EXPECT_EQ(Model.Thumbs.thumHajime(), 0);
  // Opening gives exactly one caption, the folder, and no message.
  EXPECT_EQ(Events.Captions, std::vector<std::string>{f});
  EXPECT_TRUE(Events.Messages.empty());
}

TEST_F(ListingsTest, AFileListsItsFoldersTreeAndIsTheShownEntry) {
  File("album/one.jpg");
  File("album/Two.jpg");
  File("album/deep/three.png");
  // The file on disk is Two.jpg but the name given is two.JPG. The list is deep/three.png,
  // one.jpg, Two.jpg, so the match is found at index 2.
  Model.OpenFile(Path("album/two.JPG"));
  EXPECT_EQ(Model.List.hyoujiMode(), THyoujiMode::ImageFile);
  EXPECT_EQ(Model.List.Count(), 3);
  EXPECT_EQ(Model.List.gazoBan(), 2) << "found without regard to case";
  EXPECT_EQ(Events.Captions, std::vector<std::string>{Path("album")});

  // notes.txt is not in the list, so gazoBan is -1.
  Model.OpenFile(Path("album/notes.txt"));
  EXPECT_EQ(Model.List.gazoBan(), -1) << "a file that is not listed is not the shown entry";
}

TEST_F(ListingsTest, AFileListsAtMostAThousandAndSaysSoAFolderListsAll) {
  // The names run from 10000 to 11000 and all have five digits, so text order is number order and
  // 10500.jpg lands at index 500.
  for (int i = 0; i < 1001; ++i) File("many/" + std::to_string(10000 + i) + ".jpg");
  Model.OpenFile(Path("many/10500.jpg"));
  // Opening from a file keeps 1000 of the 1001 entries, while gazoFiles still holds all of them;
  // one message reports the cut.
  EXPECT_EQ(Model.List.Count(), 1000);
  EXPECT_EQ(Model.gazoFiles().size(), 1001u) << "the whole tree was scanned";
  EXPECT_EQ(Model.List.gazoBan(), 500);
  EXPECT_EQ(Events.Messages, std::vector<std::string>{"検索ファイル数が1000以上になりましたので\r\n検索を打ち切りました"});
  Events.Messages.clear();
  // Opening the folder itself lists all 1001 entries with no message.
  Model.OpenFolda(Path("many"));
  EXPECT_EQ(Model.List.Count(), 1001);
  EXPECT_TRUE(Events.Messages.empty());
}

TEST_F(ListingsTest, AMissingFolderRaisesAndLeavesAnEmptyList) {
  File("f/a.jpg");
  Model.OpenFolda(Path("f"));
  // The folder that is gone throws, empties the list left by "f" and leaves the mode as Folder.
  EXPECT_ANY_THROW(Model.OpenFolda(Path("gone")));
  EXPECT_EQ(Model.List.Count(), 0);
  EXPECT_EQ(Model.List.hyoujiMode(), THyoujiMode::Folder);
}

TEST_F(ListingsTest, AZipFileListsItsImageEntriesAndLeavesNothingExtracted) {
  for (const char* name : {"a.jpg", "b.txt", "c.PNG", "sub/d.png", "e.tiff"}) File(std::string("z/") + name);
  ASSERT_TRUE(RunIn("z", "zip -q -r ../pictures.zip a.jpg b.txt c.PNG sub/d.png e.tiff"));
  Model.Thumbs.ThumTugi(10, 100);
  Model.OpenFile(Path("pictures.zip"));
  EXPECT_EQ(Model.List.hyoujiMode(), THyoujiMode::ZipFile);
  // Only a.jpg, e.tiff and sub/d.png are listed: b.txt and c.PNG are not.
  EXPECT_EQ(Model.List.Entries(), (std::vector<std::string>{"a.jpg", "e.tiff", "sub/d.png"})) << "x.PNG is not listed";
  EXPECT_EQ(Model.List.gazoBan(), 0);
  EXPECT_EQ(Model.Thumbs.thumHajime(), 0);
  EXPECT_EQ(Events.Captions.back(), Path("pictures.zip"));
  // The scratch folder must not exist at all after the archive is listed.
  EXPECT_FALSE(std::filesystem::exists(Model.ScratchFolder())) << "entries are checked in memory: nothing is written";
}

TEST_F(ListingsTest, AnEntryNoPictureNeedsStopsTheListingAndNothingOfItIsWritten) {
  File("z/a.jpg");
  File("z/c.jpg");
  // 100 MiB of zeros deflate to 0.1 MB: over the ratio large entries may have. 1.1 GiB: over any picture.
  ASSERT_TRUE(RunIn("z", "head -c 100M /dev/zero > b.bmp && zip -q ../ratio.zip a.jpg b.bmp c.jpg"));
  // truncate makes b.bmp 1100 MiB, and -1 asks zip for its fastest compression; b.bmp is removed
  // once the archive is built.
  ASSERT_TRUE(RunIn("z", "truncate -s 1100M b.bmp && zip -q -1 ../huge.zip a.jpg b.bmp c.jpg && rm b.bmp"));
  // Each archive must throw an Exception that names "b.bmp" in quotes and contains "refused". The
  // a.jpg listed before it stays, c.jpg after it is never reached, and nothing is extracted.
  for (const char* archive : {"ratio.zip", "huge.zip"}) {
    Events.Messages.clear();
    try {
      Model.OpenFile(Path(archive));
      // Reaching this line means OpenFile threw nothing.
      ADD_FAILURE() << archive << " listed whole";
    } catch (const Exception& error) {
      EXPECT_NE(std::string(error.what()).find("\"b.bmp\""), std::string::npos) << error.what();
      EXPECT_NE(std::string(error.what()).find("refused"), std::string::npos) << error.what();
    }
    EXPECT_EQ(Model.List.Entries(), std::vector<std::string>{"a.jpg"}) << archive << ": entries before it stay";
    EXPECT_FALSE(std::filesystem::exists(Model.ScratchFolder())) << archive;
  }
}

TEST_F(ListingsTest, AnExtractedEntryHasAFolderOfItsOwnThatGoesWithIt) {
  File("z/sub/deep/a.jpg", "picture");
  ASSERT_TRUE(RunIn("z", "zip -q -r ../sub.zip sub"));
  {
    const TExtractedEntry shown(Path("sub.zip"), "sub/deep/a.jpg", Model.ScratchFolder());
    const TExtractedEntry cell(Path("sub.zip"), "sub/deep/a.jpg", Model.ScratchFolder());
    // Two extractions of the same entry alive at once get different paths. Each keeps the name
    // a.jpg and holds the entry's content.
    EXPECT_NE(shown.Path(), cell.Path()) << "the same entry twice at once";
    EXPECT_EQ(std::filesystem::path(shown.Path()).filename(), "a.jpg");
    for (const TExtractedEntry* entry : {&shown, &cell}) {
      std::ifstream in(entry->Path());
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "picture");
    }
  }
  // Once both are destroyed, the scratch folder itself is gone, not only their files.
  EXPECT_FALSE(std::filesystem::exists(Model.ScratchFolder())) << "the entry's folders go with it";
  // A scratch folder holding something else stays.
  File("data/temp/kept.txt");
  { const TExtractedEntry entry(Path("sub.zip"), "sub/deep/a.jpg", Model.ScratchFolder()); }
  // With kept.txt already there, the scratch folder keeps exactly that one item after an
  // extraction ends.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Model.ScratchFolder()), {}), 1);
  // An entry the archive lacks throws, and the failed extraction leaves nothing behind either.
  EXPECT_THROW(TExtractedEntry(Path("sub.zip"), "sub/missing.jpg", Model.ScratchFolder()), Exception);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Model.ScratchFolder()), {}), 1) << "nor after a failure";

  // What a viewer killed during an extraction leaves goes at the next start; nothing else does.
  File("data/temp/.entry-Ab12Cd/sub/.tovasel-extract-1-0", std::string(1000, 'x'));
  // A second model stands in for the next start. Its FirstShow removes the leftover .entry-
  // folder, but kept.txt stays.
  TViewerModel next{TViewerEvents{[](const std::string&) {}, [](const std::string&) {}}};
  next.FirstShow(Path("data"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Model.ScratchFolder()), {}), 1);
  EXPECT_TRUE(std::filesystem::exists(Path("data/temp/kept.txt")));
}

TEST_F(ListingsTest, ArchiveEntriesComeInTheFolderListingsOrderAndComicBooksAreArchives) {
  for (const char* name : {"p10.jpg", "p2.jpg", "b/p1.jpg", "P1.jpg", "a.jpg", "b.jpg", "ä.jpg", "Z.jpg"}) File(std::string("z/") + name);
  // Stored in a shuffled order, as an archiver on Linux stores what the file system returns.
  ASSERT_TRUE(RunIn("z", "zip -q ../comic.cbz p2.jpg ä.jpg b/p1.jpg Z.jpg p10.jpg b.jpg a.jpg P1.jpg"));
  Model.OpenFile(Path("comic.cbz"));
  EXPECT_EQ(Model.List.hyoujiMode(), THyoujiMode::ZipFile);
  // a.jpg comes first, then b/p1.jpg before b.jpg: a folder comes before the longer names it
  // begins. Case is ignored (P1 before p10), digits compare as text (p10 before p2), and ä sorts
  // after Z.
  EXPECT_EQ(Model.List.Entries(),
            (std::vector<std::string>{"a.jpg", "b/p1.jpg", "b.jpg", "P1.jpg", "p10.jpg", "p2.jpg", "Z.jpg", "ä.jpg"}));
  // The same tree on disk lists alike (a folder before the longer names it begins).
  Model.OpenFolda(Path("z"));
  std::vector<std::string> names;
  // Each path loses the test root and its slash, so it can be compared with the archive's names.
  for (const std::string& path : Model.List.Entries()) names.push_back(path.substr(Path("z/").size()));
  EXPECT_EQ(names, (std::vector<std::string>{"a.jpg", "b/p1.jpg", "b.jpg", "P1.jpg", "p10.jpg", "p2.jpg", "Z.jpg", "ä.jpg"}));
}

TEST_F(ListingsTest, ArchivesWithoutPicturesOrThatCannotBeReadListNothing) {
  File("z/b.txt");
  ASSERT_TRUE(RunIn("z", "zip -q ../text.zip b.txt"));
  Model.OpenFile(Path("text.zip"));
  EXPECT_EQ(Model.List.Count(), 0);
  // An archive without pictures lists nothing, yet the caption is still given.
  EXPECT_EQ(Events.Captions, std::vector<std::string>{Path("text.zip")}) << "the caption still names the archive";
  EXPECT_FALSE(std::filesystem::exists(Model.ScratchFolder())) << "top-level entries leave no scratch folder";

  File("broken.zip", "PK\x03\x04 not really an archive");
  Events.Captions.clear();
  // A file that is not a readable archive throws before any caption is given. The list stays empty
  // and the mode is ZipFile.
  EXPECT_THROW(Model.OpenFile(Path("broken.zip")), Exception);
  EXPECT_EQ(Model.List.Count(), 0);
  EXPECT_EQ(Model.List.hyoujiMode(), THyoujiMode::ZipFile);
  EXPECT_TRUE(Events.Captions.empty());
}
