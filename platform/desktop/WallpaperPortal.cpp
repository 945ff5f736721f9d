#include "platform/desktop/WallpaperPortal.h"

#include <QAtomicInteger>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QProcessEnvironment>
#include <QTimer>
#include <QVariantMap>

namespace {

constexpr const char* kService = "org.freedesktop.portal.Desktop";
constexpr const char* kObject = "/org/freedesktop/portal/desktop";
constexpr const char* kInterface = "org.freedesktop.portal.Wallpaper";
constexpr const char* kRequestInterface = "org.freedesktop.portal.Request";
// Handing the request over is quick; only the answer may wait on the user.
constexpr int kCallTimeoutMs = 10000;

// The answers of a portal request.
constexpr uint kResponseSuccess = 0;
constexpr uint kResponseCancelled = 1;

// Errors that mean "no such portal here", as opposed to a portal that failed.
constexpr const char* kNotOfferedErrors[] = {
    "org.freedesktop.DBus.Error.ServiceUnknown", "org.freedesktop.DBus.Error.NameHasNoOwner",
    "org.freedesktop.DBus.Error.UnknownMethod",  "org.freedesktop.DBus.Error.UnknownInterface",
    "org.freedesktop.DBus.Error.UnknownObject",
};

TWallpaperResult Failed(const QString& reason) { return {TWallpaperOutcome::Failed, reason.toStdString()}; }

// A private connection of its own for each request, so that any thread can make one and nothing of
// the process's shared session connection is touched.
class TBusConnection {
public:
  explicit TBusConnection(const QString& address)
      : FName(QStringLiteral("tovasel-wallpaper-%1").arg(NextNumber())),
        FBus(QDBusConnection::connectToBus(address, FName)) {}
  ~TBusConnection() { QDBusConnection::disconnectFromBus(FName); }
  TBusConnection(const TBusConnection&) = delete;
  TBusConnection& operator=(const TBusConnection&) = delete;

  QDBusConnection& Bus() { return FBus; }

private:
  static int NextNumber() {
    static QAtomicInteger<int> counter;
    return counter.fetchAndAddRelaxed(1);
  }

  QString FName;
  QDBusConnection FBus;
};

// Catches the request's Response signal and ends the wait.
class TResponseCatcher : public QObject {
  Q_OBJECT

public:
  explicit TResponseCatcher(QEventLoop& loop) : FLoop(loop) {}

  bool Answered() const { return FAnswered; }
  uint Response() const { return FResponse; }

public slots:
  void Catch(const QDBusMessage& message) {
    const QList<QVariant> arguments = message.arguments();
    if (FAnswered || arguments.isEmpty()) return;
    FAnswered = true;
    FResponse = arguments.first().toUInt();
    FLoop.quit();
  }

private:
  QEventLoop& FLoop;
  bool FAnswered = false;
  uint FResponse = 0;
};

// Where the portal puts the request object for our token (so we can listen before we ask): the
// connection's unique name without its colon, dots as underscores.
QString RequestPath(const QDBusConnection& bus, const QString& token) {
  QString sender = bus.baseService();
  sender.remove(0, 1).replace('.', '_');
  return QStringLiteral("%1/request/%2/%3").arg(kObject, sender, token);
}

bool ListenForResponse(QDBusConnection& bus, const QString& path, TResponseCatcher& catcher) {
  return bus.connect(QString(), path, kRequestInterface, "Response", &catcher, SLOT(Catch(QDBusMessage)));
}

}  // namespace

QString SessionBusAddress(const QProcessEnvironment& Environment) {
  const QString address = Environment.value("DBUS_SESSION_BUS_ADDRESS");
  if (!address.isEmpty()) return address;
  const QString runtime = Environment.value("XDG_RUNTIME_DIR");
  if (runtime.isEmpty() || !QFileInfo::exists(runtime + "/bus")) return {};
  return QStringLiteral("unix:path=%1/bus").arg(runtime);
}

std::optional<TWallpaperResult> SetWallpaperThroughPortal(const QString& Path, const QString& BusAddress,
                                                          std::chrono::milliseconds AnswerTimeout) {
  if (BusAddress.isEmpty()) return std::nullopt;
  TBusConnection connection(BusAddress);
  QDBusConnection& bus = connection.Bus();
  if (!bus.isConnected()) return std::nullopt;

  QFile file(Path);
  if (!file.open(QIODevice::ReadOnly)) return Failed(QStringLiteral("画像ファイルを開けませんでした: %1").arg(Path));

  QEventLoop loop;
  TResponseCatcher catcher(loop);
  static QAtomicInteger<quint32> tokens;
  const QString token = QStringLiteral("tovasel%1").arg(tokens.fetchAndAddRelaxed(1));
  QString requestPath = RequestPath(bus, token);
  if (!ListenForResponse(bus, requestPath, catcher))
    return Failed(QStringLiteral("デスクトップポータルの応答を待てませんでした: %1").arg(bus.lastError().message()));

  QDBusMessage call = QDBusMessage::createMethodCall(kService, kObject, kInterface, "SetWallpaperFile");
  const QVariantMap options{{"handle_token", token},
                            {"show-preview", false},
                            // The desktop's background only: the lock screen stays the user's.
                            {"set-on", QStringLiteral("background")}};
  call << QString() << QVariant::fromValue(QDBusUnixFileDescriptor(file.handle())) << options;
  const QDBusMessage reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
  file.close();
  if (reply.type() == QDBusMessage::ErrorMessage) {
    for (const char* notOffered : kNotOfferedErrors)
      if (reply.errorName() == QLatin1String(notOffered)) return std::nullopt;
    return Failed(QStringLiteral("デスクトップポータルが壁紙の設定を断りました: %1").arg(reply.errorMessage()));
  }
  // A portal older than handle tokens picks the path itself.
  const QString handle = reply.arguments().value(0).value<QDBusObjectPath>().path();
  if (!handle.isEmpty() && handle != requestPath) {
    ListenForResponse(bus, handle, catcher);
    requestPath = handle;
  }

  if (!catcher.Answered()) {
    QTimer::singleShot(AnswerTimeout, &loop, &QEventLoop::quit);
    loop.exec();
  }
  if (!catcher.Answered()) {
    // Take the question back from the user: nobody is waiting for the answer any more.
    bus.call(QDBusMessage::createMethodCall(kService, requestPath, kRequestInterface, "Close"), QDBus::Block,
             kCallTimeoutMs);
    return Failed(QStringLiteral("デスクトップポータルが時間内に答えませんでした。"));
  }
  switch (catcher.Response()) {
    case kResponseSuccess: return TWallpaperResult{TWallpaperOutcome::Set, {}};
    case kResponseCancelled:
      return TWallpaperResult{TWallpaperOutcome::CancelledByUser, "壁紙の変更は取り消されました。"};
    default: return Failed(QStringLiteral("デスクトップポータルが壁紙を設定できませんでした。"));
  }
}

#include "WallpaperPortal.moc"
