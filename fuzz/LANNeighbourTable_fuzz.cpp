// libFuzzer target of the neighbour table reader: random text as the kernel's table. Nothing may
// crash, and only IPv4 addresses, each once and no more than the cap, come out.

#include "lan_group/ORV_LANConnectionManager.h"

#include <QByteArray>
#include <QHostAddress>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const QByteArray table(reinterpret_cast<const char*>(Data), qsizetype(Size));
  QStringList hosts = lan::NeighbourTableHosts(table);
  if (hosts.size() > lan::kMaxNeighbourHosts || hosts.removeDuplicates() != 0) std::abort();
  for (const QString& h : hosts)
    if (QHostAddress(h).protocol() != QAbstractSocket::IPv4Protocol) std::abort();
  return 0;
}
