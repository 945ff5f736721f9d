// The program on a Wayland session: a headless Weston of the test's own (a real compositor, rendering
// with pixman, its screenshooter enabled), the viewer a copy of the built program in a folder of the
// test's own, with no X display to fall back to. What it shows is read off Weston's own screenshots.

#include "platform/desktop/SingleInstance.h"
#include "tests/support/ProgramCopy.h"

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

constexpr const char* kWindowClass = "TForm_Tovasel";
constexpr QRgb kFirstColor = 0xff'20'a0'60;
constexpr QRgb kSecondColor = 0xff'c0'30'90;

bool Have(const char* program) { return !QStandardPaths::findExecutable(program).isEmpty(); }

class WaylandSessionTest : public testing::Test {
protected:
  void SetUp() override {
    if (!Have("weston") || !Have("weston-screenshooter")) GTEST_SKIP() << "weston or weston-screenshooter missing";
    std::filesystem::create_directories(Path("home"));
    std::filesystem::create_directories(Path("shots"));
    std::filesystem::create_directories(Path("pictures"));
    for (const auto& [name, color] : {std::pair{"first.bmp", kFirstColor}, std::pair{"second.bmp", kSecondColor}}) {
      QImage picture(320, 240, QImage::Format_RGB32);
      picture.fill(color);
      ASSERT_TRUE(picture.save(QString::fromStdString(Path(std::string("pictures/") + name)), "BMP"));
    }

    FEnvironment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "DBUS_SESSION_BUS_ADDRESS"})
      FEnvironment.remove(name);
    FEnvironment.insert("XDG_RUNTIME_DIR", QString::fromStdString(Path("run")));
    FEnvironment.insert("HOME", QString::fromStdString(Path("home")));
    FEnvironment.insert("XDG_CONFIG_HOME", QString::fromStdString(Path("config")));
    const QString socket = QStringLiteral("tovasel-test-%1").arg(QCoreApplication::applicationPid());
    Start("weston", {"--backend=headless-backend.so", "--use-pixman", "--debug", "--no-config", "--width=800",
                     "--height=600", "--socket=" + socket, "--log=" + QString::fromStdString(Path("weston.log"))});
    ASSERT_TRUE(Eventually([&] { return QFileInfo::exists(QString::fromStdString(Path("run/")) + socket); }))
        << "Weston did not come up";
    FEnvironment.insert("WAYLAND_DISPLAY", socket);
    FEnvironment.insert("XDG_SESSION_TYPE", "wayland");
  }

  void TearDown() override {
    // The viewers first, then the compositor they draw on.
    for (auto process = FProcesses.rbegin(); process != FProcesses.rend(); ++process) {
      if ((*process)->state() == QProcess::NotRunning) continue;
      (*process)->terminate();
      if (!(*process)->waitForFinished(5000)) (*process)->kill();
      (*process)->waitForFinished();
    }
  }

  std::string Path(const std::string& relative) const { return FProgram.Path(relative); }

  QProcess& Start(const QString& program, const QStringList& arguments) {
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(FEnvironment);
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(program, arguments);
    EXPECT_TRUE(process->waitForStarted(10000)) << program.toStdString();
    FProcesses.push_back(std::move(process));
    return *FProcesses.back();
  }

  QProcess& Viewer(const QStringList& arguments) { return Start(QString::fromStdString(Path("app/Tovasel")), arguments); }

  template <typename TCondition>
  static bool Eventually(TCondition condition) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 20000) {
      if (condition()) return true;
      QThread::msleep(50);
    }
    return false;
  }

  // Weston's picture of its whole output, through its screenshooter.
  QImage Screenshot() {
    const QDir shots(QString::fromStdString(Path("shots")));
    for (const QString& old : shots.entryList(QDir::Files)) QFile::remove(shots.filePath(old));
    QProcess shooter;
    shooter.setProcessEnvironment(FEnvironment);
    shooter.setWorkingDirectory(shots.path());
    shooter.start("weston-screenshooter", {});
    EXPECT_TRUE(shooter.waitForFinished(10000));
    const QStringList taken = shots.entryList({"*.png"}, QDir::Files);
    return taken.isEmpty() ? QImage() : QImage(shots.filePath(taken.first()));
  }

  // Waits until the screen shows a good part of a picture of Color (the fitted picture fills most of
  // the window's picture area), and leaves the last screenshot beside the test for a person to see.
  bool Shows(QRgb color, const QString& keepAs) {
    QImage shot;
    const bool shown = Eventually([&] {
      shot = Screenshot().convertToFormat(QImage::Format_RGB32);
      qsizetype count = 0;
      for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) count += shot.pixel(x, y) == color;
      return count > shot.width() * shot.height() / 4;
    });
    if (!shot.isNull()) shot.save(keepAs);
    return shown;
  }

  QProcessEnvironment FEnvironment;

private:
  // The program, its decoding process and kernel shim copied to a folder of the test's own, whose
  // runtime folder this process shares so that it looks for the window as a second instance does.
  TProgramCopy FProgram;
  std::vector<std::unique_ptr<QProcess>> FProcesses;
};

TEST_F(WaylandSessionTest, ViewerShowsAPictureAndASecondStartWithAPathTakesOver) {
  // Qt picks the Wayland platform by itself: nothing is forced, and there is no X display at all.
  QProcess& first = Viewer({QString::fromStdString(Path("pictures/first.bmp"))});
  ASSERT_TRUE(Eventually([] { return FindWindow(kWindowClass); }));
  EXPECT_TRUE(Shows(kFirstColor, "wayland-first.png")) << "see wayland-first.png beside the test";

  // Without a path: the first is asked to come to the front and stays; the second ends at once.
  QProcess& bare = Viewer({});
  ASSERT_TRUE(bare.waitForFinished(20000));
  EXPECT_EQ(bare.exitCode(), 0);
  EXPECT_EQ(first.state(), QProcess::Running);

  QProcess& second = Viewer({QString::fromStdString(Path("pictures/second.bmp"))});
  ASSERT_TRUE(first.waitForFinished(20000)) << "the first viewer closes";
  EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(first.exitCode(), 0);
  EXPECT_TRUE(Shows(kSecondColor, "wayland-second.png")) << "see wayland-second.png beside the test";
  EXPECT_EQ(second.state(), QProcess::Running);
}

}  // namespace
