// One viewer at a time, with real processes of the program.

#include "tests/support/ProgramCopy.h"
#include "platform/desktop/SingleInstance.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Fixture around one TProgramCopy, so each test starts from a fresh copy of the program. SetUp
// creates the pictures folder so that the takeover test has a real folder to pass to the second
// start.
class SingleInstanceProcessTest : public testing::Test {
protected:
  void SetUp() override { std::filesystem::create_directories(Program.Path("pictures")); }

  std::string Path(const std::string& relative) const { return Program.Path(relative); }
  QProcess& Launch(const QStringList& arguments) { return Program.Launch(arguments); }
  std::string Settings() const { return Program.Settings(); }

  static bool WindowAppears() { return TProgramCopy::WindowAppears(); }

  TProgramCopy Program;
};

TEST_F(SingleInstanceProcessTest, SecondStartWithoutAPathLeavesTheFirstRunning) {
  QProcess& first = Launch({});
  ASSERT_TRUE(WindowAppears());
  QProcess& second = Launch({});
  // A start without a path must end by itself with exit code 0 and leave the first viewer running.
  // waitForFinished limits each wait to 20 seconds.
  ASSERT_TRUE(second.waitForFinished(20000));
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_EQ(first.state(), QProcess::Running);
  EXPECT_TRUE(SendCloseMessage("TForm_Tovasel"));
  ASSERT_TRUE(first.waitForFinished(20000));
  EXPECT_NE(Settings().find("[form]"), std::string::npos) << "the first wrote its settings on closing";
}

TEST_F(SingleInstanceProcessTest, SecondStartWithAPathTakesOver) {
  QProcess& first = Launch({});
  ASSERT_TRUE(WindowAppears());
  QProcess& second = Launch({QString::fromStdString(Path("pictures"))});
  // A path given to a second start makes the first viewer exit with code 0. The filOrZip=0 it
  // leaves in the settings shows that it saved its no-path state before ending.
  ASSERT_TRUE(first.waitForFinished(20000)) << "the first viewer closes";
  EXPECT_EQ(first.exitCode(), 0);
  EXPECT_NE(Settings().find("filOrZip=0"), std::string::npos) << "its settings were written before it ended";
  ASSERT_TRUE(WindowAppears()) << "the second one is the viewer now";
  EXPECT_EQ(second.state(), QProcess::Running);
  // It holds the rule now: a third start without a path ends at once.
  QProcess& third = Launch({});
  ASSERT_TRUE(third.waitForFinished(20000));
  EXPECT_EQ(second.state(), QProcess::Running);
  EXPECT_TRUE(SendCloseMessage("TForm_Tovasel"));
  ASSERT_TRUE(second.waitForFinished(20000));
  // The second viewer, started with a folder, writes folder mode 2 and that folder's path when it
  // closes.
  EXPECT_NE(Settings().find("filOrZip=2"), std::string::npos);
  EXPECT_NE(Settings().find("zipFilMei=" + Path("pictures")), std::string::npos);
}

}  // namespace
