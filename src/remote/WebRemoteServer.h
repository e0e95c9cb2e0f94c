#pragma once
// TWebRemoteServer: one port for the page folder over HTTP and for WebSocket clients. Its
// io_context runs on one thread of its own; every event reaches the owner on that thread.
// A peer is checked before anything is read from it (allowed peers, connection count), pages
// and the upgrade ask for the password when one is set, and requests and messages are bounded.
// An upgrade from a browser page of another site (its Origin header) is refused, so a page on
// the net opened on the show PC cannot drive the show.

#include "remote/AllowedPeers.h"

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

inline constexpr int WebMaxConnections = 32;
inline constexpr int WebMaxMessageBytes = 64 * 1024;
inline constexpr int WebMaxMessagesPerSecond = 100;
inline constexpr int WebMaxHeaderBytes = 8 * 1024;
inline constexpr int WebReadTimeoutSeconds = 10;

struct TWebClientInfo {
  uint64_t Id = 0;
  QString Connection;  // "ip:port"
  QStringList Channels;
};

// What one WebSocket client may do beyond commands.
struct TWebPeer {
  uint64_t Id = 0;
  QString Connection;
  bool Loopback = false;
  bool Authorised = false;  // a password is set and the client gave it
};

// Called on the server thread.
class IWebRemoteEvents {
 public:
  virtual ~IWebRemoteEvents() = default;
  virtual void WebLog(const QString& Text) = 0;
  // A text or RPC message: its Handled result; Answer (may stay empty) goes to the asker only.
  virtual bool WebCommand(const TWebPeer& Peer, const QString& Text, const QString& Info, QString& Answer) = 0;
  virtual bool WebMaySubscribe(const TWebPeer& Peer, const QString& Channel) = 0;
  // The server's own channels take no message from a client.
  virtual bool WebMayPublish(const QString& Channel) = 0;
  virtual void WebClientsChanged(const std::vector<TWebClientInfo>& Clients) = 0;
  virtual void WebSubscribed(const TWebPeer& /*Peer*/, const QString& /*Channel*/) {}
  virtual void WebServerStopped() {}
};

struct TWebServerConfig {
  QString BindAddress = QStringLiteral("0.0.0.0");
  uint16_t Port = 80;
  QString PageFile;
  QString AllowedPeers = QStringLiteral("local");
  TInterfaceNetworksSource Interfaces;  // nullptr: this computer's
  QString PasswordVerifier;             // empty: none
  QString AllowedOrigins;               // blank-separated origins beyond the server's own
  QString HostName;                     // empty: this computer's
};

class TWebRemoteServer {
 public:
  explicit TWebRemoteServer(IWebRemoteEvents* Events);
  ~TWebRemoteServer();
  TWebRemoteServer(const TWebRemoteServer&) = delete;
  TWebRemoteServer& operator=(const TWebRemoteServer&) = delete;

  // Binds and starts the thread; false with Error when the port cannot be had.
  bool Start(const TWebServerConfig& Config, QString& Error);
  // Closes every connection and ends the thread.
  void Stop();
  bool Active() const { return FActive.load(); }
  uint16_t BoundPort() const { return FBoundPort.load(); }
  int ConnectionCount() const { return FConnections.load(); }

  // Any thread.
  void Publish(const QString& Channel, const QString& Message);
  void Broadcast(const QString& Message);
  void SendTo(uint64_t Id, const QByteArray& Text);
  void SetPageFile(const QString& PageFile);

  struct TImpl;

 private:
  IWebRemoteEvents* FEvents;
  std::mutex FLock;
  std::unique_ptr<TImpl> FImpl;
  std::atomic<bool> FActive{false};
  std::atomic<uint16_t> FBoundPort{0};
  std::atomic<int> FConnections{0};
};

// Reads an HTTP Authorization header or a "password" query parameter: the password given, or
// empty. Basic takes any user name.
QString WebGivenPassword(const QString& Authorization, const QString& Target);
