#pragma once
// TOSCQueryServer: the OSC namespace over HTTP for controllers that map a show's controls.
// "GET /" gives the tree as JSON ("/lumaviso" with one node per row of the remote command
// table and the subscribe/unsubscribe addresses), "GET /<path>" one node, "GET /?HOST_INFO"
// how to reach the OSC server. Runs on the main thread (Qt's sockets), builds the tree from the
// table at each request. A peer the AllowedPeers rule refuses gets no answer: its connection
// is closed unread, and the refusal logged once per peer and minute.

#include "remote/AllowedPeers.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>

class QTcpServer;
class QTcpSocket;
class TQMT_RemoteCommands_Manager;

inline constexpr int MaxOSCQueryConnections = 16;
inline constexpr int MaxOSCQueryRequestBytes = 8 * 1024;
inline constexpr int OSCQueryIdleTimeoutMS = 10'000;

class TOSCQueryServer final : public QObject {
 public:
  explicit TOSCQueryServer(QObject* Owner = nullptr);
  ~TOSCQueryServer() override;

  // nullptr: the program's manager.
  void SetManager(TQMT_RemoteCommands_Manager* Manager) { FManager = Manager; }
  // Milliseconds for the refusal log; nullptr: the program clock.
  void SetClock(std::function<int64_t()> Clock) { FClock = std::move(Clock); }
  // Each refusal's log line; nullptr: the program's log. Start and stop are the owner's to log.
  std::function<void(const QString& Line)> OnLogLine;

  // Port 0: one the system picks. False with Error when the address or port cannot be bound.
  bool Start(const QString& BindAddress, uint16_t Port, const TAllowedPeers& Peers, QString& Error);
  void Stop();
  // A new rule applies to the next connection; open ones it refuses are closed.
  void SetAllowedPeers(const TAllowedPeers& Peers);
  bool Listening() const;
  uint16_t BoundPort() const;
  // The OSC server's name and ports for HOST_INFO; 0: that transport is off.
  void SetHostInfo(const QString& Name, uint16_t UDPPort, uint16_t TCPPort);

  // The documents the server gives (tests read them too).
  QJsonObject Namespace();
  QJsonObject HostInfo() const;
  // The answer to one request line's target: HTTP status and JSON body (empty for 404).
  int Answer(const QString& Target, QByteArray& Body);
  // The answer to the bytes a peer sent so far: 0 while its header is not complete.
  int AnswerRequest(const QByteArray& Request, QByteArray& Body, bool& HeadOnly);

 private:
  struct TConnection {
    QByteArray Request;
    bool Answered = false;
  };
  TQMT_RemoteCommands_Manager* Manager() const;
  int64_t Now() const;
  void Log(const QString& Text);
  void NewConnection();
  void Read(QTcpSocket* Socket);
  void Respond(QTcpSocket* Socket, int Status, const QByteArray& Body, bool HeadOnly);
  bool Allows(QTcpSocket* Socket) const;

  QTcpServer* FServer = nullptr;
  TAllowedPeers FPeers{QStringLiteral("local")};
  QHash<QTcpSocket*, TConnection> FConnections;
  QHash<QString, int64_t> FRefusalLogged;
  QString FName = QStringLiteral("lumaVISO");
  uint16_t FUDPPort = 0;
  uint16_t FTCPPort = 0;
  TQMT_RemoteCommands_Manager* FManager = nullptr;
  std::function<int64_t()> FClock;
};
