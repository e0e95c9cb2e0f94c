// libFuzzer target of OSC packets from the network: any bytes as one whole packet (messages,
// bundles nested, time tags) and each message's arguments as a row's value text, with and
// without a value and with a time field; the same bytes fed as a TCP stream in two pieces.
// Nothing may crash, hang or leak.

#include "remote/OSC_Arguments.h"
#include "remote/OSC_Framing.h"
#include "remote/OSC_Packet.h"

#include <QByteArray>
#include <QStringList>

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const char* bytes = reinterpret_cast<const char*>(Data);
  std::vector<TOSCTimedMessage> messages;
  QString error;
  if (ReadOSCPacket(bytes, Size, messages, error)) {
    for (const TOSCTimedMessage& m : messages) {
      (void)OSCArgumentsToValue(m.Get(), true, 0);
      (void)OSCArgumentsToValue(m.Get(), true, 1);
      (void)OSCArgumentsToValue(m.Get(), false, -1);
    }
  } else if (!messages.empty() || error.isEmpty()) {
    __builtin_trap();  // a refused packet reads nothing and says why
  }
  TOSCStreamReader reader;
  std::vector<QByteArray> packets;
  QStringList dropped;
  const QByteArray all(bytes, qsizetype(Size));
  reader.Feed(all.left(all.size() / 2), packets, dropped);
  reader.Feed(all.mid(all.size() / 2), packets, dropped);
  for (const QByteArray& p : packets)
    if (p.size() > MaxOSCPacketBytes) __builtin_trap();
  return 0;
}
