// Installed or portable: decided by the mark an install leaves beside the program, not by whether the
// program's folder can be written.

#include "platform/files/ProgramFolders.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// Each case makes a folder holding a file named Tovasel and, when marked, an empty file named
// installed; taking away write permission must not change the answer.
TEST(ProgramFolders, OnlyACopyWithTheInstallMarkIsInstalled) {
  const QTemporaryDir temp;
  const fs::path root = temp.path().toStdString();
  struct TCase {
    const char* Name;
    bool Marked;
    bool ReadOnly;
    bool Installed;
  };
  const TCase cases[] = {
      {"unpacked", false, false, false},
      {"unpacked-read-only", false, true, false},
      {"installed-by-the-user", true, false, true},
      {"installed-by-root", true, true, true},
  };
  for (const TCase& c : cases) {
    const fs::path folder = root / c.Name;
    fs::create_directory(folder);
    std::ofstream(folder / "Tovasel") << "";
    if (c.Marked) std::ofstream(folder / "installed") << "";
    if (c.ReadOnly) fs::permissions(folder, fs::perms::owner_write, fs::perm_options::remove);
    EXPECT_EQ(IsInstalledCopy(folder.string()), c.Installed) << c.Name;
    // Write permission is given back so the next case and the temporary folder's removal are not
    // blocked.
    fs::permissions(folder, fs::perms::owner_write, fs::perm_options::add);
  }
  // A directory named installed is not the mark, and a folder that does not exist is not
  // installed.
  fs::create_directories(root / "folder-named-installed" / "installed");
  EXPECT_FALSE(IsInstalledCopy((root / "folder-named-installed").string())) << "the mark is a file";
  EXPECT_FALSE(IsInstalledCopy((root / "missing").string()));
}

// The test binary's own folder has no install mark, so it counts as portable.
TEST(ProgramFolders, ABuildTreeIsPortable) { EXPECT_FALSE(IsInstalledCopy(ExecutableFolder())); }

}  // namespace
