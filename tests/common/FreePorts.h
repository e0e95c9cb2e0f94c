#pragma once

#include <QHostAddress>
#include <QTcpServer>

#include <cstdint>

// Loopback ports for tests and benches that start servers. A port found free may be taken
// again before the caller binds it, so callers that can retry should.
inline uint16_t FreePort() {
  QTcpServer probe;
  return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : uint16_t(0);
}

// A port P with P+1 and P+2 also free (the LAN group's file and capture channels).
inline uint16_t FreePortTriple() {
  for (int attempt = 0; attempt < 50; ++attempt) {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0) || probe.serverPort() > 65000) continue;
    const uint16_t p = probe.serverPort();
    QTcpServer a, b;
    if (a.listen(QHostAddress::LocalHost, p + 1) && b.listen(QHostAddress::LocalHost, p + 2)) return p;
  }
  return 0;
}
