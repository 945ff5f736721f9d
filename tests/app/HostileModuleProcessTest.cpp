// Modules that crash or loop, met by the program itself: a module that writes through a null pointer
// in IsSupported used to kill the viewer before its window, and one that loops in GetPicture froze it
// for good, so that a second start with a path could not take over.

#include "tests/support/ProgramCopy.h"
#include "platform/desktop/SingleInstance.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// The program with the project's misbehaving modules searched before any other.
class HostileModuleProcessTest : public testing::Test {
protected:
  void SetUp() override {
    std::filesystem::create_directories(Path("config/Tovasel"));
    std::filesystem::create_directories(Path("pictures"));
    std::ofstream(Path("config/Tovasel/registry.ini"))
        << "[Software\\Morvath\\Susie2\\Plugin]\nFolder=" TOVASEL_HOSTILE_MODULE_DIR "\n";
    ASSERT_EQ(std::system(("convert -size 40x30 xc:blue BMP3:'" + Path("pictures/2.bmp") + "'").c_str()), 0);
  }
  std::string Path(const std::string& relative) const { return Program.Path(relative); }
  QString Picture(const std::string& Name) const { return QString::fromStdString(Path("pictures/" + Name)); }
  QProcess& Launch(const QStringList& arguments) { return Program.Launch(arguments); }
  static bool WindowAppears() { return TProgramCopy::WindowAppears(); }

  TProgramCopy Program;
};

TEST_F(HostileModuleProcessTest, AModuleThatCrashesLeavesTheViewerRunning) {
  std::ofstream(Path("pictures/1.jpg")) << "TVCRASH\n";
  QProcess& viewer = Launch({Picture("1.jpg")});
  ASSERT_TRUE(WindowAppears());
  // Long past the moment the crash used to take the viewer with it.
  QThread::msleep(1000);
  EXPECT_EQ(viewer.state(), QProcess::Running);
  EXPECT_TRUE(SendCloseMessage("TForm_Tovasel"));
  ASSERT_TRUE(viewer.waitForFinished(20000));
  EXPECT_EQ(viewer.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(viewer.exitCode(), 0);
}

TEST_F(HostileModuleProcessTest, ASecondStartTakesOverWhileAModuleLoops) {
  std::ofstream(Path("pictures/1.jpg")) << "TVHANG\n";
  QProcess& first = Launch({Picture("1.jpg")});
  ASSERT_TRUE(WindowAppears());
  QProcess& second = Launch({Picture("2.bmp")});
  // The program cuts a looping module off after 10 s: the first viewer must close before that.
  ASSERT_TRUE(first.waitForFinished(8000)) << "the first viewer closes while the module still loops";
  EXPECT_EQ(first.exitCode(), 0);
  ASSERT_TRUE(WindowAppears()) << "the second one is the viewer now";
  EXPECT_EQ(second.state(), QProcess::Running);
  EXPECT_TRUE(SendCloseMessage("TForm_Tovasel"));
  ASSERT_TRUE(second.waitForFinished(20000));
  EXPECT_EQ(second.exitCode(), 0);
}

}  // namespace
