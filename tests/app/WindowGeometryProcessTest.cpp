// The window's place and size across starts of the real program on a real X server (Xvfb, one screen
// of 1280 x 1024), with a real window manager (openbox, which frames the window with a title bar and
// a border) and without one; and on a real Wayland compositor (headless weston), where a window has
// its size but no place of its own. Where the window is, is read from the X server (xwininfo), what
// was saved from the settings file.

#include "tests/support/ProgramCopy.h"
#include "viewer/ViewerSettings.h"

#include <QProcess>
#include <QPoint>
#include <QRegularExpression>
#include <QSize>
#include <QStandardPaths>
#include <QThread>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <unistd.h>
#include <tuple>

namespace {

constexpr QSize kScreen(1280, 1024);

// A command's standard output, or nothing when it failed.
std::optional<QString> Output(const QString& program, const QStringList& arguments, const QString& display) {
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("DISPLAY", display);
  process.setProcessEnvironment(environment);
  process.start(program, arguments);
  if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
    return std::nullopt;
  return QString::fromUtf8(process.readAllStandardOutput());
}

// Xvfb on a free display, with openbox on it when asked; both end with the object.
class TXServer {
public:
  TXServer(bool windowManager, const std::string& folder) {
    // Displays far from the usual ones, where other servers on the machine come and go, and one that
    // this process can call its own: Xvfb says on its standard output when it listens. It must not
    // reset when its last client leaves, as it would between two starts of the viewer alone.
    for (int number = 200 + ::getpid() % 500, tries = 0; tries < 50 && Display.isEmpty(); ++number, ++tries) {
      FServer.start("Xvfb", {":" + QString::number(number), "-displayfd", "1", "-screen", "0", "1280x1024x24",
                             "-nolisten", "tcp", "-noreset"});
      if (!FServer.waitForStarted(10000)) return;
      while (!FServer.canReadLine() && FServer.waitForReadyRead(10000)) {
      }
      if (FServer.readLine().trimmed() == QByteArray::number(number)) Display = ":" + QString::number(number);
      else FServer.waitForFinished(5000);
    }
    if (Display.isEmpty()) return;
    if (!windowManager) {
      Ready = true;
      return;
    }
    // openbox runs its start-up command once it manages the screen.
    const std::string ready = folder + "/openbox-ready";
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", Display);
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString(folder + "/openbox-config"));
    FWindowManager.setProcessEnvironment(environment);
    FWindowManager.start("openbox", {"--sm-disable", "--startup", QString::fromStdString("touch " + ready)});
    for (int i = 0; i < 200 && !std::filesystem::exists(ready); ++i) QThread::msleep(50);
    Ready = std::filesystem::exists(ready);
  }
  ~TXServer() {
    for (QProcess* process : {&FWindowManager, &FServer})
      if (process->state() != QProcess::NotRunning) {
        process->terminate();
        if (!process->waitForFinished(5000)) {
          process->kill();
          process->waitForFinished(5000);
        }
      }
  }

  QString Display;
  bool Ready = false;

private:
  QProcess FServer;
  QProcess FWindowManager;
};

// What the X server says of the viewer's window: where its frame is and how large its inside.
struct TSeen {
  QPoint Frame;
  QSize Inside;
  QPoint InsideInFrame;  // where the inside lies in the frame: (0, 0) without a window manager
};

std::optional<TSeen> Seen(qint64 process, const QString& display, bool windowManager) {
  const auto windows = Output("xdotool", {"search", "--onlyvisible", "--pid", QString::number(process)}, display);
  if (!windows || windows->trimmed().isEmpty()) return std::nullopt;
  const auto info = Output("xwininfo", {"-id", windows->split('\n').first().trimmed()}, display);
  if (!info || !info->contains("IsViewable")) return std::nullopt;
  const auto number = [&](const char* label) {
    const QRegularExpressionMatch match = QRegularExpression(QString(label) + R"(:\s*(-?\d+))").match(*info);
    return match.captured(1).toInt();
  };
  const QPoint absolute(number("Absolute upper-left X"), number("Absolute upper-left Y"));
  // Under a window manager the window lies in its frame; without one its parent is the root.
  const QPoint relative =
      windowManager ? QPoint(number("Relative upper-left X"), number("Relative upper-left Y")) : QPoint();
  return TSeen{absolute - relative, QSize(number("Width"), number("Height")), relative};
}

using TForm = std::tuple<int, int, int, int>;  // left, top, width, height

class WindowGeometryProcessTest : public testing::TestWithParam<bool> {
protected:
  void SetUp() override {
    const bool windowManager = GetParam();
    QStringList tools{"Xvfb", "xdotool", "xwininfo"};
    if (windowManager) tools << "openbox";
    for (const QString& tool : tools)
      if (QStandardPaths::findExecutable(tool).isEmpty())
        GTEST_SKIP() << tool.toStdString() << " is not installed (packages xvfb, openbox, xdotool, x11-utils)";
    FServer = std::make_unique<TXServer>(windowManager, Program.Path(""));
    ASSERT_TRUE(FServer->Ready) << "the X server" << (windowManager ? " and openbox" : "") << " did not start";
  }

  void WriteForm(TForm form) const {
    const auto [left, top, width, height] = form;
    Program.WriteSettings("[form]\ntop=" + std::to_string(top) + "\nleft=" + std::to_string(left) +
                          "\nheight=" + std::to_string(height) + "\nwidth=" + std::to_string(width) + "\n");
  }
  TForm SavedForm() const {
    const TViewerSettings saved = TViewerSettings::Read(Program.SettingsFile());
    return {saved.left, saved.top, saved.width, saved.height};
  }

  // Starts the viewer, waits until its window has settled, closes it; what the X server showed.
  TSeen StartAndClose() {
    QProcessEnvironment environment;
    environment.insert("DISPLAY", FServer->Display);
    environment.insert("QT_QPA_PLATFORM", "xcb");
    QProcess& viewer = Program.Launch({}, environment);
    std::optional<TSeen> seen;
    for (int i = 0; i < 400; ++i) {
      const std::optional<TSeen> now = Seen(viewer.processId(), FServer->Display, GetParam());
      if (now && seen && now->Frame == seen->Frame && now->Inside == seen->Inside) break;
      seen = now;
      QThread::msleep(50);
    }
    EXPECT_TRUE(seen.has_value()) << "the window did not appear: "
                                  << (viewer.waitForFinished(0) ? viewer.readAllStandardError().toStdString() : "");
    EXPECT_TRUE(SendCloseMessage("TForm_Tovasel"));
    EXPECT_TRUE(viewer.waitForFinished(20000));
    return seen.value_or(TSeen{});
  }

  TProgramCopy Program;
  std::unique_ptr<TXServer> FServer;
};

TEST_P(WindowGeometryProcessTest, TenStartsAndClosesLeaveTheWindowWhereItWas) {
  const TForm form{100, 80, 640, 400};
  WriteForm(form);
  for (int start = 1; start <= 10; ++start) {
    SCOPED_TRACE("start " + std::to_string(start));
    const TSeen seen = StartAndClose();
    EXPECT_EQ(seen.Frame, QPoint(100, 80));
    EXPECT_EQ(seen.Inside, QSize(640, 400));
    EXPECT_EQ(SavedForm(), form);
    if (GetParam()) {
      EXPECT_GT(seen.InsideInFrame.y(), 0) << "openbox framed the window with a title bar";
    }
  }
}

TEST_P(WindowGeometryProcessTest, APositionOffTheScreenComesBack) {
  const struct {
    TForm Saved;
    QPoint Frame;
  } cases[] = {
      {{100000, 80, 640, 400}, {50, 80}},
      {{100, -99999, 640, 400}, {100, 50}},
      {{-3000, 5000, 640, 400}, {50, 50}},
      {{1000, 900, 640, 400}, {50, 50}},  // partly out
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::get<0>(c.Saved));
    WriteForm(c.Saved);
    const TSeen seen = StartAndClose();
    EXPECT_EQ(seen.Frame, c.Frame);
    EXPECT_EQ(seen.Inside, QSize(640, 400));
    EXPECT_EQ(SavedForm(), TForm(c.Frame.x(), c.Frame.y(), 640, 400));
  }
}

TEST_P(WindowGeometryProcessTest, AHugeSizeOpensAtTheScreensSizeAndIsSavedSo) {
  WriteForm({10, -99999, 999999, 999999});
  const TSeen first = StartAndClose();
  EXPECT_EQ(first.Frame, QPoint(0, 0));
  EXPECT_EQ(first.Inside, kScreen);
  // Saved as what fits on the screen: the whole screen, less the frame where there is one.
  const auto [left, top, width, height] = SavedForm();
  EXPECT_EQ(QPoint(left, top), QPoint(0, 0));
  if (GetParam()) {
    EXPECT_LT(width, kScreen.width());
    EXPECT_LE(width + first.InsideInFrame.x(), kScreen.width());
    EXPECT_LT(height, kScreen.height() - first.InsideInFrame.y() + 1);
  } else {
    EXPECT_EQ(QSize(width, height), kScreen);
  }
  // And from there it stays.
  for (int start = 2; start <= 3; ++start) {
    SCOPED_TRACE("start " + std::to_string(start));
    const TSeen seen = StartAndClose();
    EXPECT_EQ(seen.Frame, QPoint(0, 0));
    EXPECT_EQ(seen.Inside, QSize(width, height));
    EXPECT_EQ(SavedForm(), TForm(0, 0, width, height));
  }
}

// Headless weston, its socket in the runtime folder the viewer is given; it ends with the object.
class TWaylandCompositor {
public:
  TWaylandCompositor(const std::string& runtimeFolder) : Socket("tovasel-test-" + QString::number(::getpid())) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtimeFolder));
    FCompositor.setProcessEnvironment(environment);
    FCompositor.start("weston", {"--backend=headless-backend.so", "--socket=" + Socket, "--width=1280",
                                 "--height=1024", "--idle-time=0"});
    const std::string socket = runtimeFolder + "/" + Socket.toStdString();
    for (int i = 0; i < 200 && !std::filesystem::exists(socket); ++i) QThread::msleep(50);
    Ready = std::filesystem::exists(socket);
  }
  ~TWaylandCompositor() {
    FCompositor.terminate();
    if (!FCompositor.waitForFinished(5000)) {
      FCompositor.kill();
      FCompositor.waitForFinished(5000);
    }
  }

  QString Socket;
  bool Ready = false;

private:
  QProcess FCompositor;
};

TEST(WaylandWindowSizeProcessTest, TheSizeStaysAndThePositionIsLeftForTheNextX11Session) {
  if (QStandardPaths::findExecutable("weston").isEmpty()) GTEST_SKIP() << "weston is not installed";
  TProgramCopy program;
  const TWaylandCompositor compositor(program.Path("run"));
  ASSERT_TRUE(compositor.Ready) << "weston did not start";
  QProcessEnvironment environment;
  environment.insert("QT_QPA_PLATFORM", "wayland");
  environment.insert("WAYLAND_DISPLAY", compositor.Socket);
  const auto startAndClose = [&] {
    QProcess& viewer = program.Launch({}, environment);
    ASSERT_TRUE(TProgramCopy::WindowAppears()) << viewer.readAllStandardError().toStdString();
    QThread::msleep(300);  // the compositor's first configure reaches the window
    EXPECT_TRUE(SendCloseMessage("TForm_Tovasel"));
    ASSERT_TRUE(viewer.waitForFinished(20000));
    EXPECT_EQ(viewer.exitCode(), 0) << viewer.readAllStandardError().toStdString();
  };
  const auto saved = [&] {
    const TViewerSettings settings = TViewerSettings::Read(program.SettingsFile());
    return TForm{settings.left, settings.top, settings.width, settings.height};
  };

  program.WriteSettings("[form]\ntop=80\nleft=100\nheight=400\nwidth=640\n");
  for (int start = 1; start <= 10; ++start) {
    SCOPED_TRACE("start " + std::to_string(start));
    startAndClose();
    EXPECT_EQ(saved(), TForm(100, 80, 640, 400));
  }

  // Larger than the screen: cut to it, and kept from then on.
  program.WriteSettings("[form]\ntop=-99999\nleft=100\nheight=999999\nwidth=999999\n");
  startAndClose();
  const auto [left, top, width, height] = saved();
  EXPECT_EQ(std::tie(left, top), std::make_tuple(100, -99999)) << "not the window's to know";
  EXPECT_LE(width, 1280);
  EXPECT_LE(height, 1024);
  startAndClose();
  EXPECT_EQ(saved(), TForm(left, top, width, height));
}

INSTANTIATE_TEST_SUITE_P(, WindowGeometryProcessTest, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "UnderOpenbox" : "WithoutAWindowManager";
                         });

}  // namespace
