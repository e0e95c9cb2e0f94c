#pragma once
// OSC over a stream: the first byte tells the framing of the whole connection. 0xC0, '/' or
// '#' start SLIP frames (OSC 1.1); anything else is the first byte of a 4-byte big-endian length
// (OSC 1.0). Answers go back framed the same way.

#include <QByteArray>
#include <QStringList>

#include <cstdint>
#include <vector>

enum class TOSCFraming { Unknown, Slip, LengthPrefix };

inline constexpr int32_t MaxOSCPacketBytes = 64 * 1024;

class TOSCStreamReader {
 public:
  // Whole packets of Bytes go to Packets. A frame over MaxOSCPacketBytes is dropped (an unended
  // SLIP frame cut there); Dropped then names it. Packets after it are still read.
  void Feed(const QByteArray& Bytes, std::vector<QByteArray>& Packets, QStringList& Dropped);
  TOSCFraming Framing() const { return FFraming; }

 private:
  void FeedSlip(const char* At, const char* End, std::vector<QByteArray>& Packets, QStringList& Dropped);
  void FeedLength(const char* At, const char* End, std::vector<QByteArray>& Packets, QStringList& Dropped);

  TOSCFraming FFraming = TOSCFraming::Unknown;
  QByteArray FFrame;
  bool FEscaped = false;
  bool FSkipping = false;  // SLIP: until the next END; length: FSkipLeft bytes
  int64_t FSkipLeft = 0;
  QByteArray FHead;  // the length bytes read so far
};

QByteArray OSCFramed(TOSCFraming Framing, const QByteArray& Packet);
