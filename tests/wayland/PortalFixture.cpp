// A desktop portal for the tests, on the session bus of DBUS_SESSION_BUS_ADDRESS: it offers the
// wallpaper interface as the real portal does (the file comes as a descriptor, the answer later as the
// Response signal of a request object named after the caller's token), copies the file it was given to
// RECORD, adds the options of every call to RECORD.options, and answers with the number it was started with
// (0 set, 1 cancelled by the user, 2 failed), or, with "never", leaves the question open as a user who
// walks away would, until the caller closes the request ("closed" is added to RECORD.options then).
// Prints "ready" once the name is taken.
//
//   tv_portal_fixture ANSWER|never RECORD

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
#include <memory>

namespace {

void Note(const QString& record, const QByteArray& line) {
  QFile file(record + ".options");
  if (file.open(QIODevice::Append)) file.write(line + "\n");
}

// The request object of an open question: the caller may take it back.
class TOpenRequest : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Request")

public:
  explicit TOpenRequest(QString record) : FRecord(std::move(record)) {}

public slots:
  void Close() { Note(FRecord, "closed"); }

private:
  QString FRecord;
};

class TWallpaperPortal : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Wallpaper")

public:
  // A negative answer is none at all.
  TWallpaperPortal(int answer, QString record) : FAnswer(answer), FRecord(std::move(record)) {}

public slots:
  QDBusObjectPath SetWallpaperFile(const QString& parentWindow, const QDBusUnixFileDescriptor& fd,
                                   const QVariantMap& options, const QDBusMessage& message) {
    QFile in;
    QFile out(FRecord);
    if (in.open(fd.fileDescriptor(), QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly)) out.write(in.readAll());
    Note(FRecord, "parent_window=" + parentWindow.toUtf8());
    for (auto option = options.cbegin(); option != options.cend(); ++option)
      Note(FRecord, option.key().toUtf8() + "=" + option.value().toString().toUtf8());
    QString sender = message.service();
    sender.remove(0, 1).replace('.', '_');
    const QString request =
        QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, options.value("handle_token").toString());
    if (FAnswer < 0) {
      FOpen = std::make_unique<TOpenRequest>(FRecord);
      QDBusConnection::sessionBus().registerObject(request, FOpen.get(), QDBusConnection::ExportAllSlots);
      return QDBusObjectPath(request);
    }
    // The answer comes after the reply, as the user's choice would.
    QTimer::singleShot(50, this, [this, request] {
      QDBusMessage response = QDBusMessage::createSignal(request, "org.freedesktop.portal.Request", "Response");
      response << static_cast<uint>(FAnswer) << QVariantMap();
      QDBusConnection::sessionBus().send(response);
    });
    return QDBusObjectPath(request);
  }

private:
  int FAnswer;
  QString FRecord;
  std::unique_ptr<TOpenRequest> FOpen;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: tv_portal_fixture ANSWER RECORD\n");
    return 2;
  }
  const QString answer = argv[1];
  TWallpaperPortal portal(answer == "never" ? -1 : answer.toInt(), QString::fromLocal8Bit(argv[2]));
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
