// A desktop portal for the tests, on the session bus of DBUS_SESSION_BUS_ADDRESS: it offers the
// wallpaper interface as the real portal does (the file comes as a descriptor, the answer later as the
// Response signal of a request object named after the caller's token), copies the file it was given to
// RECORD, adds the options of every call to RECORD.options, and answers with the number it was started with
// (0 set, 1 cancelled by the user, 2 failed). Prints "ready" once the name is taken.
//
//   tv_portal_fixture ANSWER RECORD

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QFile>
#include <QObject>
#include <QTimer>
#include <QVariantMap>

#include <cstdio>

namespace {

class TWallpaperPortal : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Wallpaper")

public:
  TWallpaperPortal(uint answer, QString record) : FAnswer(answer), FRecord(std::move(record)) {}

public slots:
  QDBusObjectPath SetWallpaperFile(const QString& parentWindow, const QDBusUnixFileDescriptor& fd,
                                   const QVariantMap& options, const QDBusMessage& message) {
    QFile in;
    QFile out(FRecord);
    if (in.open(fd.fileDescriptor(), QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly)) out.write(in.readAll());
    QFile optionsFile(FRecord + ".options");
    if (optionsFile.open(QIODevice::Append)) {
      optionsFile.write("parent_window=" + parentWindow.toUtf8() + "\n");
      for (auto option = options.cbegin(); option != options.cend(); ++option)
        optionsFile.write(option.key().toUtf8() + "=" + option.value().toString().toUtf8() + "\n");
    }
    QString sender = message.service();
    sender.remove(0, 1).replace('.', '_');
    const QString request =
        QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, options.value("handle_token").toString());
    // The answer comes after the reply, as the user's choice would.
    QTimer::singleShot(50, this, [this, request] {
      QDBusMessage response = QDBusMessage::createSignal(request, "org.freedesktop.portal.Request", "Response");
      response << FAnswer << QVariantMap();
      QDBusConnection::sessionBus().send(response);
    });
    return QDBusObjectPath(request);
  }

private:
  uint FAnswer;
  QString FRecord;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: tv_portal_fixture ANSWER RECORD\n");
    return 2;
  }
  TWallpaperPortal portal(QString(argv[1]).toUInt(), QString::fromLocal8Bit(argv[2]));
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.registerObject("/org/freedesktop/portal/desktop", &portal, QDBusConnection::ExportAllSlots) ||
      !bus.registerService("org.freedesktop.portal.Desktop")) {
    std::fprintf(stderr, "tv_portal_fixture: %s\n", qPrintable(bus.lastError().message()));
    return 1;
  }
  std::printf("ready\n");
  std::fflush(stdout);
  return application.exec();
}

#include "PortalFixture.moc"
