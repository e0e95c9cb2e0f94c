#pragma once
// TOSCServer: Open Sound Control over UDP and TCP on the project's sockets (main thread). Each
// whole packet is read by liblo; a message's address names one row of the remote command table
// ("/lumaviso/" + its keyword), its arguments become the row's value, and the executor runs it
// as one command on a channel of its own. The sender gets "/lumaviso/reply" with the address and
// "OK" or "unknown". Bundles due later wait for their wall-clock time; "/lumaviso/subscribe"
// sends a state channel's text now and on each change.
//
// OSC has no password: AllowedPeers is its only gate, checked for every datagram, at every
// accept and again when the rule changes (waiting bundles, subscriptions and connections of a
// peer no longer allowed are dropped). Limits: 16 connections, 64 KiB a packet, 200 messages a
// second per peer; each refusal is logged once per peer, kind and minute.

#include "remote/AllowedPeers.h"
#include "remote/OSC_Framing.h"
#include "remote/OSC_Packet.h"

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QBuffer;
class TOSCQueryServer;
class TQMT_RemoteCommand_CustomCommand;
class TQMT_RemoteCommands_Manager;
class TRemoteStatePublisher;
class TSimpleTCPClient;
class TSimpleTCPServer;

inline constexpr int MaxOSCConnections = 16;
inline constexpr int MaxOSCPeerMessagesPerSecond = 200;
inline constexpr int MaxOSCWaitingBundles = 1000;
inline constexpr double MaxOSCBundleAheadSeconds = 24 * 3600;
inline constexpr int64_t OSCSubscriptionLifeMS = 60'000;
inline constexpr int MaxOSCSubscriptions = 256;
// One peer may not take the others' share.
inline constexpr int MaxOSCPeerSubscriptions = 32;

// The settings section "OSC_Server"; a port of 0 turns its transport off.
struct TOSCServerSettings {
  bool Enabled = false;
  int UDPPort = 8000;
  int TCPPort = 8000;
  int OSCQueryPort = 8001;
  QString BindAddress = QStringLiteral("0.0.0.0");
  QString AllowedPeers = QStringLiteral("local");
  static TOSCServerSettings Load();
  void Save() const;
};
// A port the system picks (tests); never read from the settings.
inline constexpr int OSCAnyFreePort = -1;

class TOSCServer final {
 public:
  explicit TOSCServer(QObject* Owner = nullptr);
  ~TOSCServer();
  TOSCServer(const TOSCServer&) = delete;
  TOSCServer& operator=(const TOSCServer&) = delete;

  // nullptr: the program's manager, publisher.
  void SetManager(TQMT_RemoteCommands_Manager* Manager) { FManager = Manager; }
  void SetPublisher(TRemoteStatePublisher* Publisher);
  // Milliseconds for the rate, the refusal log and the subscriptions' life; nullptr: program clock.
  void SetClock(std::function<int64_t()> Clock) { FClock = std::move(Clock); }
  // The wall clock the time tags are read against; nullptr: the system's.
  void SetWallClock(std::function<lo_timetag()> Clock) { FWallClock = std::move(Clock); }
  void SetInterfaceNetworks(TInterfaceNetworksSource Source);

  // Starts, stops and rebinds the transports to match; drops what the new rule refuses.
  void Apply(const TOSCServerSettings& Settings);
  const TOSCServerSettings& Settings() const { return FSettings; }
  bool UDPListening() const;
  bool TCPListening() const;
  uint16_t UDPBoundPort() const;
  uint16_t TCPBoundPort() const;
  uint16_t OSCQueryBoundPort() const;
  int TCPConnections() const;
  int WaitingBundles() const { return int(FWaiting.size()); }
  int Subscriptions() const { return int(FSubscriptions.size()); }

  // The main loop's step: due bundles run, stale subscriptions end.
  void Step();

  // Every line in and out, for the window's log.
  std::function<void(const QString& Line)> OnLogLine;

  // A whole packet from a peer, as a transport hands it over (tests and the fuzzer call it).
  struct TPeer {
    QHostAddress Address;
    uint16_t Port = 0;
    QPointer<TSimpleTCPClient> Connection;  // null: a datagram peer
    TOSCFraming Framing = TOSCFraming::Unknown;
  };
  void HandlePacket(const QByteArray& Packet, const TPeer& Peer);

 private:
  struct TWaiting {
    TWaiting() = default;
    // noexcept, so the queue moves its entries (their messages cannot be copied).
    TWaiting(TWaiting&&) noexcept = default;
    TWaiting& operator=(TWaiting&&) noexcept = default;
    lo_timetag Due{0, 1};
    TPeer Peer;
    std::vector<TOSCTimedMessage> Messages;
  };
  struct TSubscription {
    TPeer To;
    QString Channel;
    int64_t Renewed = 0;
  };
  struct TPeerRate {
    int64_t WindowStart = 0;
    int32_t Count = 0;
  };

  TQMT_RemoteCommands_Manager* Manager() const;
  TRemoteStatePublisher& Publisher() const;
  int64_t Now() const;
  lo_timetag WallNow() const;
  QString PeerText(const TPeer& Peer) const;
  void ServerLog(const QString& Text);
  void LogLine(const QString& Text);
  // Kind groups the refusals logged once a minute for a peer.
  void LogRefusal(const TPeer& Peer, const QString& Kind, const QString& Reason);
  bool RateAllows(const TPeer& Peer, int32_t Messages);
  bool StartTransport(TSimpleTCPServer* Server, int Port, const QString& Name);
  void StopTransport(TSimpleTCPServer* Server);
  void DropWaiting(const std::function<bool(const TWaiting&)>& Which, const QString& Why);
  void DropRefusedPeers();

  void Datagram(QBuffer& Stream);
  void StreamRead(TSimpleTCPClient* Client, QBuffer& Stream);
  void Accept(TSimpleTCPClient* Client, bool& Accept);

  void Run(const TOSCTimedMessage& Message, const TPeer& Peer);
  void RunCommandMessage(const TOSCTimedMessage& Message, const TPeer& Peer, const QString& Address);
  void Subscribe(const TOSCTimedMessage& Message, const TPeer& Peer, const QString& Address, bool On);
  void Reply(const TPeer& Peer, const QString& Address, bool OK);
  void Send(const TPeer& Peer, const QByteArray& Packet);
  void ChannelChanged(const QString& Channel, const QString& Text);
  TQMT_RemoteCommand_CustomCommand* RowOfAddress(const QString& Address);
  // Follows the settings: same bind address and peers rule, host info with the bound ports.
  void FollowOSCQuery(const TOSCServerSettings& Old);

  TOSCServerSettings FSettings;
  TSimpleTCPServer* FUDP = nullptr;
  TSimpleTCPServer* FTCP = nullptr;
  std::unique_ptr<TOSCQueryServer> FQuery;
  TAllowedPeers FAllowedPeers;
  TInterfaceNetworksSource FInterfaces;
  QHash<TSimpleTCPClient*, TOSCStreamReader> FStreams;
  QHash<QString, TPeerRate> FPeerRates;
  QHash<QString, int64_t> FRefusalLogged;
  std::vector<TWaiting> FWaiting;  // by due time, then arrival
  std::vector<TSubscription> FSubscriptions;
  QHash<QString, TQMT_RemoteCommand_CustomCommand*> FRows;  // by address, case folded
  // The table the rows were read from: rows are only ever added to a manager's table.
  const TQMT_RemoteCommands_Manager* FRowsManager = nullptr;
  int32_t FRowsCount = -1;
  TQMT_RemoteCommands_Manager* FManager = nullptr;
  TRemoteStatePublisher* FPublisher = nullptr;
  int FListener = 0;
  std::function<int64_t()> FClock;
  std::function<lo_timetag()> FWallClock;
};
