/*
 * Runs TCP clients, a TCP server and a UDP mode on Qt's sockets, but reports to the owner with
 * WinSock event names and error codes. Attach turns a socket's Qt signals into SocketMessage
 * calls, which go on to the Do methods and from there to the owner's handlers. Sockets are known
 * by numbers from NewHandle; QtSocketOf and ClientOf map a number back to its object, and find
 * nothing once the socket is closed. Accepted connections are clients owned by the server, yet
 * their signals arrive at the server under the client's handle. Handlers may close or free
 * objects, so state is cleared before they run or checked again afterwards.
 */
#include "remote/SimpleTCP.h"

#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_Log.h"

#include <QDeadlineTimer>
#include <QHostInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>

#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>

namespace {

struct TErrorText {
  int32_t Code;
  const char* Text;
};

// Searched from top to bottom by SocketErrorText; a code without a row gets the fallback text
// there.
constexpr TErrorText kErrorTexts[] = {
    {10004, "Interrupted system call"},
    {10009, "Bad file number"},
    {10013, "Permission denied"},
    {10014, "Bad address"},
    {10022, "Invalid argument"},
    {10024, "Too many open files"},
    {10035, "Operation would block"},
    {10036, "Operation now in progress"},
    {10037, "Operation already in progress"},
    {10038, "Socket operation on non-socket"},
    {10039, "Destination address required"},
    {10040, "Message too long"},
    {10041, "Protocol wrong type for socket"},
    {10042, "Protocol not available"},
    {10043, "Protocol not supported"},
    {10044, "Socket type not supported"},
    {10045, "Operation not supported on socket"},
    {10046, "Protocol family not supported"},
    {10047, "Address family not supported by protocol family"},
    {10048, "Address already in use"},
    {10049, "Can't assign requested address"},
    {10050, "Network is down"},
    {10051, "Network is unreachable"},
    {10052, "Network dropped connection on reset"},
    {10053, "Software caused connection abort"},
    {10054, "Connection reset by peer"},
    {10055, "No buffer space available"},
    {10056, "Socket is already connected"},
    {10057, "Socket is not connected"},
    {10058, "Can't send after socket shutdown"},
    {10059, "Too many references: can't splice"},
    {10060, "Connection timed out"},
    {10061, "Connection refused"},
    {10062, "Too many levels of symbolic links"},
    {10063, "File name too long"},
    {10064, "Host is down"},
    {10065, "No route to host"},
    {10066, "Directory not empty"},
    {10067, "Too many processes"},
    {10068, "Too many users"},
    {10069, "Disk quota exceeded"},
    {10070, "Stale NFS file handle"},
    {10071, "Too many levels of remote in path"},
    {10091, "Network sub-system is unusable"},
    {10092, "WinSock DLL cannot support this application"},
    {10093, "WinSock not initialized"},
    {11001, "Host not found"},
    {11002, "Non-authoritative host not found"},
    {11003, "Non-recoverable error"},
    {11004, "No Data"},
};

// Strict dotted IPv4 ("1.2.3.4"); names and IPv6 texts are no address here.
bool ParseDottedIPv4(const QString& Text, QHostAddress& Address) {
  // Empty parts are kept by the split, so "1..2.3" has four parts and fails at the empty one,
  // while "1.2.3" fails on the count. Address is written on success alone.
  const QStringList parts = Text.split(QLatin1Char('.'));
  if (parts.size() != 4) return false;
  uint32_t value = 0;
  for (const QString& p : parts) {
    bool ok = false;
    const uint n = p.toUInt(&ok);
    if (!ok || n > 255 || p.isEmpty()) return false;
    value = (value << 8) | n;
  }
  Address = QHostAddress(value);
  return true;
}

// An IPv4 address that arrives wrapped in IPv6 form is shown dotted as well, so a peer reads the
// same whichever way the socket reports it. Real IPv6 addresses keep Qt's text.
QString PeerText(const QHostAddress& Address) {
  bool ok = false;
  const uint32_t v4 = Address.toIPv4Address(&ok);
  return ok ? DottedIPv4(v4) : Address.toString();
}

// Size goes in as the wish and comes out as what the kernel reports, which may differ. If either
// call fails it keeps its old value. The send size matters beyond the kernel: SendBuffer uses it
// as the limit for Qt's write queue.
void SetNativeBuffer(qintptr Descriptor, int Option, int32_t& Size) {
  int value = Size;
  if (::setsockopt(int(Descriptor), SOL_SOCKET, Option, &value, sizeof value) != 0) return;
  socklen_t length = sizeof value;
  if (::getsockopt(int(Descriptor), SOL_SOCKET, Option, &value, &length) == 0) Size = value;
}

}  // namespace

QString SocketErrorText(int32_t ErrorCode) {
  for (const TErrorText& e : kErrorTexts)
    if (e.Code == ErrorCode) return QString::fromLatin1(e.Text);
  return QStringLiteral("Not a WinSock error ?");
}

// The results steer SocketMessage: codes above 10000 go to DoError, while 0 for a peer's orderly
// close lets the event run as a plain FD_CLOSE. TemporaryError becomes WSAEWOULDBLOCK, which
// DoError treats as a pause and not as a failed connection.
int32_t WinsockCodeOfQtError(int Error) {
  switch (QAbstractSocket::SocketError(Error)) {
    case QAbstractSocket::ConnectionRefusedError: return 10061;
    case QAbstractSocket::RemoteHostClosedError: return 0;
    case QAbstractSocket::HostNotFoundError: return 11001;
    case QAbstractSocket::SocketAccessError: return 10013;
    case QAbstractSocket::SocketResourceError: return 10055;
    case QAbstractSocket::SocketTimeoutError: return 10060;
    case QAbstractSocket::DatagramTooLargeError: return 10040;
    case QAbstractSocket::NetworkError: return 10051;
    case QAbstractSocket::AddressInUseError: return 10048;
    case QAbstractSocket::SocketAddressNotAvailableError: return 10049;
    case QAbstractSocket::UnsupportedSocketOperationError: return 10045;
    case QAbstractSocket::UnfinishedSocketOperationError: return 10036;
    case QAbstractSocket::TemporaryError: return WSAEWOULDBLOCK;
    case QAbstractSocket::OperationError: return 10022;
    default: return 1;  // "Not a WinSock error ?"
  }
}

QString DottedIPv4(uint32_t Address) {
  return QStringLiteral("%1.%2.%3.%4")
      .arg(Address >> 24)
      .arg((Address >> 16) & 0xFF)
      .arg((Address >> 8) & 0xFF)
      .arg(Address & 0xFF);
}

// ---------------------------------------------------------------------------------------------
// TCustomSimpleSocket

TCustomSimpleSocket::TCustomSimpleSocket(QObject* AOwner) : QObject(AOwner) {}

TCustomSimpleSocket::~TCustomSimpleSocket() = default;

// One counter serves the sockets of every client and server. A new connection therefore gets a new
// number, and a late call with a closed socket's handle cannot hit its successor. These are not
// system descriptors.
TSocketHandle TCustomSimpleSocket::NewHandle() {
  static std::atomic<TSocketHandle> next{1000};
  return next++;
}

// A clock set in FClock replaces the global one; accepted connections inherit it from the server.
int64_t TCustomSimpleSocket::Now() const { return FClock ? FClock() : GetGlobalMSecClock(); }

// Zero means not blocked. The state ends with the next DoWrite or by itself after 100 ms: blocked
// at 5000, it is true up to 5099 and false from 5100.
bool TCustomSimpleSocket::SendingBLOCKED() const {
  return FSendingBlocked_Time != 0 && Now() - FSendingBlocked_Time < 100;
}

void TCustomSimpleSocket::SetUDPSocket(bool Value) { FUDPSocket = Value; }

// The handle is captured by value, so an event keeps the number its socket had when attached. UDP
// sockets need the read signal alone, as they have no connection to make, lose or drain.
// ConnectEvent tells whether the connection is still to be made; accepted sockets pass false.
void TCustomSimpleSocket::Attach(QAbstractSocket* QtSocket, TSocketHandle Handle, bool ConnectEvent) {
  connect(QtSocket, &QAbstractSocket::readyRead, this, [this, Handle] { SocketMessage(Handle, FD_READ, 0); });
  if (QtSocket->socketType() != QAbstractSocket::TcpSocket) return;
  // Shared, because the connected and the error handler must see the same flag: an error before
  // the connection stands is reported as FD_CONNECT, a later one as FD_CLOSE.
  auto connecting = std::make_shared<bool>(ConnectEvent);
  connect(QtSocket, &QAbstractSocket::bytesWritten, this, [this, Handle] { SocketMessage(Handle, FD_WRITE, 0); });
  connect(QtSocket, &QAbstractSocket::connected, this, [this, Handle, connecting] {
    *connecting = false;
    SocketMessage(Handle, FD_CONNECT, 0);
  });
  connect(QtSocket, &QAbstractSocket::errorOccurred, this, [this, Handle, connecting](QAbstractSocket::SocketError e) {
    const int32_t code = WinsockCodeOfQtError(e);
    SocketMessage(Handle, *connecting ? FD_CONNECT : FD_CLOSE, code);
  });
  // When the peer closes, Qt raises errorOccurred first and disconnected after it. Closing on the
  // first goes through Release, which cuts the signals, so the second no longer arrives.
  connect(QtSocket, &QAbstractSocket::disconnected, this, [this, Handle] { SocketMessage(Handle, FD_CLOSE, 0); });
}

// The signals are cut first so that abort() cannot call back into the owner. The delete is
// deferred because this often runs inside a signal of the same socket. Null is allowed.
void TCustomSimpleSocket::Release(QAbstractSocket* QtSocket) {
  if (!QtSocket) return;
  QObject::disconnect(QtSocket, nullptr, nullptr, nullptr);
  QtSocket->abort();
  QtSocket->deleteLater();
}

// The test for the invalid handle is needed because FSocket itself holds that value after a close.
// The server's version also looks through its connections.
QAbstractSocket* TCustomSimpleSocket::QtSocketOf(TSocketHandle Socket) const {
  return Socket != INVALID_SOCKET_HANDLE && Socket == FSocket ? FQtSocket.data() : nullptr;
}

TSimpleTCPClient* TCustomSimpleSocket::ClientOf(TSocketHandle) { return nullptr; }

void TCustomSimpleSocket::LogDispatchException(const QString& Message) const {
  LogEntry(QString::fromLatin1(metaObject()->className()) + QStringLiteral(" exception: ") + Message, true, false,
           QStringLiteral("Network"));
}

// Exceptions end here in the log, since they must not travel through Qt's signal delivery. A
// handler may delete this object, which is why self is asked before members are used again.
void TCustomSimpleSocket::SocketMessage(TSocketHandle Socket, int32_t Event, int32_t ErrorCode) {
  // Calls can nest when a handler triggers another event. The inner call puts back true, and the
  // outermost one clears the flag.
  const bool outer = FWithinUMTPCPSelect;
  FWithinUMTPCPSelect = true;
  QPointer<TCustomSimpleSocket> self(this);
  try {
    // A real error code outranks the event: a failed connect arrives as FD_CONNECT with a code and
    // must not reach DoConnect.
    if (ErrorCode > 10000) {
      DoError(Socket, ErrorCode, true);
    } else if (Event == FD_READ) {
      QAbstractSocket* qs = QtSocketOf(Socket);
      TSimpleTCPClient* client = ClientOf(Socket);
      if (auto* u = qobject_cast<QUdpSocket*>(qs); u && FUDPSocket) {
        // One read event per datagram, as the socket would announce them.
        while (self && FQtSocket == u && u->hasPendingDatagrams()) {
          const qint64 size = u->pendingDatagramSize();
          // An empty datagram is not announced, but it is still read below, because it would
          // otherwise stay at the head of the queue.
          bool handled = false;
          if (size > 0) DoDataAvailable(client, int32_t(size), handled);
          // A data handler has taken over and fetches the data itself through ReceiveBuffer.
          if (handled) break;
          QByteArray data(qMax<qint64>(size, 0), Qt::Uninitialized);
          QHostAddress from;
          quint16 port = 0;
          const qint64 n = u->readDatagram(data.data(), data.size(), &from, &port);
          if (n <= 0) continue;
          // Stored before DoRead, so that the read handler finds the sender of this very datagram.
          FUDPRemoteAddress = from;
          FUDPRemotePort = port;
          data.truncate(n);
          QBuffer stream(&data);
          stream.open(QIODevice::ReadOnly);
          DoRead(client, stream);
        }
      } else if (qs) {
        const qint64 size = qs->bytesAvailable();
        if (size > 0) {
          bool handled = false;
          // The size is reported as a 32-bit number, so a larger backlog is capped. With a data
          // handler set, the bytes stay in the socket for it; without one they are read here and
          // passed to DoRead as a stream.
          DoDataAvailable(client, int32_t(qMin<qint64>(size, INT32_MAX)), handled);
          if (!handled && self) {
            QByteArray data = qs->read(size);
            if (!data.isEmpty()) {
              QBuffer stream(&data);
              stream.open(QIODevice::ReadOnly);
              DoRead(client, stream);
            }
          }
        }
      }
    } else if (Event == FD_WRITE) {
      DoWrite(Socket);
    } else if (Event == FD_ACCEPT) {
      DoAccept();
    } else if (Event == FD_CONNECT) {
      DoConnect();
    } else if (Event == FD_CLOSE) {
      DoClose(Socket);
    }
  } catch (const ESimpleTCPClientException& e) {
    if (self) LogDispatchException(e.Message());
  } catch (const std::exception& e) {
    if (self) LogDispatchException(QString::fromUtf8(e.what()));
  }
  // Skipped if a handler deleted the object, as the flag is gone with it.
  if (self) FWithinUMTPCPSelect = outer;
}

// Sets the last code and text, then reports. Code 0 just clears the old text. Without an OnError
// handler the text is thrown, even when CallEvent is false; CallEvent merely holds back the
// handler.
void TCustomSimpleSocket::DoError(TSocketHandle Socket, int32_t ErrorCode, bool CallEvent) {
  FLastErrorMsg.clear();
  FLastSocketErrorCode = ErrorCode;
  if (ErrorCode == 0) return;
  const QString text = SocketErrorText(ErrorCode);
  // A full send queue is no failure: nothing is thrown and OnError stays silent. The caller sees
  // it through SendingBLOCKED.
  if (ErrorCode == WSAEWOULDBLOCK) {
    FLastErrorMsg = text;
    // At least 1, because 0 stands for not blocked and a clock may start at 0.
    FSendingBlocked_Time = qMax<int64_t>(Now(), 1);
    return;
  }
  FLastErrorMsg = QStringLiteral("[Host: ") + FHost + QStringLiteral("  @IP: ") + FConnectionIP_resolved +
                  QStringLiteral("]: ") + text;
  if (!OnError) throw ESimpleTCPClientException(FLastErrorMsg);
  if (CallEvent) OnError(this, Socket, ErrorCode, FLastErrorMsg);
}

// Bytes have left the queue, so the sender may go on before the 100 ms are over.
void TCustomSimpleSocket::DoWrite(TSocketHandle) {
  FSendingBlocked_Time = 0;
  if (OnWrite) OnWrite(this);
}

// Returns the bytes Qt took over, which need not be on the wire yet. An unknown handle, an empty
// buffer, a full queue and an error all give 0; the last two also go through DoError.
int32_t TCustomSimpleSocket::SendBuffer(TSocketHandle Socket, const char* Buffer, int32_t Count) {
  QAbstractSocket* qs = QtSocketOf(Socket);
  if (!qs || Count <= 0) return 0;
  qint64 n = -1;
  if (auto* u = qobject_cast<QUdpSocket*>(qs); u && FUDPSocket) {
    QHostAddress to;
    if (auto* server = qobject_cast<TSimpleTCPServer*>(this)) {
      to = QHostAddress(server->UDPBroadcastAddress());
    } else if (auto* client = qobject_cast<TSimpleTCPClient*>(this)) {
      to = client->FDestination;
    }
    n = u->writeDatagram(Buffer, Count, to, FPort);
  } else {
    // Qt's own write queue grows without limit, so it is bounded here. What counts is the backlog
    // before this block: with a limit of 8192, a block still passes at 8192 queued bytes and is
    // refused at 8193.
    if (qs->bytesToWrite() > FSendBufferSize) {
      DoError(Socket, WSAEWOULDBLOCK, true);
      return 0;
    }
    n = qs->write(Buffer, Count);
  }
  if (n < 0) {
    DoError(Socket, WinsockCodeOfQtError(qs->error()), true);
    return 0;
  }
  return int32_t(n);
}

// Sends the whole stream from its start, wherever it stands, and then puts the position back. That
// lets BroadcastStream hand the same stream to one client after another. A full queue gives 0, a
// failed write -1.
int32_t TCustomSimpleSocket::SendStreamOn(TSocketHandle Socket, QIODevice& Stream) {
  QAbstractSocket* qs = QtSocketOf(Socket);
  const qint64 position = Stream.pos();
  Stream.seek(0);
  const QByteArray data = Stream.readAll();
  Stream.seek(position);
  if (!qs || data.isEmpty()) return 0;
  if (qs->bytesToWrite() > FSendBufferSize) {
    DoError(Socket, WSAEWOULDBLOCK, true);
    return 0;
  }
  const qint64 n = qs->write(data);
  if (n < 0) {
    DoError(Socket, WinsockCodeOfQtError(qs->error()), true);
    return -1;
  }
  return int32_t(n);
}

// Returns the bytes read, or -1 if the first read fails. In UDP mode one call takes one datagram;
// whatever does not fit into Count is lost, and ReceiveCompletely has no effect.
int32_t TCustomSimpleSocket::ReceiveBuffer(TSocketHandle Socket, char* Buffer, int32_t Count, bool ReceiveCompletely) {
  QAbstractSocket* qs = QtSocketOf(Socket);
  if (!qs || Count <= 0) return 0;
  if (auto* u = qobject_cast<QUdpSocket*>(qs); u && FUDPSocket) {
    if (!u->hasPendingDatagrams()) return 0;
    QHostAddress from;
    quint16 port = 0;
    const qint64 n = u->readDatagram(Buffer, Count, &from, &port);
    if (n < 0) {
      DoError(Socket, WinsockCodeOfQtError(u->error()), true);
      return -1;
    }
    FUDPRemoteAddress = from;
    FUDPRemotePort = port;
    return int32_t(n);
  }
  qint64 total = qs->read(Buffer, Count);
  if (total < 0) {
    DoError(Socket, WinsockCodeOfQtError(qs->error()), true);
    return -1;
  }
  if (ReceiveCompletely) {
    // Bounded by the receive time-out: a peer that stops sending does not hold the main thread.
    QDeadlineTimer deadline(qMax(FRecvTimeout, 0));
    // Waiting can run handlers that get rid of the socket; the guard ends the loop once it is
    // deleted.
    QPointer<QAbstractSocket> guard(qs);
    while (total < Count && guard && !deadline.hasExpired()) {
      // Waits just when nothing is buffered. A time-out or a lost connection ends the loop, and
      // the part read so far is returned, so callers have to compare the result with Count.
      if (qs->bytesAvailable() == 0 && !qs->waitForReadyRead(int(qMax<qint64>(deadline.remainingTime(), 1)))) break;
      const qint64 n = qs->read(Buffer + total, Count - total);
      if (n < 0) {
        DoError(Socket, WinsockCodeOfQtError(qs->error()), true);
        break;
      }
      total += n;
    }
  }
  return int32_t(total);
}

// Stream gets just the bytes that arrived, written at its current position. A -1 from
// ReceiveBuffer is passed on and nothing is written.
int32_t TCustomSimpleSocket::ReceiveStreamOn(TSocketHandle Socket, QIODevice& Stream, int32_t DataSize,
                                             bool ReceiveCompletely) {
  if (DataSize <= 0) return 0;
  QByteArray buffer(DataSize, Qt::Uninitialized);
  const int32_t n = ReceiveBuffer(Socket, buffer.data(), DataSize, ReceiveCompletely);
  if (n > 0) Stream.write(buffer.constData(), n);
  return n;
}

// ---------------------------------------------------------------------------------------------
// TSimpleTCPClient

TSimpleTCPClient::TSimpleTCPClient(QObject* AOwner) : TCustomSimpleSocket(AOwner) { OnDestroy = nullptr; }

TSimpleTCPClient::~TSimpleTCPClient() {
  // Its owner is going: the disconnect below tells none of the owner's handlers, which may
  // reach into a half-destroyed object. Only OnDestroy, the server's notice, still runs.
  OnConnected = nullptr;
  OnDisconnected = nullptr;
  OnDataAvailable = nullptr;
  OnRead = nullptr;
  OnError = nullptr;
  OnWrite = nullptr;
  if (FConnected || FQtSocket) {
    // Makes the two flags differ, as SetConnected(false) would otherwise return at once when both
    // are already false although a Qt socket is left.
    FConditionallyConnected = true;
    try {
      SetConnected(false);
    } catch (const std::exception& e) {
      // With OnError cleared, a failure while leaving a multicast group is thrown, and an
      // exception must not leave a destructor.
      LogDispatchException(QString::fromUtf8(e.what()));
    }
  }
  if (OnDestroy) OnDestroy(this, this);
}

// While connected, a new host means closing and connecting again, and that must be allowed by
// FAllowChangeHostAndPortOnConnection; otherwise it throws and nothing changes. The same value
// again does not touch the connection.
void TSimpleTCPClient::SetHost(const QString& Value) {
  if (Value == FHost) return;
  if (FConnected) {
    if (!FAllowChangeHostAndPortOnConnection)
      throw ESimpleTCPClientException(QStringLiteral("Can not change Host while connected"));
    SetConnected(false);
    FHost = Value;
    SetConnected(true);
    return;
  }
  FHost = Value;
}

void TSimpleTCPClient::SetPort(uint16_t Value) {
  if (Value == FPort) return;
  if (FConnected) {
    if (!FAllowChangeHostAndPortOnConnection)
      throw ESimpleTCPClientException(QStringLiteral("Can not change Port while connected"));
    SetConnected(false);
    FPort = Value;
    SetConnected(true);
    return;
  }
  FPort = Value;
}

// Reads FHost without any look-up. Missing or unreadable parts count as 0, so "1.2" gives
// 0x01020000 and a plain name gives 0.
uint32_t TSimpleTCPClient::IP() const {
  const QStringList parts = FHost.split(QLatin1Char('.'));
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value = (value << 8) | ((i < parts.size() ? parts[i].toUInt() : 0) & 0xFF);
  return value;
}

void TSimpleTCPClient::SetIP(uint32_t Value) { SetHost(DottedIPv4(Value)); }

// BufLength counts characters, the result counts bytes: 5 characters are sent as 10 bytes, in this
// machine's byte order.
int32_t TSimpleTCPClient::Send(const char16_t* Buffer, int32_t BufLength) {
  return SendBuffer(FSocket, reinterpret_cast<const char*>(Buffer), BufLength * 2);
}

// FConditionallyConnected is the wanted state, FConnected the reached one, and the call returns
// early only if both already match. The wish is stored first, so a nested call from an error finds
// it: when Connect fails, DoError calls SetConnected(false), which still cleans up.
void TSimpleTCPClient::SetConnected(bool Value) {
  if (Value && FHost.isEmpty()) throw ESimpleTCPClientException(QStringLiteral("Can not connect: No host set"));
  if (FConditionallyConnected == Value && FConnected == Value) return;
  FConditionallyConnected = Value;
  if (Value)
    Connect();
  else
    Disconnect();
}

void TSimpleTCPClient::Connect() {
  try {
    FConnectionIP_resolved = FHost;
    // SetConnected has refused an empty host, so there is a first character. A digit there means a
    // dotted address, and the blocking name look-up is skipped.
    const QChar first = FHost.at(0);
    if (first < QLatin1Char('0') || first > QLatin1Char('9')) {
      // A name that resolves to this computer connects to that address as well.
      const QHostInfo info = QHostInfo::fromName(FHost);
      for (const QHostAddress& a : info.addresses()) {
        if (a.protocol() != QAbstractSocket::IPv4Protocol) continue;
        FConnectionIP_resolved = PeerText(a);
        break;
      }
    }
    QHostAddress destination;
    if (FUDPSocket && !FUDPMulticastIP.isEmpty()) {
      destination = QHostAddress(QHostAddress::AnyIPv4);
    } else if (!ParseDottedIPv4(FConnectionIP_resolved, destination)) {
      // Also reached when a name has no IPv4 address: the resolved text is then still the name,
      // which does not parse.
      DoError(INVALID_SOCKET_HANDLE, WSAEFAULT, true);
      return;
    }
    FDestination = destination;
    const TSocketHandle handle = NewHandle();
    if (FUDPSocket) {
      auto* u = new QUdpSocket(this);
      // Socket and handle are stored before the bind, because a failure runs DoError and
      // SetConnected(false), and Disconnect can release just what it finds here.
      FQtSocket = u;
      FSocket = handle;
      if (!u->bind(QHostAddress(QHostAddress::AnyIPv4), FPort,
                   QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)) {
        DoError(handle, WinsockCodeOfQtError(u->error()), true);
        return;
      }
      Attach(u, handle, false);
      if (!FUDPMulticastIP.isEmpty()) {
        FConnectionIP_resolved = FUDPMulticastIP;
        const QHostAddress group(FUDPMulticastIP);
        if (!u->joinMulticastGroup(group)) {
          DoError(handle, WinsockCodeOfQtError(u->error()), true);
          return;
        }
        // Remembered after a successful join, so Disconnect leaves only a group that was really
        // joined.
        FMulticastGroup = group;
      }
    } else {
      auto* t = new QTcpSocket(this);
      FQtSocket = t;
      FSocket = handle;
      Attach(t, handle, true);
      t->connectToHost(destination, FPort);
      // The options follow connectToHost because Qt ignores them while there is no native socket.
      t->setSocketOption(QAbstractSocket::LowDelayOption, FTCPNoDelay ? 1 : 0);
      t->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, FSendBufferSize);
      t->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, FRecvBufferSize);
    }
    // For TCP this is true while the connection is still being made; OnConnected comes later from
    // DoConnect. If an error has already closed the socket, the handle is invalid and both flags
    // end up false.
    FConnected = FSocket != INVALID_SOCKET_HANDLE;
    if (!FConnected) FConditionallyConnected = false;
  } catch (const ESimpleTCPClientException&) {
    // This is the error report for a caller without an OnError handler, so it has to get out.
    // Other standard exceptions end below.
    throw;
  } catch (const std::exception&) {
  }
}

void TSimpleTCPClient::Disconnect() {
  QAbstractSocket* qs = FQtSocket.data();
  if (!qs) {
    FConnected = false;
    FSocket = INVALID_SOCKET_HANDLE;
    return;
  }
  if (auto* u = qobject_cast<QUdpSocket*>(qs); u && !FMulticastGroup.isNull()) {
    const QHostAddress group = FMulticastGroup;
    // Forgotten before leaving, so no later close tries the same group again.
    FMulticastGroup = QHostAddress();
    if (!u->leaveMulticastGroup(group)) {
      const int32_t code = WinsockCodeOfQtError(u->error());
      Release(qs);
      FQtSocket = nullptr;
      FSocket = INVALID_SOCKET_HANDLE;
      FConnected = false;
      // Comes after the fields are cleared: DoError calls SetConnected(false) again, which then
      // finds both flags false and returns. This path reports the error instead of OnDisconnected.
      DoError(INVALID_SOCKET_HANDLE, code, true);
      return;
    }
  }
  const TSocketHandle handle = FSocket;
  if (qs->socketType() == QAbstractSocket::TcpSocket) {
    // Release aborts the socket and drops what is still queued, so as much as the system takes
    // without waiting is pushed out first.
    qs->flush();
    (void)qs->readAll();  // unread data would turn the close into a reset
  }
  Release(qs);
  FQtSocket = nullptr;
  FSocket = INVALID_SOCKET_HANDLE;
  const bool was = FConnected;
  FConnected = false;
  (void)handle;
  // Runs last, when the client already counts as closed, so a handler may connect again or look at
  // a consistent state.
  if (was && OnDisconnected) OnDisconnected(this);
}

// Closes before reporting, so the client is already down when OnError runs or the text is thrown.
// A blocked send leaves the connection open.
void TSimpleTCPClient::DoError(TSocketHandle Socket, int32_t ErrorCode, bool CallEvent) {
  if (ErrorCode != WSAEWOULDBLOCK) SetConnected(false);
  TCustomSimpleSocket::DoError(Socket, ErrorCode, CallEvent);
}

void TSimpleTCPClient::DoConnect() {
  FConnected = true;
  if (OnConnected) OnConnected(this);
}

// Either handler call may delete the client, hence the checks of self. Automatic reconnecting
// hangs on this road; codes above 10000 go through DoError and do not reach it.
void TSimpleTCPClient::DoClose(TSocketHandle) {
  QPointer<TSimpleTCPClient> self(this);
  SetConnected(false);
  if (self && OnDisconnected) OnDisconnected(this);
  if (self && FAutoTryReconnect) SetConnected(true);
}

// Handled tells SocketMessage to leave the bytes in the socket, since the handler is then the one
// to read them.
void TSimpleTCPClient::DoDataAvailable(TSimpleTCPClient*, int32_t DataSize, bool& Handled) {
  Handled = bool(OnDataAvailable);
  if (Handled) OnDataAvailable(this, DataSize);
}

void TSimpleTCPClient::DoRead(TSimpleTCPClient*, QBuffer& Stream) {
  if (OnRead) OnRead(this, Stream);
}

// ---------------------------------------------------------------------------------------------
// TSimpleTCPServer

TSimpleTCPServer::TSimpleTCPServer(QObject* AOwner) : TCustomSimpleSocket(AOwner) {}

TSimpleTCPServer::~TSimpleTCPServer() {
  try {
    SetListen(false);
  } catch (const std::exception& e) {
    LogDispatchException(QString::fromUtf8(e.what()));
  }
  // Connections still waiting for their deferred delete go with the server; their handlers
  // belong to an owner that may already be gone.
  for (TSimpleTCPClient* c : findChildren<TSimpleTCPClient*>(Qt::FindDirectChildrenOnly)) c->OnDestroy = nullptr;
}

// Changing the port of a listening server restarts it, and Stop drops every connection on the way.
void TSimpleTCPServer::SetPort(uint16_t Value) {
  if (Value == FPort) return;
  if (FListen) {
    if (!FAllowChangeHostAndPortOnConnection)
      throw ESimpleTCPClientException(QStringLiteral("Can not change Port while listening"));
    SetListen(false);
    FPort = Value;
    SetListen(true);
    return;
  }
  FPort = Value;
}

// With connections present the wish is ignored and the server stays in TCP mode.
void TSimpleTCPServer::SetUDPSocket(bool Value) {
  if (!FConnections.empty()) {
    FUDPSocket = false;
    return;
  }
  if (Value == FUDPSocket) return;
  // A listening server changes its transport by restarting, so sockets never mix modes.
  const bool wasListening = FListen;
  if (wasListening) SetListen(false);
  FUDPSocket = Value;
  if (wasListening) SetListen(true);
}

// Start sets FListen at its very end, so after a failed start it is still false and a new
// SetListen(true) tries again.
void TSimpleTCPServer::SetListen(bool Value) {
  if (Value == FListen) return;
  if (Value)
    Start();
  else
    Stop();
}

// Differs from FPort when that is 0, because the system then picks a free port.
uint16_t TSimpleTCPServer::BoundPort() const {
  if (FTcpServer) return FTcpServer->serverPort();
  if (FQtSocket) return FQtSocket->localPort();
  return 0;
}

QString TSimpleTCPServer::LocalHostName() const { return QHostInfo::localHostName(); }

QString TSimpleTCPServer::LocalIP() const {
  // The idle step asks every two seconds; the look-up blocks, so its answer is kept a while.
  const int64_t now = Now();
  if (FLocalIPTime < 0 || now - FLocalIPTime > 30000) {
    // The time is taken before the look-up and an empty answer is kept too, so a failing look-up
    // is not repeated at each call. Asked at 1000, the next look-up comes from 31001 on.
    FLocalIPTime = now;
    FLocalIP.clear();
    for (const QHostAddress& a : QHostInfo::fromName(LocalHostName()).addresses()) {
      if (a.protocol() != QAbstractSocket::IPv4Protocol) continue;
      FLocalIP = PeerText(a);
      break;
    }
  }
  return FLocalIP;
}

// The new socket is stored once it is bound or listening; on failure it is discarded and the
// server's fields stay as they were. The error code is read before the socket is given up.
void TSimpleTCPServer::Start() {
  const TSocketHandle handle = NewHandle();
  QHostAddress bind;
  if (!ParseDottedIPv4(FBindAddress, bind)) {
    DoError(handle, 10049, true);
    return;
  }
  if (FUDPSocket) {
    auto* u = new QUdpSocket(this);
    if (!u->bind(bind, FPort, QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)) {
      const int32_t code = WinsockCodeOfQtError(u->error());
      Release(u);
      DoError(handle, code, true);
      return;
    }
    FQtSocket = u;
    Attach(u, handle, false);
  } else {
    auto* s = new QTcpServer(this);
    if (!s->listen(bind, FPort)) {
      const int32_t code = WinsockCodeOfQtError(s->serverError());
      s->deleteLater();
      DoError(handle, code, true);
      return;
    }
    // The sizes reported back replace the server's own values, and DoAccept copies them to each
    // connection.
    SetNativeBuffer(s->socketDescriptor(), SO_SNDBUF, FSendBufferSize);
    SetNativeBuffer(s->socketDescriptor(), SO_RCVBUF, FRecvBufferSize);
    connect(s, &QTcpServer::newConnection, this, [this, handle] { SocketMessage(handle, FD_ACCEPT, 0); });
    // A failed accept (out of descriptors) is reported; the server keeps listening.
    connect(s, &QTcpServer::acceptError, this, [this, handle](QAbstractSocket::SocketError e) {
      try {
        // The base version on purpose: the server's own DoError would stop listening for an error
        // on this handle.
        TCustomSimpleSocket::DoError(handle, WinsockCodeOfQtError(e), true);
      } catch (const ESimpleTCPClientException& x) {
        LogDispatchException(x.Message());
      }
    });
    FTcpServer = s;
  }
  FSocket = handle;
  FListen = true;
}

void TSimpleTCPServer::Stop() {
  // Backwards and with a second look at the size, because a handler may close further connections
  // and shorten the list during the loop.
  for (qsizetype i = qsizetype(FConnections.size()) - 1; i >= 0; --i) {
    if (i >= qsizetype(FConnections.size())) continue;
    TSimpleTCPClient* c = FConnections[size_t(i)];
    if (c->FConnected) {
      c->SetConnected(false);
      if (OnClientDisconnected) OnClientDisconnected(this, c);
    }
    if (OnDestroy) OnDestroy(this, c);
    std::erase(FConnections, c);
    FreeConnection(c);
  }
  if (FTcpServer) {
    FTcpServer->close();
    FTcpServer->deleteLater();
    FTcpServer = nullptr;
  }
  // In TCP mode there is no FQtSocket and Release gets null.
  Release(FQtSocket.data());
  FQtSocket = nullptr;
  FSocket = INVALID_SOCKET_HANDLE;
  FListen = false;
}

// The flag makes SetConnected(false) really disconnect. The delete is deferred since this can run
// inside an event of the same connection; callers take the pointer out of FConnections first, or
// have not listed it yet.
void TSimpleTCPServer::FreeConnection(TSimpleTCPClient* Connection) {
  if (Connection->FQtSocket) {
    Connection->FConditionallyConnected = true;
    Connection->SetConnected(false);
  }
  Connection->deleteLater();
}

// In TCP mode the server's own handle gives null, as the listener sits in FTcpServer and carries
// no data.
QAbstractSocket* TSimpleTCPServer::QtSocketOf(TSocketHandle Socket) const {
  if (Socket == INVALID_SOCKET_HANDLE) return nullptr;
  if (Socket == FSocket) return FQtSocket.data();
  for (TSimpleTCPClient* c : FConnections)
    if (c->FSocket == Socket) return c->FQtSocket.data();
  return nullptr;
}

// Null for the server's own handle, so handlers of a UDP server get no client with a datagram.
TSimpleTCPClient* TSimpleTCPServer::ClientOf(TSocketHandle Socket) {
  if (Socket == FSocket) return nullptr;
  for (TSimpleTCPClient* c : FConnections)
    if (c->FSocket == Socket) return c;
  return nullptr;
}

void TSimpleTCPServer::DoAccept() {
  QPointer<TSimpleTCPServer> self(this);
  while (self && FTcpServer && FTcpServer->hasPendingConnections()) {
    QTcpSocket* s = FTcpServer->nextPendingConnection();
    if (!s) break;
    // A child of the server, so a deferred delete never outlives it.
    auto* c = new TSimpleTCPClient(this);
    // Qt makes the socket a child of the listener, which would delete it along with itself; now it
    // lives as long as its client.
    s->setParent(c);
    const TSocketHandle handle = NewHandle();
    c->FSocket = handle;
    c->FQtSocket = s;
    c->FHost = PeerText(s->peerAddress());
    c->FConnectionIP_resolved = c->FHost;
    c->FPort = s->peerPort();
    // Both flags are set, as for a connected client, so a later SetConnected(false) closes it
    // properly.
    c->FConnected = c->FConditionallyConnected = true;
    c->OnDestroy = OnDestroy;
    c->OnError = OnError;
    c->OnWrite = OnWrite;
    c->FTCPNoDelay = FTCPNoDelay;
    c->FSendBufferSize = FSendBufferSize;
    c->FSendTimeout = FSendTimeout;
    c->FRecvBufferSize = FRecvBufferSize;
    c->FRecvTimeout = FRecvTimeout;
    c->FClock = FClock;
    s->setSocketOption(QAbstractSocket::LowDelayOption, FTCPNoDelay ? 1 : 0);
    s->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, FSendBufferSize);
    s->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, FRecvBufferSize);
    // Attached to the server and not to c: reads, writes and closes arrive in the server's
    // methods, which find the client by this handle.
    Attach(s, handle, false);
    bool accept = true;
    // The connection is not listed yet, so the server's Send finds no socket for it and returns 0
    // here. From OnClientConnected on it works.
    if (OnAccept) OnAccept(this, c, accept);
    if (!self) return;
    if (!accept) {
      if (OnDestroy) OnDestroy(this, c);
      FreeConnection(c);
      continue;
    }
    if (std::find(FConnections.begin(), FConnections.end(), c) == FConnections.end()) FConnections.push_back(c);
    if (OnClientConnected) OnClientConnected(this, c);
  }
}

// Clears the blocked time of the connection that could write again and calls that client's
// OnWrite. The server's own handle does nothing.
void TSimpleTCPServer::DoWrite(TSocketHandle Socket) {
  if (TSimpleTCPClient* c = ClientOf(Socket)) c->TCustomSimpleSocket::DoWrite(Socket);
}

// Removes the connection with this handle; an unknown one changes nothing. OnClientDisconnected
// comes just for a client still connected, OnDestroy in either case, and both run while the client
// is still listed.
void TSimpleTCPServer::DoClose(TSocketHandle Socket) {
  for (qsizetype i = qsizetype(FConnections.size()) - 1; i >= 0; --i) {
    if (i >= qsizetype(FConnections.size())) continue;
    TSimpleTCPClient* c = FConnections[size_t(i)];
    if (c->FSocket != Socket) continue;
    if (c->FConnected) {
      c->SetConnected(false);
      if (OnClientDisconnected) OnClientDisconnected(this, c);
    }
    if (OnDestroy) OnDestroy(this, c);
    std::erase(FConnections, c);
    FreeConnection(c);
  }
}

// Takes the same road as a close by the peer, with the same handlers. Null does nothing.
void TSimpleTCPServer::CloseConnection(TSimpleTCPClient* Connection) {
  if (Connection) DoClose(Connection->FSocket);
}

// An error on one connection removes that connection and leaves the server listening. An error on
// the server's own TCP handle stops it, while a UDP server goes on.
void TSimpleTCPServer::DoError(TSocketHandle Socket, int32_t ErrorCode, bool CallEvent) {
  if (ErrorCode != WSAEWOULDBLOCK) {
    for (qsizetype i = qsizetype(FConnections.size()) - 1; i >= 0; --i) {
      TSimpleTCPClient* c = FConnections[size_t(i)];
      if (c->FSocket != Socket) continue;
      // Without a handler the text is thrown, but the failed connection still goes.
      std::exception_ptr pending;
      try {
        // Called for the text in FLastErrorMsg; false holds back its OnError call, since the
        // handler is called below with the client as sender and the code in front of the text.
        TCustomSimpleSocket::DoError(Socket, ErrorCode, false);
      } catch (...) {
        pending = std::current_exception();
      }
      if (OnError)
        OnError(c, Socket, ErrorCode,
                QStringLiteral("Errorcode ") + QString::number(ErrorCode) + QStringLiteral(": ") + FLastErrorMsg);
      c->FConditionallyConnected = true;
      c->SetConnected(false);
      if (OnDestroy) OnDestroy(this, c);
      std::erase(FConnections, c);
      FreeConnection(c);
      // Thrown at the end, when the connection is closed and off the list.
      if (pending) std::rethrow_exception(pending);
      return;
    }
    if (!FUDPSocket && Socket == FSocket && FListen) SetListen(false);
  }
  TCustomSimpleSocket::DoError(Socket, ErrorCode, CallEvent);
}

void TSimpleTCPServer::DoDataAvailable(TSimpleTCPClient* Client, int32_t DataSize, bool& Handled) {
  Handled = bool(OnClientDataAvailable);
  if (Handled) OnClientDataAvailable(this, Client, DataSize);
}

// Without a handler the data is lost, as SocketMessage has already taken it from the socket.
void TSimpleTCPServer::DoRead(TSimpleTCPClient* Client, QBuffer& Stream) {
  if (OnClientRead) OnClientRead(this, Client, Stream);
}

// A null Client means the server's own socket. That serves UDP, where the datagram goes to the
// broadcast address; in TCP mode there is no such socket and the result is 0.
int32_t TSimpleTCPServer::Send(TSimpleTCPClient* Client, const char* Buffer, int32_t BufLength) {
  return Client ? SendBuffer(Client->FSocket, Buffer, BufLength) : SendBuffer(FSocket, Buffer, BufLength);
}

int32_t TSimpleTCPServer::Send(TSimpleTCPClient* Client, const char16_t* Buffer, int32_t BufLength) {
  return Send(Client, reinterpret_cast<const char*>(Buffer), BufLength * 2);
}

int32_t TSimpleTCPServer::SendStream(TSimpleTCPClient* Client, QIODevice& Stream) {
  return SendStreamOn(Client ? Client->FSocket : FSocket, Stream);
}

void TSimpleTCPServer::Broadcast(const char* Buffer, int32_t BufLength) {
  if (FUDPSocket) {
    SendBuffer(FSocket, Buffer, BufLength);
    return;
  }
  // A failing send can run handlers that shorten FConnections, so the loop walks a copy and sends
  // to a client only if it is still listed.
  const std::vector<TSimpleTCPClient*> connections = FConnections;
  for (TSimpleTCPClient* c : connections)
    if (std::find(FConnections.begin(), FConnections.end(), c) != FConnections.end()) c->Send(Buffer, BufLength);
}

// Sends to the given address and port instead of the broadcast address, for instance to answer the
// sender of the last datagram. Outside UDP mode, or before the server listens, it returns 0.
int32_t TSimpleTCPServer::SendDatagramTo(const QHostAddress& To, uint16_t ToPort, const char* Buffer,
                                         int32_t BufLength) {
  auto* u = qobject_cast<QUdpSocket*>(FQtSocket.data());
  if (!u || !FUDPSocket || BufLength <= 0) return 0;
  const qint64 n = u->writeDatagram(Buffer, BufLength, To, ToPort);
  if (n < 0) {
    DoError(FSocket, WinsockCodeOfQtError(u->error()), true);
    return 0;
  }
  return int32_t(n);
}

void TSimpleTCPServer::Broadcast(const char16_t* Buffer, int32_t BufLength) {
  Broadcast(reinterpret_cast<const char*>(Buffer), BufLength * 2);
}

void TSimpleTCPServer::BroadcastStream(QIODevice& Stream) {
  if (FUDPSocket) {
    SendStreamOn(FSocket, Stream);
    return;
  }
  // Walks a copy for the same reason as Broadcast. Each client gets the full stream, because
  // SendStreamOn starts at its beginning each time.
  const std::vector<TSimpleTCPClient*> connections = FConnections;
  for (TSimpleTCPClient* c : connections)
    if (std::find(FConnections.begin(), FConnections.end(), c) != FConnections.end()) c->SendStream(Stream);
}

// A null Client reads from the server's own socket, which has data in UDP mode only.
int32_t TSimpleTCPServer::Receive(TSimpleTCPClient* Client, char* Buffer, int32_t BufLength, bool ReceiveCompletely) {
  return ReceiveBuffer(Client ? Client->FSocket : FSocket, Buffer, BufLength, ReceiveCompletely);
}

int32_t TSimpleTCPServer::ReceiveStream(TSimpleTCPClient* Client, QIODevice& Stream, int32_t DataSize,
                                        bool ReceiveCompletely) {
  return ReceiveStreamOn(Client ? Client->FSocket : FSocket, Stream, DataSize, ReceiveCompletely);
}
