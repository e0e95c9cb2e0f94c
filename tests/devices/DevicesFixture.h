#pragma once
// What the device tests share: private settings, configuration and preset folders, a remote
// manager with one recording row (".REC..."), the log lines captured, an event-loop wait with a
// loose bound, and a fake projector: the test's own TCP server on loopback.

#include "common/CommandsFixture.h"
#include "common/EventLoop.h"
#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_Log.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

namespace devtest {

using lvtest::Until;

// Every log entry of the test, as "[tag] text".
inline QStringList& CapturedLog() {
  static QStringList lines;
  return lines;
}
inline void CaptureLog(const QString& Text, bool, const QString& Tag, bool) {
  CapturedLog() << QStringLiteral("[") + Tag + QStringLiteral("] ") + Text;
}
// A project file's text (they are written in UTF-16LE); empty when it cannot be read.
inline QString ProjectFileText(const QString& Path) {
  QFile file(Path);
  if (!file.open(QIODevice::ReadOnly)) return QString();
  const QByteArray raw = file.readAll();
  return QString::fromUtf16(reinterpret_cast<const char16_t*>(raw.constData()), raw.size() / 2);
}
inline int CountIn(const QStringList& Lines, const QString& Part) {
  int n = 0;
  for (const QString& l : Lines) n += l.contains(Part) ? 1 : 0;
  return n;
}

class DevicesFixture : public lvtest::TRecordingCommandsTest {
 protected:
  DevicesFixture() : TRecordingCommandsTest(QStringLiteral("devices")) {}
  void SetUp() override {
    // A settings file an earlier test left open (one kept in memory) would take this test's writes.
    CloseGlobalSettings();
    SetUpFolders();
    SavedLog = GetLogCallback();
    CapturedLog().clear();
    SetLogCallback(&CaptureLog);
    MakeCommands();
  }
  void TearDown() override {
    M.reset();
    SetLogCallback(SavedLog);
    RestoreFolders();
  }
  TLogCallback SavedLog = nullptr;
};

// A projector on an ephemeral loopback port: records what it got, line by line (CR-ended).
class TFakeProjector {
 public:
  TFakeProjector() { Server.listen(QHostAddress::LocalHost, 0); }
  uint16_t Port() const { return Server.serverPort(); }
  bool WaitForClient() {
    if (!Until([this] { return Server.hasPendingConnections() || Peer; })) return false;
    if (!Peer) {
      Peer = Server.nextPendingConnection();
      QObject::connect(Peer, &QTcpSocket::readyRead, Peer, [this] { Got += Peer->readAll(); });
    }
    return true;
  }
  void Send(const QByteArray& Bytes) {
    Peer->write(Bytes);
    Peer->flush();
  }
  // The next line the client sent, with its CR; empty after the wait.
  QByteArray NextLine(int TimeoutMs = 10000) {
    if (!Until([this] { return Got.indexOf('\r', Taken) >= 0; }, TimeoutMs)) return QByteArray();
    const qsizetype end = Got.indexOf('\r', Taken) + 1;
    const QByteArray line = Got.mid(Taken, end - Taken);
    Taken = end;
    return line;
  }
  // Nothing more arrives while the event loop runs for Ms.
  bool Quiet(int Ms = 100) {
    QDeadlineTimer d(Ms);
    while (!d.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return Got.size() == Taken;
  }
  void DropClient() {
    if (Peer) Peer->abort();
    delete Peer.data();
    Peer = nullptr;
  }
  QTcpServer Server;
  QPointer<QTcpSocket> Peer;
  QByteArray Got;
  qsizetype Taken = 0;
};

}  // namespace devtest
