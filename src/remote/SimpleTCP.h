#pragma once
// The plain network socket of every TCP and UDP channel: an event-driven IPv4 socket whose
// events all arrive on the thread that created it (the main thread), through Qt's event loop.
// Every failure becomes a fixed English text naming host and address, delivered to OnError or,
// without a handler, thrown as ESimpleTCPClientException (caught and logged where the event is
// dispatched, so it never leaves the event loop).
//
// Qt queues every write, so "would block" is emulated: a stream send while more than
// SendBufferSize bytes still wait unwritten sends nothing, records 10035 and marks the sending
// blocked for 100 ms or until the socket writes again.

#include <QBuffer>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <vector>

class QAbstractSocket;
class QTcpServer;
class QTcpSocket;
class QUdpSocket;

using TSocketHandle = uint64_t;
inline constexpr TSocketHandle INVALID_SOCKET_HANDLE = ~TSocketHandle(0);

// Winsock's event numbers; the dispatch speaks them so the handling reads as the socket model.
enum : int32_t { FD_READ = 1, FD_WRITE = 2, FD_ACCEPT = 8, FD_CONNECT = 16, FD_CLOSE = 32 };

inline constexpr int32_t WSAEWOULDBLOCK = 10035;
inline constexpr int32_t WSAEFAULT = 10014;

class ESimpleTCPClientException : public std::runtime_error {
 public:
  explicit ESimpleTCPClientException(const QString& Message)
      : std::runtime_error(Message.toStdString()), FMessage(Message) {}
  const QString& Message() const { return FMessage; }

 private:
  QString FMessage;
};

// The fixed text of a socket error code ("Not a WinSock error ?" for unknown codes).
QString SocketErrorText(int32_t ErrorCode);
// The Winsock code a Qt socket error stands for; 0 for a peer's orderly close.
int32_t WinsockCodeOfQtError(int Error);
// Dotted text of an IPv4 address given most significant byte first.
QString DottedIPv4(uint32_t Address);

class TSimpleTCPClient;

using TSimpleTCPNotifyEvent = std::function<void(QObject* Sender)>;
using TSimpleTCPAcceptEvent = std::function<void(QObject* Sender, TSimpleTCPClient* Client, bool& Accept)>;
using TSimpleTCPServerEvent = std::function<void(QObject* Sender, TSimpleTCPClient* Client)>;
using TSimpleTCPServerDataAvailEvent = std::function<void(QObject* Sender, TSimpleTCPClient* Client, int32_t DataSize)>;
using TSimpleTCPClientDataAvailEvent = std::function<void(QObject* Sender, int32_t DataSize)>;
using TSimpleTCPServerIOEvent = std::function<void(QObject* Sender, TSimpleTCPClient* Client, QBuffer& Stream)>;
using TSimpleTCPClientIOEvent = std::function<void(QObject* Sender, QBuffer& Stream)>;
using TSimpleTCPErrorEvent =
    std::function<void(QObject* Sender, TSocketHandle Socket, int32_t ErrorCode, const QString& ErrorMsg)>;

class TCustomSimpleSocket : public QObject {
  Q_OBJECT
 public:
  explicit TCustomSimpleSocket(QObject* AOwner = nullptr);
  ~TCustomSimpleSocket() override;

  QString Host() const { return FHost; }
  virtual void SetHost(const QString& Value) = 0;
  uint16_t Port() const { return FPort; }
  virtual void SetPort(uint16_t Value) = 0;
  TSocketHandle Socket() const { return FSocket; }

  bool UDPSocket() const { return FUDPSocket; }
  virtual void SetUDPSocket(bool Value);
  QString UDPMulticastIP() const { return FUDPMulticastIP; }
  void SetUDPMulticastIP(const QString& Value) { FUDPMulticastIP = Value; }
  bool TCPNoDelay() const { return FTCPNoDelay; }
  void SetTCPNoDelay(bool Value) { FTCPNoDelay = Value; }
  int32_t SendTimeout() const { return FSendTimeout; }
  void SetSendTimeout(int32_t Value) { FSendTimeout = Value; }
  int32_t RecvTimeout() const { return FRecvTimeout; }
  void SetRecvTimeout(int32_t Value) { FRecvTimeout = Value; }
  int32_t SendBufferSize() const { return FSendBufferSize; }
  void SetSendBufferSize(int32_t Value) { FSendBufferSize = Value & ~1; }
  int32_t RecvBufferSize() const { return FRecvBufferSize; }
  void SetRecvBufferSize(int32_t Value) { FRecvBufferSize = Value & ~1; }
  bool AllowChangeHostAndPortOnConnection() const { return FAllowChangeHostAndPortOnConnection; }
  void SetAllowChangeHostAndPortOnConnection(bool Value) { FAllowChangeHostAndPortOnConnection = Value; }
  bool SendingBLOCKED() const;
  int32_t LastSocketErrorCode() const { return FLastSocketErrorCode; }
  QString LastErrorMsg() const { return FLastErrorMsg; }
  QString ConnectionIP_resolved() const { return FConnectionIP_resolved; }
  // Sender of the last datagram read.
  QHostAddress UDPRemoteAddress() const { return FUDPRemoteAddress; }
  uint16_t UDPRemotePort() const { return FUDPRemotePort; }

  // The millisecond clock of the blocked-send measure; nullptr: the program clock.
  void SetClock(std::function<int64_t()> Clock) { FClock = std::move(Clock); }
  int64_t Now() const;

  TSimpleTCPErrorEvent OnError;
  TSimpleTCPNotifyEvent OnWrite;
  TSimpleTCPServerEvent OnDestroy;

  bool FWithinUMTPCPSelect = false;

  // The socket message: Event is one of the FD_ values, ErrorCode a Winsock code or 0.
  void SocketMessage(TSocketHandle Socket, int32_t Event, int32_t ErrorCode);

 protected:
  virtual void DoError(TSocketHandle Socket, int32_t ErrorCode, bool CallEvent);
  virtual void DoAccept() {}
  virtual void DoConnect() {}
  virtual void DoWrite(TSocketHandle Socket);
  virtual void DoClose(TSocketHandle Socket) = 0;
  virtual void DoDataAvailable(TSimpleTCPClient* Client, int32_t DataSize, bool& Handled) = 0;
  virtual void DoRead(TSimpleTCPClient* Client, QBuffer& Stream) = 0;
  // The Qt socket behind a handle (own socket or a connection's), or nullptr.
  virtual QAbstractSocket* QtSocketOf(TSocketHandle Socket) const;
  virtual TSimpleTCPClient* ClientOf(TSocketHandle Socket);
  // Exceptions of a message's handling end here, logged under the component's class name.
  void LogDispatchException(const QString& Message) const;

  // The shared steps; Socket supplies the Qt socket, the component's mode decides the transfer.
  int32_t SendBuffer(TSocketHandle Socket, const char* Buffer, int32_t Count);
  int32_t ReceiveBuffer(TSocketHandle Socket, char* Buffer, int32_t Count, bool ReceiveCompletely);
  int32_t SendStreamOn(TSocketHandle Socket, QIODevice& Stream);
  int32_t ReceiveStreamOn(TSocketHandle Socket, QIODevice& Stream, int32_t DataSize, bool ReceiveCompletely);
  static TSocketHandle NewHandle();
  // Routes a Qt socket's signals into SocketMessage under Handle.
  void Attach(QAbstractSocket* QtSocket, TSocketHandle Handle, bool ConnectEvent);
  // Disconnects, closes and frees a Qt socket later (never inside its own signal).
  static void Release(QAbstractSocket* QtSocket);

  bool FAllowChangeHostAndPortOnConnection = false;
  QString FHost;
  uint16_t FPort = 0;
  TSocketHandle FSocket = INVALID_SOCKET_HANDLE;
  QPointer<QAbstractSocket> FQtSocket;
  int64_t FSendingBlocked_Time = 0;
  int32_t FLastSocketErrorCode = 0;
  QString FLastErrorMsg;
  bool FUDPSocket = false;
  QString FUDPMulticastIP;
  QHostAddress FUDPRemoteAddress;
  uint16_t FUDPRemotePort = 0;
  int32_t FSendBufferSize = 8192;
  int32_t FSendTimeout = 45000;
  int32_t FRecvBufferSize = 8192;
  int32_t FRecvTimeout = 45000;
  bool FTCPNoDelay = true;
  QString FConnectionIP_resolved;
  std::function<int64_t()> FClock;

  friend class TSimpleTCPServer;
};

class TSimpleTCPClient : public TCustomSimpleSocket {
  Q_OBJECT
 public:
  explicit TSimpleTCPClient(QObject* AOwner = nullptr);
  ~TSimpleTCPClient() override;

  void SetHost(const QString& Value) override;
  void SetPort(uint16_t Value) override;
  bool Connected() const { return FConnected; }
  void SetConnected(bool Value);
  bool AutoTryReconnect() const { return FAutoTryReconnect; }
  void SetAutoTryReconnect(bool Value) { FAutoTryReconnect = Value; }
  uint32_t IP() const;
  void SetIP(uint32_t Value);

  int32_t Send(const char* Buffer, int32_t BufLength) { return SendBuffer(FSocket, Buffer, BufLength); }
  int32_t Send(const char16_t* Buffer, int32_t BufLength);
  int32_t SendStream(QIODevice& Stream) { return SendStreamOn(FSocket, Stream); }
  int32_t Receive(char* Buffer, int32_t BufLength, bool ReceiveCompletely) {
    return ReceiveBuffer(FSocket, Buffer, BufLength, ReceiveCompletely);
  }
  // BufLength counts characters; the result counts bytes.
  int32_t Receive(char16_t* Buffer, int32_t BufLength, bool ReceiveCompletely) {
    return ReceiveBuffer(FSocket, reinterpret_cast<char*>(Buffer), BufLength * 2, ReceiveCompletely);
  }
  int32_t ReceiveStream(QIODevice& Stream, int32_t DataSize, bool ReceiveCompletely) {
    return ReceiveStreamOn(FSocket, Stream, DataSize, ReceiveCompletely);
  }

  TSimpleTCPNotifyEvent OnConnected;
  TSimpleTCPNotifyEvent OnDisconnected;
  TSimpleTCPClientDataAvailEvent OnDataAvailable;
  TSimpleTCPClientIOEvent OnRead;

  // The server's user value of an accepted connection.
  intptr_t Tag = 0;

 protected:
  void DoError(TSocketHandle Socket, int32_t ErrorCode, bool CallEvent) override;
  void DoConnect() override;
  void DoClose(TSocketHandle Socket) override;
  void DoDataAvailable(TSimpleTCPClient* Client, int32_t DataSize, bool& Handled) override;
  void DoRead(TSimpleTCPClient* Client, QBuffer& Stream) override;

 private:
  void Connect();
  void Disconnect();

  bool FAutoTryReconnect = false;
  bool FConditionallyConnected = false;
  bool FConnected = false;
  QHostAddress FDestination;
  QHostAddress FMulticastGroup;
  friend class TSimpleTCPServer;
  friend class TCustomSimpleSocket;
};

class TSimpleTCPServer : public TCustomSimpleSocket {
  Q_OBJECT
 public:
  explicit TSimpleTCPServer(QObject* AOwner = nullptr);
  ~TSimpleTCPServer() override;

  void SetHost(const QString&) override {}
  void SetPort(uint16_t Value) override;
  void SetUDPSocket(bool Value) override;
  bool Listen() const { return FListen; }
  void SetListen(bool Value);
  // The local address the server binds to; "0.0.0.0" is every interface.
  QString BindAddress() const { return FBindAddress; }
  void SetBindAddress(const QString& Value) { FBindAddress = Value; }
  // Where a datagram server's sends go (the broadcast address unless set otherwise).
  QString UDPBroadcastAddress() const { return FUDPBroadcastAddress; }
  void SetUDPBroadcastAddress(const QString& Value) { FUDPBroadcastAddress = Value; }
  // The port actually bound (differs from Port when Port is 0).
  uint16_t BoundPort() const;
  QString LocalHostName() const;
  QString LocalIP() const;

  int32_t Send(TSimpleTCPClient* Client, const char* Buffer, int32_t BufLength);
  int32_t Send(TSimpleTCPClient* Client, const char16_t* Buffer, int32_t BufLength);
  int32_t SendStream(TSimpleTCPClient* Client, QIODevice& Stream);
  void Broadcast(const char* Buffer, int32_t BufLength);
  void Broadcast(const char16_t* Buffer, int32_t BufLength);
  // A datagram server's answer to one peer; bytes sent, 0 when not a listening datagram server.
  int32_t SendDatagramTo(const QHostAddress& To, uint16_t ToPort, const char* Buffer, int32_t BufLength);
  void BroadcastStream(QIODevice& Stream);
  int32_t Receive(TSimpleTCPClient* Client, char* Buffer, int32_t BufLength, bool ReceiveCompletely);
  int32_t Receive(TSimpleTCPClient* Client, char16_t* Buffer, int32_t BufLength, bool ReceiveCompletely) {
    return Receive(Client, reinterpret_cast<char*>(Buffer), BufLength * 2, ReceiveCompletely);
  }
  int32_t ReceiveStream(TSimpleTCPClient* Client, QIODevice& Stream, int32_t DataSize, bool ReceiveCompletely);

  // Closes an accepted connection as a peer's close would (events included).
  void CloseConnection(TSimpleTCPClient* Connection);

  TSimpleTCPAcceptEvent OnAccept;
  TSimpleTCPServerEvent OnClientConnected;
  TSimpleTCPServerEvent OnClientDisconnected;
  TSimpleTCPServerDataAvailEvent OnClientDataAvailable;
  TSimpleTCPServerIOEvent OnClientRead;

  // The accepted connections in order of acceptance; owned by the server.
  std::vector<TSimpleTCPClient*> FConnections;

 protected:
  void DoError(TSocketHandle Socket, int32_t ErrorCode, bool CallEvent) override;
  void DoAccept() override;
  void DoWrite(TSocketHandle Socket) override;
  void DoClose(TSocketHandle Socket) override;
  void DoDataAvailable(TSimpleTCPClient* Client, int32_t DataSize, bool& Handled) override;
  void DoRead(TSimpleTCPClient* Client, QBuffer& Stream) override;
  QAbstractSocket* QtSocketOf(TSocketHandle Socket) const override;
  TSimpleTCPClient* ClientOf(TSocketHandle Socket) override;

 private:
  void Start();
  void Stop();
  void FreeConnection(TSimpleTCPClient* Connection);
  int32_t SendOn(TSimpleTCPClient* Client, const char* Buffer, int32_t Count);

  bool FListen = false;
  QString FBindAddress = QStringLiteral("0.0.0.0");
  QString FUDPBroadcastAddress = QStringLiteral("255.255.255.255");
  QPointer<QTcpServer> FTcpServer;
  mutable QString FLocalIP;
  mutable int64_t FLocalIPTime = -1;
};
