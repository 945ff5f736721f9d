#pragma once
// A private session bus for one test (a real dbus-daemon), and on it, when asked, the tests' desktop
// portal (tv_portal_fixture) answering with a given number. Both end with the object.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <memory>

class TSessionBus {
public:
  TSessionBus() {
    FDaemon.setStandardErrorFile(QProcess::nullDevice());
    FDaemon.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
    if (WaitForLine(FDaemon)) FAddress = QString::fromUtf8(FDaemon.readLine()).trimmed();
  }
  ~TSessionBus() {
    for (QProcess* process : {FPortal.get(), &FDaemon}) {
      if (!process || process->state() == QProcess::NotRunning) continue;
      process->terminate();
      if (!process->waitForFinished(5000)) process->kill();
      process->waitForFinished();
    }
  }
  TSessionBus(const TSessionBus&) = delete;
  TSessionBus& operator=(const TSessionBus&) = delete;

  // Empty when the daemon did not come up.
  const QString& Address() const { return FAddress; }

  // Starts the portal fixture at FixturePath on this bus, answering Answer (a number, or "never");
  // true once it holds the portal's name.
  bool StartPortal(const QString& fixturePath, const QString& answer, const QString& record) {
    FPortal = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DBUS_SESSION_BUS_ADDRESS", FAddress);
    FPortal->setProcessEnvironment(environment);
    FPortal->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    FPortal->start(fixturePath, {answer, record});
    return WaitForLine(*FPortal) && FPortal->readLine().trimmed() == "ready";
  }

private:
  static bool WaitForLine(QProcess& process) {
    while (!process.canReadLine())
      if (!process.waitForReadyRead(10000)) return false;
    return true;
  }

  QProcess FDaemon;
  QString FAddress;
  std::unique_ptr<QProcess> FPortal;
};
