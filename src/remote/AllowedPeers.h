#pragma once
// Which peers a network channel takes: a list of addresses and networks, the word "local"
// (loopback and the networks of this computer's own interfaces) and "*" (any peer). Also the
// password check of the channels, which takes the same time whatever the guess.

#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>

// An interface's network: its address and prefix length.
using TInterfaceNetwork = QPair<QHostAddress, int>;
using TInterfaceNetworksSource = std::function<QList<TInterfaceNetwork>()>;

class TAllowedPeers {
 public:
  // Entries separated by commas, semicolons or blanks: "*", "local", "10.0.0.7", "10.0.0.0/24".
  // Unreadable entries are skipped and listed in Rejected().
  explicit TAllowedPeers(const QString& Text = QStringLiteral("local"));

  // The interfaces' networks "local" stands for; nullptr: this computer's interfaces.
  void SetInterfaceNetworks(TInterfaceNetworksSource Source) { FInterfaces = std::move(Source); }
  bool Allows(const QHostAddress& Peer) const;
  const QString& Text() const { return FText; }
  const QStringList& Rejected() const { return FRejected; }

  static QList<TInterfaceNetwork> SystemInterfaceNetworks();

 private:
  QString FText;
  bool FAny = false;
  bool FLocal = false;
  QList<TInterfaceNetwork> FNetworks;
  QStringList FRejected;
  TInterfaceNetworksSource FInterfaces;
};

// True when both texts are equal; the time taken depends only on the length of Given.
bool ConstantTimeEquals(const QByteArray& Given, const QByteArray& Expected);
