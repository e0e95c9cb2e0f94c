#pragma once
// The LAN server's capture side without a widget: the capture connect port P+2 (the capture
// windows' connections, their identification and answers), the capture input on UDP P+4 the
// identified windows' records come in on, and the input time-out that runs commands when the
// records stop. The server window shows it and hands its controls' values to the setters.
// Main thread, but for ReceiveAndProcessData (render thread).

#include "lan_group/LANCaptureConnect.h"
#include "lan_group/LANCaptureInput.h"
#include "remote/SimpleTCP.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

struct ILANLiveClocks;

class TLANCaptureServer {
 public:
  // What the engine needs of the server around it.
  struct TLinks {
    std::function<int64_t()> Now;
    std::function<void(const QString& Line)> Log;
    // A line for the status box (logged too).
    std::function<void(const QString& Line)> Status;
    std::function<bool(TSimpleTCPClient* Client)> PeerAllowed;
    // A connection came or went: the next status pass is due soon.
    std::function<void()> ConnectionsChanged;
    std::function<void(TSimpleTCPServer* Server, TSocketHandle Socket, int32_t ErrorCode, const QString& Message)> Error;
  };

  explicit TLANCaptureServer(TLinks Links);
  ~TLANCaptureServer();
  TLANCaptureServer(const TLANCaptureServer&) = delete;
  TLANCaptureServer& operator=(const TLANCaptureServer&) = delete;

  TSimpleTCPServer* Server() const { return FServer.get(); }
  TLANCaptureInput* Input() const { return FInput.get(); }

  // The capture server listens while enabled and the command server listens.
  void SetEnabled(bool On);
  bool Enabled() const { return FEnabled; }
  void SetSharedSecret(const QString& Secret) { FSharedSecret = Secret; }
  void SetLiveClocks(const ILANLiveClocks* Clocks) { FLiveClocks = Clocks; }
  // The listening socket failed: it listens again no earlier than this.
  void HoldOffListening(int64_t Until) { FNextListenTime = Until; }

  // The idle step's part: the port follows the command port, listening and the UDP input's bind
  // follow the switches, pending records are read, and identification is asked again in time.
  void ListeningStep(int64_t Now, uint16_t CommandPort, bool CommandListening);
  void IdentificationStep();
  // The identified windows' addresses become the input's senders; records flow only then.
  void UpdateInput();

  // The input time-out: after MS without a record the commands run once per silence.
  void SetTimeOutEnabled(bool On) { FTimeOutEnabled = On; }
  void SetTimeOutMS(int64_t MS) { FTimeOutMS = MS; }
  void SetTimeOutCommands(const QString& Commands) { FTimeOutCommands = Commands; }
  bool TimeOutEnabled() const { return FTimeOutEnabled; }
  int64_t TimeOutMS() const { return FTimeOutMS; }
  const QString& TimeOutCommands() const { return FTimeOutCommands; }
  // Runs the time-out check; answers the silence so far (0 when no input counts).
  int64_t TimeOutStep(int64_t Now);

  int ConnectionsCount() const { return int(FServer->FConnections.size()); }
  QString UsedIP() const { return FUsedIP; }
  QString UsedPort() const { return FUsedPort; }
  // Sends Text to every capture window; false when the port does not listen.
  bool Broadcast(const QString& Text);

  // Render thread, once per frame: the records that came in since, to the capture rules.
  static void ReceiveAndProcessData(int64_t FrameNr);

 private:
  struct TPeer {
    lan::TLANCaptureConnectReader Reader;
    QString Nonce;  // of the request awaiting its answer; empty when none does
    int64_t NextRequestTime = 0;
    bool Identified = false;
  };
  int64_t Now() const { return FLinks.Now(); }
  void Connected(TSimpleTCPClient* Client);
  void Gone(TSimpleTCPClient* Client);
  void Read(TSimpleTCPClient* Client, QBuffer& Stream);
  void SendIdentificationRequest(TSimpleTCPClient* Client, TPeer& Peer);
  void Identification(TSimpleTCPClient* Client, const QString& Params);
  void Answer(TSimpleTCPClient* Client, const QString& Text);

  TLinks FLinks;
  std::unique_ptr<TSimpleTCPServer> FServer;
  std::unique_ptr<TLANCaptureInput> FInput;
  QHash<TSimpleTCPClient*, TPeer> FPeers;
  const ILANLiveClocks* FLiveClocks = nullptr;
  QString FSharedSecret;
  QString FUsedIP, FUsedPort;
  bool FEnabled = false;
  int64_t FNextListenTime = 0;
  int64_t FNextBindTime = 0;
  bool FTimeOutEnabled = false;
  int64_t FTimeOutMS = 0;  // 0 or less: off
  QString FTimeOutCommands;
  int64_t FTimeOutPrevious = -1;
};
