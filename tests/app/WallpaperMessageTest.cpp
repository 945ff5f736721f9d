// What the viewer tells the user after K, with the desktop's answer coming over a real session bus
// from the tests' portal (or from no portal at all), while the window goes on.

#include "tests/support/EnvironmentGuard.h"
#include "tests/support/SessionBus.h"
#include "ViewerTestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>

namespace {

QByteArray Contents(const std::string& path) {
  QFile file(QString::fromStdString(path));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class WallpaperMessageTest : public ViewerTest {
protected:
  // Pumps the window's events until a message comes, as the user would wait for it.
  bool MessageComes() {
    QElapsedTimer timer;
    timer.start();
    while (Messages.empty() && timer.elapsed() < 20000) QTest::qWait(10);
    return !Messages.empty();
  }
};

struct TPortalCase {
  const char* Name;
  int Answer;  // the portal's, or -1 for a bus without a portal
  const char* Message;
  bool Prefix;  // the message starts so, the reason follows
};

TEST_F(WallpaperMessageTest, ThePortalsAnswerIsWhatTheUserIsTold) {
  if (QStandardPaths::findExecutable("dbus-daemon").isEmpty()) GTEST_SKIP() << "dbus-daemon missing";
  const TPortalCase cases[] = {
      {"set", 0, "画像を壁紙にセットしました", false},
      {"cancelled by the user", 1, "壁紙の変更は取り消されました。", false},
      {"the portal failed", 2, "画像を壁紙にセットできませんでした。\r\nデスクトップポータルが壁紙を設定できませんでした。", false},
      // Xwayland's root window is no wallpaper: the X11 setter here would succeed, and must not be used.
      {"no portal under Wayland", -1, "画像を壁紙にセットできませんでした。\r\nWayland のこのデスクトップ (X-Test) では", true},
  };
  Picture("one/a.bmp", 1500, 900, Qt::darkCyan);
  std::filesystem::create_directories(Path("bin"));
  WriteFile("bin/xwallpaper", "#!/bin/sh\n: > \"$0.ran\"\n");  // a builtin: PATH holds only bin
  std::filesystem::permissions(Path("bin/xwallpaper"), std::filesystem::perms::owner_all);
  TForm_Tovasel& w = Start({Path("one/a.bmp")});
  for (const TPortalCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TSessionBus bus;
    ASSERT_FALSE(bus.Address().isEmpty());
    const std::string record = Path(std::string("record-") + std::to_string(c.Answer));
    if (c.Answer >= 0) {
      ASSERT_TRUE(bus.StartPortal(PORTAL_FIXTURE, QString::number(c.Answer), QString::fromStdString(record)));
    }
    Messages.clear();
    {
      const TEnvironmentGuard environment{{"DBUS_SESSION_BUS_ADDRESS", bus.Address().toUtf8()},
                                          {"XDG_CURRENT_DESKTOP", "X-Test"},
                                          {"DESKTOP_SESSION", QByteArray()},
                                          {"XDG_SESSION_TYPE", QByteArray()},
                                          {"WAYLAND_DISPLAY", "wayland-test"},
                                          {"DISPLAY", ":0"},
                                          {"PATH", QByteArray::fromStdString(Path("bin"))}};
      Key(&w, Qt::Key_K);
      // A second K while the first is on its way is let go: one file write, one request, one message.
      Key(&w, Qt::Key_K);
    }
    ASSERT_TRUE(MessageComes());
    QTest::qWait(200);
    ASSERT_EQ(Messages.size(), 1u);
    if (c.Prefix) {
      EXPECT_EQ(Messages[0].rfind(c.Message, 0), 0u) << Messages[0];
    } else {
      EXPECT_EQ(Messages[0], c.Message);
    }
    const QByteArray written = Contents(w.Model.WallpaperFileName());
    EXPECT_EQ(QImage::fromData(written).size(), QSize(1500, 900));
    if (c.Answer >= 0) {
      EXPECT_EQ(Contents(record), written) << "the portal got the written file";
      const QByteArray options = Contents(record + ".options");
      EXPECT_EQ(options.count("set-on=background\n"), 1) << options.toStdString();
    }
    EXPECT_FALSE(std::filesystem::exists(Path("bin/xwallpaper.ran")));
  }
}

TEST_F(WallpaperMessageTest, TheWindowShowsTheNextPictureWhileTheWallpaperIsOnItsWay) {
  if (QStandardPaths::findExecutable("dbus-daemon").isEmpty()) GTEST_SKIP() << "dbus-daemon missing";
  Picture("two/a.bmp", 1500, 900, Qt::darkCyan);
  Picture("two/b.bmp", 40, 30, Qt::yellow);
  TForm_Tovasel& w = Start({Path("two/a.bmp")});
  TSessionBus bus;
  ASSERT_TRUE(bus.StartPortal(PORTAL_FIXTURE, "0", QString::fromStdString(Path("record"))));
  {
    const TEnvironmentGuard environment{{"DBUS_SESSION_BUS_ADDRESS", bus.Address().toUtf8()},
                                        {"XDG_CURRENT_DESKTOP", "X-Test"},
                                        {"DESKTOP_SESSION", QByteArray()}};
    Messages.clear();
    Key(&w, Qt::Key_K);
  }
  Key(&w, Qt::Key_Right);
  EXPECT_EQ(Filmei(), "b.bmp");
  ASSERT_TRUE(MessageComes());
  EXPECT_EQ(Messages, std::vector<std::string>{"画像を壁紙にセットしました"});
  EXPECT_EQ(QImage(QString::fromStdString(w.Model.WallpaperFileName())).size(), QSize(1500, 900))
      << "the picture of the moment K was pressed";
}

TEST_F(WallpaperMessageTest, AFileThatCannotBeWrittenIsReportedWithItsReasonAndLeavesNothingBehind) {
  Picture("three/a.bmp", 60, 40, Qt::darkCyan);
  TForm_Tovasel& w = Start({Path("three/a.bmp")});
  // A folder where the file should go: the new file cannot take its place (root or not).
  const std::string path = w.Model.WallpaperFileName();
  std::filesystem::create_directories(path + "/in-the-way");
  Messages.clear();
  Key(&w, Qt::Key_K);
  ASSERT_TRUE(MessageComes());
  QTest::qWait(100);
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_NE(Messages[0].find(path), std::string::npos) << Messages[0];
  EXPECT_EQ(Messages[0].find("壁紙にセットしました"), std::string::npos) << Messages[0];
  EXPECT_FALSE(std::filesystem::exists(path + ".part"));
  // And the command is free again.
  std::filesystem::remove_all(path);
  Messages.clear();
  const TEnvironmentGuard environment{{"XDG_CURRENT_DESKTOP", "X-Test"}, {"DBUS_SESSION_BUS_ADDRESS", QByteArray()},
                                      {"XDG_RUNTIME_DIR", QByteArray()}, {"DISPLAY", QByteArray()},
                                      {"WAYLAND_DISPLAY", QByteArray()}};
  Key(&w, Qt::Key_K);
  ASSERT_TRUE(MessageComes());
  EXPECT_TRUE(std::filesystem::is_regular_file(path));
}

}  // namespace
