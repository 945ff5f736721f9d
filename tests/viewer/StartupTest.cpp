// What start-up and drops open, and the settings the model reads and writes.

#include "ModelTestSupport.h"
#include "platform/files/DirectoryListing.h"

#include <tuple>

using StartupTest = ModelTest;

TEST_F(StartupTest, TheCommandLineComesFirstAndItsTextDecidesFileOrFolder) {
  File("dir/a.jpg");
  // A folder whose name holds a dot.
  std::filesystem::create_directories(Path("2024.05"));
  // The remembered folder must lose to the command line.
  Model.ApplySettings({.filOrZip = 2, .zipFilMei = Path("dir")});
  const struct {
    std::string Argument;
    TOpening::TKind Kind;
  } cases[] = {
      {Path("dir/a.jpg"), TOpening::File},
      {Path("dir"), TOpening::Folder},
      {Path("2024.05"), TOpening::File},  // a folder with a dot is taken for a file
      {Path("dir/../dir/./a.jpg"), TOpening::File},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Argument);
    const TOpening opening = Model.StartupOpening({c.Argument});
    EXPECT_EQ(opening.Kind, c.Kind);
    // The path is only normalized as text, dir/../dir/./a.jpg becoming dir/a.jpg, and openFilmei
    // records it.
    EXPECT_EQ(opening.Path, std::filesystem::path(c.Argument).lexically_normal().string());
    EXPECT_EQ(Model.openFilmei(), opening.Path);
  }
  // A relative path is taken from the current folder.
  const std::filesystem::path before = std::filesystem::current_path();
  // The current folder belongs to the whole process, so it is put back at once for the tests that
  // follow.
  std::filesystem::current_path(Path("dir"));
  EXPECT_EQ(Model.StartupOpening({"a.jpg"}).Path, Path("dir/a.jpg"));
  std::filesystem::current_path(before);
  EXPECT_TRUE(Events.Messages.empty());
}

TEST_F(StartupTest, TheStartupPictureIsTheEntryTheListingShowsFirstAndOnlyAnImageFileHasOne) {
  File("dir/a.jpg");
  File("dir/b.zip");
  std::filesystem::create_directories(Path("2024.05"));
  for (const std::string& given : {Path("dir/a.jpg"), Path("dir/../dir/./a.jpg")}) {
    SCOPED_TRACE(given);
    std::string first;
    TListingReports reports;
    reports.OnFirstKnown = [&first](const std::string& Entry) { first = Entry; };
    // The expected picture is whatever ListOpenedFile reports first for the same opening with the
    // *.jpg pattern, for a plain path and for one written with .. and .
    ListOpenedFile(Model.StartupOpening({given}).Path, "*.jpg", reports);
    EXPECT_EQ(Model.StartupPicture({given}), first);
  }
  // A folder, an archive, a dotted folder, a missing file and an empty command line all give "".
  for (const std::string& given : {Path("dir"), Path("dir/b.zip"), Path("2024.05"), Path("gone.jpg")}) {
    SCOPED_TRACE(given);
    EXPECT_EQ(Model.StartupPicture({given}), "");
  }
  EXPECT_EQ(Model.StartupPicture({}), "");
}

TEST_F(StartupTest, ACommandLinePathThatIsNotThereIsNamedAsGivenAndTheRememberedOneStays) {
  File("dir/a.jpg");
  // A link pointing to a file that does not exist.
  std::filesystem::create_symlink(Path("gone.jpg"), Path("dangling.jpg"));
  Model.ApplySettings({.filOrZip = 2, .zipFilMei = Path("dir")});
  const std::filesystem::path before = std::filesystem::current_path();
  // The current folder is set to the test root, so the relative gone.jpg is looked up there.
  std::filesystem::current_path(Path(""));
  const std::string cases[] = {
      Path("a/b/c.jpg"),    // not the folder "a/b" the listing would have looked for
      "gone.jpg",           // relative, as typed
      Path("dir/a.jpg/x"),  // under a file
      Path("dangling.jpg"),  // a link to nothing
      Path("no folder"),
  };
  for (const std::string& given : cases) {
    SCOPED_TRACE(given);
    try {
      Model.StartupOpening({given});
      ADD_FAILURE() << "no error";
    } catch (const EDirectoryNotFoundException& error) {
      // The message names the path exactly as typed, relative or not. The remembered folder stays
      // in openFilmei, and the mode stays Folder.
      EXPECT_EQ(error.Message(), "Path not found: " + given);
    }
    EXPECT_EQ(Model.openFilmei(), Path("dir"));
    EXPECT_EQ(Model.List.hyoujiMode(), THyoujiMode::Folder);
  }
  std::filesystem::current_path(before);
  EXPECT_TRUE(Events.Messages.empty());
}

TEST_F(StartupTest, RememberedPathsOpenWhileTheyAreThere) {
  const std::string file = File("dir/a.jpg");
  const struct {
    int32_t Mode;
    std::string Path;
    TOpening::TKind Kind;
  } cases[] = {
      {2, Path("dir"), TOpening::Folder},
      {0, file, TOpening::File},
      {1, file, TOpening::File},
      {5, file, TOpening::None},  // a mode outside the three opens nothing and says nothing
      {0, "", TOpening::None},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Mode);
    // Modes 2, 0 and 1 open the remembered path while it is there. Mode 5 and an empty path open
    // nothing. StoreSettings writes back filOrZip unchanged, 5 included.
    Model.ApplySettings({.filOrZip = c.Mode, .zipFilMei = c.Path});
    const TOpening opening = Model.StartupOpening({});
    EXPECT_EQ(opening.Kind, c.Kind);
    if (c.Kind != TOpening::None) {
      EXPECT_EQ(opening.Path, c.Path);
    }
    TViewerSettings stored;
    Model.StoreSettings(stored);
    EXPECT_EQ(stored.filOrZip, c.Mode) << "kept for the next start";
  }
  EXPECT_TRUE(Events.Messages.empty());
}

TEST_F(StartupTest, ARememberedPathThatIsGoneIsReportedAndForgotten) {
  const std::string gone = Path("gone");
  const struct {
    int32_t Mode;
    std::string Message;
  } cases[] = {
      {2, "フォルダ「" + gone + "」\r\nが見当たりませんので、Quillet.exeを単独で起動します。"},
      {1, "画像ファイル「" + gone + "」\r\nが見当たりません。フォルダが削除されたか、名前変更されたみたいです。\r\n"
          "よってTovasel.exeを単独で起動します。"},
  };
  // For a remembered folder (2) and a remembered file (1) that are gone, one message names the
  // path. Nothing opens, the mode becomes ImageFile and openFilmei is cleared.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Mode);
    Events.Messages.clear();
    Model.ApplySettings({.filOrZip = c.Mode, .zipFilMei = gone});
    EXPECT_EQ(Model.StartupOpening({}).Kind, TOpening::None);
    EXPECT_EQ(Events.Messages, std::vector<std::string>{c.Message});
    EXPECT_EQ(Model.List.hyoujiMode(), THyoujiMode::ImageFile);
    EXPECT_EQ(Model.openFilmei(), "");
  }
}

TEST_F(StartupTest, DropsAreTakenByTheirText) {
  // Only the name is looked at: a name with an extension opens as a file, while a dot only in a
  // parent folder gives a folder. openFilmei keeps the last drop.
  EXPECT_EQ(Model.OpeningOf("/x/photo.JPG").Kind, TOpening::File);
  EXPECT_EQ(Model.OpeningOf("/x/pages.zip").Kind, TOpening::File);
  EXPECT_EQ(Model.OpeningOf("/x.y/folder").Kind, TOpening::Folder);
  EXPECT_EQ(Model.openFilmei(), "/x.y/folder");
}

TEST_F(StartupTest, SettingsRoundTripAndMissingKeysTakeTheDefaults) {
  const std::string file = Path("Tovasel.ini");
  // Reading a file that does not exist gives the defaults 10, 10, 500, 800, 0 and an empty path.
  const TViewerSettings defaults = TViewerSettings::Read(file);
  EXPECT_EQ(std::tie(defaults.top, defaults.left, defaults.height, defaults.width, defaults.filOrZip),
            std::make_tuple(10, 10, 500, 800, 0));
  EXPECT_EQ(defaults.zipFilMei, "");

  // A negative top, a left beyond one screen and a path with a space and non-ASCII characters must
  // all survive a write and a read.
  TViewerSettings written{.top = -20, .left = 1930, .height = 700, .width = 1009, .filOrZip = 2,
                          .zipFilMei = Path("写真 フォルダ")};
  written.Write(file);
  const TViewerSettings read = TViewerSettings::Read(file);
  EXPECT_EQ(std::tie(read.top, read.left, read.height, read.width, read.filOrZip, read.zipFilMei),
            std::tie(written.top, written.left, written.height, written.width, written.filOrZip, written.zipFilMei));
}
