#pragma once
// What the LAN server's engines ask of an accepted connection.

#include "remote/SimpleTCP.h"

#include <QString>
#include <QTcpSocket>

namespace lan {

// The Qt socket an accepted connection owns.
inline QTcpSocket* QtSocketOf(TSimpleTCPClient* Client) {
  return Client ? Client->findChild<QTcpSocket*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

// "host:port" of a connection, for the log.
inline QString PeerText(TSimpleTCPClient* Client) { return Client->Host() + u':' + QString::number(Client->Port()); }

}  // namespace lan
