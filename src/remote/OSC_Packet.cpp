/*
 * Reads a packet into messages with their due times, and builds messages with string arguments.
 * ReadElement hands a message to liblo and a bundle to ReadBundle, which calls ReadElement again
 * for each element, passing the time and depth down. Messages come out in packet order, and errors
 * travel up as false with a text.
 */
#include "remote/OSC_Packet.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr char kBundleHead[8] = {'#', 'b', 'u', 'n', 'd', 'l', 'e', '\0'};

// Read as unsigned bytes, since a signed char from 0x80 up would spread its sign over the higher
// bits.
uint32_t BigEndian32(const char* At) {
  const auto* b = reinterpret_cast<const unsigned char*>(At);
  return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]);
}

QString LoError(int Code) {
  switch (Code) {
    case LO_ESIZE: return QStringLiteral("a size that does not fit the packet");
    case LO_EINVALIDTYPE: return QStringLiteral("an unknown type tag");
    case LO_ETERM: return QStringLiteral("a string without its end");
    case LO_EPAD: return QStringLiteral("a string without its padding");
    case LO_EINVALIDPATH: return QStringLiteral("an unreadable address");
    case LO_ENOTYPE: return QStringLiteral("no type tags");
    case LO_EINVALIDBUND: return QStringLiteral("an unreadable bundle");
    default: return QStringLiteral("error %1 of the reader").arg(Code);
  }
}

bool ReadElement(const char* Data, size_t Size, lo_timetag Due, int32_t Depth, std::vector<TOSCTimedMessage>& Out,
                 QString& Error);

bool ReadBundle(const char* Data, size_t Size, lo_timetag Outer, int32_t Depth, std::vector<TOSCTimedMessage>& Out,
                QString& Error) {
  // Bounds the recursion before anything of the bundle is read. The outermost bundle has depth 0.
  if (Depth > MaxOSCBundleDepth) {
    Error = QStringLiteral("bundles nested deeper than %1").arg(MaxOSCBundleDepth);
    return false;
  }
  // The head is 16 bytes: 8 for "#bundle" with its NUL and 8 for the time tag. A bundle with
  // nothing after it is valid and gives no messages.
  if (Size < 16) {
    Error = QStringLiteral("a bundle of %1 bytes, shorter than its head").arg(Size);
    return false;
  }
  lo_timetag due{BigEndian32(Data + 8), BigEndian32(Data + 12)};
  // An inner bundle "immediately" runs with its outer one.
  if (OSCTimeTagIsImmediate(due)) due = Outer;
  size_t at = 16;
  while (at < Size) {
    if (Size - at < 4) {
      Error = QStringLiteral("a bundle element without its size");
      return false;
    }
    const uint32_t length = BigEndian32(Data + at);
    at += 4;
    // at does not exceed Size here, so Size - at cannot wrap, and comparing with the rest avoids a
    // sum that might overflow. With 4 bytes left, a length of 8 is refused.
    if (length == 0 || length % 4 != 0 || length > Size - at) {
      Error = QStringLiteral("a bundle element of %1 bytes in %2 left").arg(length).arg(Size - at);
      return false;
    }
    if (!ReadElement(Data + at, length, due, Depth + 1, Out, Error)) return false;
    at += length;
  }
  return true;
}

bool ReadElement(const char* Data, size_t Size, lo_timetag Due, int32_t Depth, std::vector<TOSCTimedMessage>& Out,
                 QString& Error) {
  // The size is tested first, so that memcmp does not read past a short element.
  if (Size >= 8 && std::memcmp(Data, kBundleHead, 8) == 0) return ReadBundle(Data, Size, Due, Depth, Out, Error);
  if (Size == 0 || Data[0] != '/') {
    Error = QStringLiteral("neither a message nor a bundle");
    return false;
  }
  // liblo copies the bytes into the message and leaves the buffer as it was.
  int result = 0;
  lo_message m = lo_message_deserialise(const_cast<char*>(Data), Size, &result);
  if (!m) {
    Error = QStringLiteral("a message with ") + LoError(result);
    return false;
  }
  TOSCTimedMessage item;
  // From here the item owns the message.
  item.Message.reset(m);
  item.Due = Due;
  // The search for the NUL is bounded by Size.
  item.Address = QByteArray(Data, qsizetype(qstrnlen(Data, Size)));
  Out.push_back(std::move(item));
  return true;
}

}  // namespace

bool ReadOSCPacket(const char* Data, size_t Size, std::vector<TOSCTimedMessage>& Out, QString& Error) {
  // Messages gather here first, so a packet that fails halfway adds nothing to Out.
  std::vector<TOSCTimedMessage> read;
  if (Size % 4 != 0) {
    Error = QStringLiteral("a packet of %1 bytes, not a multiple of 4").arg(Size);
    return false;
  }
  // The time tag 0, 1 is OSC's "immediately": a message outside a bundle is due at once. An empty
  // packet passes the test above and is refused in ReadElement.
  if (!ReadElement(Data, Size, lo_timetag{0, 1}, 0, read, Error)) return false;
  for (TOSCTimedMessage& m : read) Out.push_back(std::move(m));
  return true;
}

QByteArray OSCMessageBytes(const char* Address, const QList<QByteArray>& Strings) {
  // Built by hand: answers go out often, and liblo's builder allocates per argument.
  auto padded = [](QByteArray& Out, const char* Text, qsizetype Length) {
    Out.append(Text, Length);
    // Adds one to four NULs, so the text is ended even when its length already fits: "abc" gets
    // one, "abcd" four.
    Out.append(4 - Length % 4, '\0');
  };
  QByteArray out;
  // With the 8 added below this covers the largest padding of each part, so the appends need no
  // further allocation.
  qsizetype size = qsizetype(std::strlen(Address)) + 8 + Strings.size();
  for (const QByteArray& s : Strings) size += s.size() + 4;
  out.reserve(size + 8);
  padded(out, Address, qsizetype(std::strlen(Address)));
  // Two strings give ",ss"; without strings the comma alone remains.
  const QByteArray tags = QByteArray(",") + QByteArray(Strings.size(), 's');
  padded(out, tags.constData(), tags.size());
  // A string is cut at its first NUL, as it would read back.
  for (const QByteArray& s : Strings) padded(out, s.constData(), qsizetype(qstrnlen(s.constData(), size_t(s.size()))));
  return out;
}
