/*
 * Turns a settings text into a list of networks and answers whether a peer's address lies in one
 * of them. The constructor sorts the entries once; Allows then tries the wildcard, the listed
 * networks, loopback and the interfaces' networks in that order, and asks for the interface list
 * only when nothing before it matched. The parsed entries and the peer's address both pass through
 * Plain, so they compare within one address family.
 */
#include "remote/AllowedPeers.h"

#include <QElapsedTimer>
#include <QNetworkInterface>
#include <QRegularExpression>

#include <mutex>

namespace {

// An IPv4 peer seen through an IPv6 socket compares as IPv4.
QHostAddress Plain(const QHostAddress& Address) {
  bool ok = false;
  const quint32 v4 = Address.toIPv4Address(&ok);
  return ok ? QHostAddress(v4) : Address;
}

}  // namespace

TAllowedPeers::TAllowedPeers(const QString& Text) : FText(Text.trimmed()) {
  static const QRegularExpression separators(QStringLiteral("[,;\\s]+"));
  for (const QString& entry : FText.split(separators, Qt::SkipEmptyParts)) {
    if (entry == QLatin1String("*")) {
      FAny = true;
    } else if (entry.compare(QLatin1String("local"), Qt::CaseInsensitive) == 0) {
      FLocal = true;
    } else {
      QPair<QHostAddress, int> subnet = QHostAddress::parseSubnet(entry);
      if (subnet.first.isNull()) {
        FRejected << entry;
        continue;
      }
      if (!entry.contains(QLatin1Char('/')))
        subnet.second = subnet.first.protocol() == QAbstractSocket::IPv4Protocol ? 32 : 128;
      FNetworks << TInterfaceNetwork(Plain(subnet.first), subnet.second);
    }
  }
}

QList<TInterfaceNetwork> TAllowedPeers::SystemInterfaceNetworks() {
  // Asked for every peer: the interface list is read again at most every few seconds.
  static std::mutex lock;
  static QList<TInterfaceNetwork> cached;
  static QElapsedTimer age;
  std::scoped_lock l(lock);
  if (age.isValid() && age.elapsed() < 5000) return cached;
  QList<TInterfaceNetwork> out;
  for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
    if (!(i.flags() & QNetworkInterface::IsUp)) continue;
    for (const QNetworkAddressEntry& e : i.addressEntries())
      if (!e.ip().isNull() && e.prefixLength() >= 0) out << TInterfaceNetwork(Plain(e.ip()), e.prefixLength());
  }
  cached = out;
  age.start();
  return out;
}

bool TAllowedPeers::Allows(const QHostAddress& Peer) const {
  if (FAny) return true;
  const QHostAddress peer = Plain(Peer);
  // An unreadable address belongs to no network; "*" above is the one entry that takes it.
  if (peer.isNull()) return false;
  for (const TInterfaceNetwork& n : FNetworks)
    if (peer.isInSubnet(n.first, n.second)) return true;
  if (!FLocal) return false;
  if (peer.isLoopback()) return true;
  const QList<TInterfaceNetwork> own = FInterfaces ? FInterfaces() : SystemInterfaceNetworks();
  for (const TInterfaceNetwork& n : own)
    if (peer.isInSubnet(n.first, n.second)) return true;
  return false;
}

bool ConstantTimeEquals(const QByteArray& Given, const QByteArray& Expected) {
  unsigned diff = unsigned(Given.size() != Expected.size());
  const qsizetype m = Expected.size();
  // Runs over the whole of Given with no early exit and starts Expected again when it is shorter:
  // with lengths 5 and 3, indexes 3 and 4 compare with 0 and 1. The length difference already in
  // diff still makes the result false.
  for (qsizetype i = 0; i < Given.size(); ++i) {
    const char e = m > 0 ? Expected.at(i % m) : 0;
    diff |= unsigned(uint8_t(Given.at(i) ^ e));
  }
  return diff == 0 && m == Given.size();
}
