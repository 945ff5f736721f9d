// Setting the wallpaper with the real tools: gsettings on its keyfile backend, xfconf on a session bus
// of the test's own, xwallpaper on an Xvfb of the test's own; and the failures the user is told about.

#include "platform/desktop/Wallpaper.h"
#include "platform/desktop/WallpaperPortal.h"
#include "tests/support/SessionBus.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

namespace {

// True when the program is found on the test process's own PATH.
bool Have(const char* program) { return !QStandardPaths::findExecutable(program).isEmpty(); }

// A tool of the test's own set-up or read-back: its standard output, trimmed.
QString Output(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment) {
  // The given environment replaces the inherited one; a time-out or a non-zero exit is recorded as
  // a test failure with the tool's error output, and whatever output there is is still returned.
  QProcess process;
  process.setProcessEnvironment(environment);
  process.start(program, arguments);
  EXPECT_TRUE(process.waitForFinished(10000)) << program.toStdString();
  EXPECT_EQ(process.exitCode(), 0) << program.toStdString() << ": " << process.readAllStandardError().toStdString();
  return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// A server that lives for one test (a session bus, an X server) and prints its address first.
class TServer {
public:
  TServer() = default;
  TServer(const TServer&) = delete;
  TServer& operator=(const TServer&) = delete;
  ~TServer() {
    // terminate asks the server to stop; if it has not ended within 5 seconds it is killed, and
    // the final wait reaps it.
    FProcess.terminate();
    if (!FProcess.waitForFinished(5000)) FProcess.kill();
    FProcess.waitForFinished();
  }

  // The first line it prints, or empty when it did not come up.
  QString Start(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment) {
    FProcess.setProcessEnvironment(environment);
    FProcess.setStandardErrorFile(QProcess::nullDevice());
    FProcess.start(program, arguments);
    // The loop waits until a whole line has arrived or 10 seconds pass with no new data; the error
    // output was sent to the null device.
    while (!FProcess.canReadLine() && FProcess.waitForReadyRead(10000)) {
    }
    return QString::fromUtf8(FProcess.readLine()).trimmed();
  }

private:
  QProcess FProcess;
};

// A red BMP file in a folder and under a name that need quoting and encoding.
class WallpaperTest : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(FTemp.isValid());
    ASSERT_TRUE(QDir(FTemp.path()).mkpath("my pics"));
    FImage = FTemp.filePath("my pics/壁紙用画像ファイル.bmp");
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(QColor(255, 0, 0));
    ASSERT_TRUE(image.save(FImage, "BMP"));
  }

  // Only what the tools need, and the settings in the test's folder: nothing of the developer's own
  // desktop is touched.
  QProcessEnvironment Environment(const QString& desktop) const {
    // The environment starts empty instead of inheriting the test's; the keyfile backend makes
    // gsettings store values under XDG_CONFIG_HOME in the test folder, and an empty desktop leaves
    // XDG_CURRENT_DESKTOP unset.
    QProcessEnvironment environment;
    environment.insert("PATH", qEnvironmentVariable("PATH"));
    environment.insert("HOME", FTemp.path());
    environment.insert("LANG", "C.UTF-8");
    environment.insert("XDG_CONFIG_HOME", FTemp.filePath("config"));
    environment.insert("GSETTINGS_BACKEND", "keyfile");
    if (!desktop.isEmpty()) environment.insert("XDG_CURRENT_DESKTOP", desktop);
    return environment;
  }

  QTemporaryDir FTemp;
  QString FImage;
};

// Uri tells whether the key holds a file URI or a bare path; a null DarkKey means no dark key is
// checked.
struct TGsettingsCase {
  const char* Name;
  const char* Desktop;
  const char* Schema;
  const char* Key;
  bool Uri;
  const char* DarkKey;
  // GNOME before 42 had no dark key: its schema is compiled here, in front of the installed one.
  bool OldGnomeSchema;
};

// The second case puts gnome after another entry, in lower case, in a colon-separated
// XDG_CURRENT_DESKTOP, so the desktop must be found anywhere in the list without regard to case.
const TGsettingsCase kGsettingsCases[] = {
    {"Gnome", "GNOME", "org.gnome.desktop.background", "picture-uri", true, "picture-uri-dark", false},
    {"GnomeLaterInTheList", "X-Generic:gnome", "org.gnome.desktop.background", "picture-uri", true, "picture-uri-dark", false},
    {"GnomeWithoutDarkKey", "GNOME", "org.gnome.desktop.background", "picture-uri", true, nullptr, true},
    {"Cinnamon", "X-Cinnamon", "org.cinnamon.desktop.background", "picture-uri", true, nullptr, false},
    {"Mate", "MATE", "org.mate.background", "picture-filename", false, nullptr, false},
};

// Lets googletest show a case by its name in failure messages.
void PrintTo(const TGsettingsCase& c, std::ostream* os) { *os << c.Name; }

// The schema has picture-uri and picture-options but no picture-uri-dark, and the test still
// expects the setter to succeed.
constexpr const char* kOldGnomeSchema = R"(<schemalist>
  <schema id="org.gnome.desktop.background" path="/org/gnome/desktop/background/">
    <key name="picture-uri" type="s"><default>''</default></key>
    <key name="picture-options" type="s"><default>'zoom'</default></key>
  </schema>
</schemalist>
)";

class GsettingsWallpaperTest : public WallpaperTest, public testing::WithParamInterface<TGsettingsCase> {};

TEST_P(GsettingsWallpaperTest, SetsThePictureKeysAndKeepsTheOptions) {
  const TGsettingsCase& c = GetParam();
  if (!Have("gsettings")) GTEST_SKIP() << "gsettings missing";
  QProcessEnvironment environment = Environment(c.Desktop);
  // For the old schema the XML is compiled in the test folder and GSETTINGS_SCHEMA_DIR points
  // gsettings at it; otherwise the case needs the installed schema listed by gsettings
  // list-schemas, or it is skipped.
  if (c.OldGnomeSchema) {
    if (!Have("glib-compile-schemas")) GTEST_SKIP() << "glib-compile-schemas missing";
    const QString schemas = FTemp.filePath("schemas");
    ASSERT_TRUE(QDir().mkpath(schemas));
    QFile file(schemas + "/org.gnome.desktop.background.gschema.xml");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kOldGnomeSchema);
    file.close();
    Output("glib-compile-schemas", {schemas}, environment);
    environment.insert("GSETTINGS_SCHEMA_DIR", schemas);
  } else if (!Output("gsettings", {"list-schemas"}, environment).split('\n').contains(c.Schema)) {
    GTEST_SKIP() << c.Schema << " not installed";
  }
  const auto get = [&](const QString& key) { return Output("gsettings", {"get", c.Schema, key}, environment).toStdString(); };
  // picture-options is set to centered beforehand so the last check shows the setter leaves it
  // alone.
  Output("gsettings", {"set", c.Schema, "picture-options", "centered"}, environment);

  const TWallpaperResult result = SetDesktopWallpaper(FImage.toStdString(), environment);

  ASSERT_EQ(result.Outcome, TWallpaperOutcome::Set) << result.Reason;
  const QString value = c.Uri ? "file://" + QString::fromLatin1(QUrl::toPercentEncoding(FImage, "/")) : FImage;
  const std::string quoted = ("'" + value + "'").toStdString();
  EXPECT_EQ(get(c.Key), quoted);
  if (c.DarkKey) {
    EXPECT_EQ(get(c.DarkKey), quoted);
  }
  EXPECT_EQ(get("picture-options"), "'centered'");
}

// Each instance is named after its case's Name field.
INSTANTIATE_TEST_SUITE_P(Desktops, GsettingsWallpaperTest, testing::ValuesIn(kGsettingsCases),
                         [](const testing::TestParamInfo<TGsettingsCase>& info) { return info.param.Name; });

TEST_F(WallpaperTest, XfceSetsTheImageOfEveryMonitorAndWorkspace) {
  if (!Have("xfconf-query") || !Have("dbus-daemon")) GTEST_SKIP() << "xfconf-query or dbus-daemon missing";
  QProcessEnvironment environment = Environment("XFCE");
  TServer bus;
  // With --print-address=1 the private bus writes its address to standard output, the first line
  // TServer::Start returns; it is then handed to xfconf-query and the setter.
  const QString address = bus.Start("dbus-daemon", {"--session", "--nofork", "--print-address=1"}, environment);
  ASSERT_FALSE(address.isEmpty());
  environment.insert("DBUS_SESSION_BUS_ADDRESS", address);
  const auto query = [&](QStringList arguments) {
    return Output("xfconf-query", QStringList{"-c", "xfce4-desktop"} << arguments, environment);
  };
  // Two existing last-image properties on different monitors and workspaces; the setter must
  // replace both, not only the first.
  const QStringList images = {"/backdrop/screen0/monitorVirtual1/workspace0/last-image",
                              "/backdrop/screen0/monitorHDMI-1/workspace3/last-image"};
  // -n creates the property with the given type.
  for (const QString& image : images) query({"-n", "-t", "string", "-p", image, "-s", "/old.png"});
  const QString style = "/backdrop/screen0/monitorVirtual1/workspace0/image-style";
  // An image-style of 5 is set beforehand so the last check shows the setter keeps it.
  query({"-n", "-t", "int", "-p", style, "-s", "5"});

  const TWallpaperResult result = SetDesktopWallpaper(FImage.toStdString(), environment);

  ASSERT_EQ(result.Outcome, TWallpaperOutcome::Set) << result.Reason;
  for (const QString& image : images) EXPECT_EQ(query({"-p", image}), FImage) << image.toStdString();
  EXPECT_EQ(query({"-p", style}), "5");
}

TEST_F(WallpaperTest, PlainX11SetterPaintsTheRootWindow) {
  if (!Have("Xvfb") || !Have("xwallpaper") || !Have("import")) GTEST_SKIP() << "Xvfb, xwallpaper or import missing";
  QProcessEnvironment environment = Environment({});
  TServer server;
  // -displayfd 1 makes Xvfb print its display number on standard output once ready; DISPLAY
  // becomes ":" plus that number.
  const QString display = server.Start("Xvfb", {"-displayfd", "1", "-screen", "0", "64x48x24", "-nolisten", "tcp"}, environment);
  ASSERT_FALSE(display.isEmpty());
  environment.insert("DISPLAY", ":" + display);

  const TWallpaperResult result = SetDesktopWallpaper(FImage.toStdString(), environment);

  ASSERT_EQ(result.Outcome, TWallpaperOutcome::Set) << result.Reason;
  // ImageMagick's import reads the root window and prints pixel (40, 30) of the 64 by 48 screen in
  // hex; FF0000 is the picture's red.
  EXPECT_EQ(Output("import", {"-window", "root", "-depth", "8", "-format", "%[hex:p{40,30}]", "info:"}, environment), "FF0000");
}

TEST_F(WallpaperTest, FailuresSayWhy) {
  struct TCase {
    const char* Name;
    const char* Desktop;
    // A stand-in for the setter, in a PATH of its own: a shell script body.
    const char* Setter;
    const char* Script;
    const char* Image;
    const char* InReason;
  };
  const TCase cases[] = {
      {"unknown desktop, no setter", "X-Nothing", nullptr, nullptr, nullptr, "X-Nothing"},
      {"the desktop's tool is missing", "XFCE", nullptr, nullptr, nullptr, "xfconf-query"},
      {"setter exits non-zero", "", "xwallpaper", "echo 'xwallpaper: cannot open display' >&2; exit 1", nullptr,
       "cannot open display"},
      {"setter crashes", "", "xwallpaper", "echo 'about to crash' >&2; kill -SEGV $$", nullptr, "about to crash"},
      {"gsettings fails", "GNOME", "gsettings", "echo 'No such schema' >&2; exit 1", nullptr, "No such schema"},
      {"no image file", "GNOME", nullptr, nullptr, "my pics/no-such.bmp", "no-such.bmp"},
  };
  int index = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case gets a fresh bin folder that becomes its whole PATH, so only that case's script,
    // or no tool at all, can be found.
    const QString bin = FTemp.filePath("bin" + QString::number(index++));
    ASSERT_TRUE(QDir().mkpath(bin));
    if (c.Setter) {
      QFile script(bin + "/" + c.Setter);
      ASSERT_TRUE(script.open(QIODevice::WriteOnly));
      // The body follows a shell line, and owner execute permission is added so the script can
      // run.
      script.write(QByteArray("#!/bin/sh\n") + c.Script + "\n");
      script.close();
      script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QProcessEnvironment environment = Environment(c.Desktop);
    environment.insert("PATH", bin);
    // DISPLAY is set so the plain X11 setter is a candidate when no desktop tool applies; an empty
    // desktop leaves XDG_CURRENT_DESKTOP unset.
    environment.insert("DISPLAY", ":0");

    const TWallpaperResult result =
        SetDesktopWallpaper(c.Image ? FTemp.filePath(c.Image).toStdString() : FImage.toStdString(), environment);

    EXPECT_EQ(result.Outcome, TWallpaperOutcome::Failed);
    // Each failure must name its cause: the unknown desktop, the missing tool, the setter's error
    // output even when it dies by a signal, or the missing file's name.
    EXPECT_NE(result.Reason.find(c.InReason), std::string::npos) << result.Reason;
  }
}

// The root window is the wallpaper only on an X11 session; under Wayland DISPLAY names Xwayland, and a
// setter there would succeed with nothing to see.
TEST_F(WallpaperTest, RootWindowSettersOnlyOnAnX11Session) {
  struct TCase {
    const char* SessionType;
    const char* WaylandDisplay;
    bool SetterRuns;
  };
  // The setter runs only when XDG_SESSION_TYPE is x11, or when it is unset and WAYLAND_DISPLAY is
  // absent; a session type of x11 wins over a set WAYLAND_DISPLAY, and an empty SessionType leaves
  // the variable unset.
  const TCase cases[] = {
      {"x11", nullptr, true},      {"", nullptr, true},        {"x11", "wayland-0", true},
      {"wayland", nullptr, false}, {"", "wayland-0", false},   {"tty", "wayland-0", false},
  };
  const QString bin = FTemp.filePath("bin");
  ASSERT_TRUE(QDir().mkpath(bin));
  QFile script(bin + "/xwallpaper");
  ASSERT_TRUE(script.open(QIODevice::WriteOnly));
  // The script creates a file named after itself plus .ran, which tells whether the setter was
  // started.
  script.write("#!/bin/sh\n: > \"$0.ran\"\n");
  script.close();
  script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.SessionType) + " " + (c.WaylandDisplay ? c.WaylandDisplay : "-"));
    // The marker is removed first so each case sees only its own run.
    QFile::remove(bin + "/xwallpaper.ran");
    QProcessEnvironment environment = Environment("X-Unknown");
    environment.insert("PATH", bin);
    environment.insert("DISPLAY", ":0");
    if (*c.SessionType) environment.insert("XDG_SESSION_TYPE", c.SessionType);
    if (c.WaylandDisplay) environment.insert("WAYLAND_DISPLAY", c.WaylandDisplay);

    const TWallpaperResult result = SetDesktopWallpaper(FImage.toStdString(), environment);

    EXPECT_EQ(QFile::exists(bin + "/xwallpaper.ran"), c.SetterRuns);
    EXPECT_EQ(result.Outcome, c.SetterRuns ? TWallpaperOutcome::Set : TWallpaperOutcome::Failed) << result.Reason;
    if (!c.SetterRuns) {
      EXPECT_NE(result.Reason.find("Wayland"), std::string::npos) << result.Reason;
    }
  }
}

// The portal's side of things the viewer's messages do not show: a bus without the portal is no answer
// (the next way is tried), and a question nobody answers is taken back from the user when we stop
// waiting.
TEST_F(WallpaperTest, PortalThatIsNotThereOrNeverAnswers) {
  if (!Have("dbus-daemon")) GTEST_SKIP() << "dbus-daemon missing";
  {
    // A private bus without the portal yields no result within 300 ms, the signal that another way
    // may be tried.
    TSessionBus bus;
    ASSERT_FALSE(bus.Address().isEmpty());
    EXPECT_FALSE(SetWallpaperThroughPortal(FImage, bus.Address(), std::chrono::milliseconds(300)).has_value());
  }
  EXPECT_FALSE(SetWallpaperThroughPortal(FImage, {}, std::chrono::milliseconds(300)).has_value()) << "no bus at all";

  TSessionBus bus;
  const QString record = FTemp.filePath("record");
  // The fixture, started in never mode, takes the request and never answers; the result is then a
  // failure whose reason carries the time-out text.
  ASSERT_TRUE(bus.StartPortal(PORTAL_FIXTURE, "never", record));
  const std::optional<TWallpaperResult> result =
      SetWallpaperThroughPortal(FImage, bus.Address(), std::chrono::milliseconds(300));
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->Outcome, TWallpaperOutcome::Failed);
  EXPECT_NE(result->Reason.find("時間内"), std::string::npos) << result->Reason;
  // The fixture's record ends with closed, showing that the unanswered request was closed once
  // waiting stopped.
  QFile options(record + ".options");
  ASSERT_TRUE(options.open(QIODevice::ReadOnly));
  EXPECT_TRUE(options.readAll().endsWith("closed\n"));
}

}  // namespace
