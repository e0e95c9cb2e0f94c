/*
 * Cuts a byte stream into OSC packets and frames packets for sending. Feed fixes the framing at
 * the first byte and hands the bytes to FeedSlip or FeedLength. Unfinished frames stay in the
 * members between calls, so a chunk may end at any byte; each stream therefore needs its own
 * reader, fed in order.
 */
#include "remote/OSC_Framing.h"

#include <QStringList>

namespace {

constexpr char kEnd = char(0xC0);
constexpr char kEsc = char(0xDB);
constexpr char kEscEnd = char(0xDC);
constexpr char kEscEsc = char(0xDD);

}  // namespace

void TOSCStreamReader::Feed(const QByteArray& Bytes, std::vector<QByteArray>& Packets, QStringList& Dropped) {
  if (Bytes.isEmpty()) return;
  if (FFraming == TOSCFraming::Unknown) {
    // The two framings cannot be confused for a usable length: '/' as the top byte of a length
    // would mean over 788 million bytes.
    const char first = Bytes[0];
    FFraming = first == kEnd || first == '/' || first == '#' ? TOSCFraming::Slip : TOSCFraming::LengthPrefix;
  }
  const char* at = Bytes.constData();
  const char* end = at + Bytes.size();
  if (FFraming == TOSCFraming::Slip)
    FeedSlip(at, end, Packets, Dropped);
  else
    FeedLength(at, end, Packets, Dropped);
}

void TOSCStreamReader::FeedSlip(const char* At, const char* End, std::vector<QByteArray>& Packets,
                                QStringList& Dropped) {
  for (; At < End; ++At) {
    const char c = *At;
    if (c == kEnd) {
      // Empty frames are passed over, as one packet's closing END and the next one's opening END
      // enclose nothing.
      if (!FSkipping && !FFrame.isEmpty()) Packets.push_back(FFrame);
      FFrame.clear();
      // END also ends skipping and forgets an unfinished escape, so the next frame starts fresh.
      FEscaped = FSkipping = false;
      continue;
    }
    if (FSkipping) continue;
    if (FEscaped) {
      // ESC ESC_END stands for a data byte 0xC0 and ESC ESC_ESC for 0xDB; another byte after ESC
      // is taken as it is.
      FFrame += c == kEscEnd ? kEnd : c == kEscEsc ? kEsc : c;
      FEscaped = false;
    } else if (c == kEsc) {
      FEscaped = true;
    } else {
      FFrame += c;
    }
    if (FFrame.size() > MaxOSCPacketBytes) {
      Dropped << QStringLiteral("a SLIP frame longer than %1 bytes").arg(MaxOSCPacketBytes);
      FFrame.clear();
      // Reported once per frame, since the skipped bytes no longer get here.
      FSkipping = true;
    }
  }
}

void TOSCStreamReader::FeedLength(const char* At, const char* End, std::vector<QByteArray>& Packets,
                                  QStringList& Dropped) {
  while (At < End) {
    if (FSkipping) {
      // Of 100000 announced bytes with 40000 in this chunk, 60000 remain to be skipped in later
      // calls.
      const int64_t n = std::min<int64_t>(FSkipLeft, End - At);
      At += n;
      FSkipLeft -= n;
      FSkipping = FSkipLeft > 0;
      continue;
    }
    if (FHead.size() < 4) {
      // Taken byte by byte, because a chunk may end inside the length. 00 00 01 00 reads as 256.
      FHead += *At++;
      if (FHead.size() < 4) continue;
      const auto* b = reinterpret_cast<const unsigned char*>(FHead.constData());
      const uint32_t length = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]);
      // Compared unsigned, so a length with its top bit set counts as too long, not as negative.
      if (length > uint32_t(MaxOSCPacketBytes)) {
        Dropped << QStringLiteral("a frame of %1 bytes").arg(length);
        FHead.clear();
        FSkipping = true;
        FSkipLeft = length;
      } else if (length == 0) {
        FHead.clear();
      } else {
        FFrame.reserve(qsizetype(length));
      }
      continue;
    }
    // FHead stays filled until the packet is whole: four bytes in it mean the reader is inside a
    // body.
    const auto* b = reinterpret_cast<const unsigned char*>(FHead.constData());
    const qsizetype length =
        qsizetype(uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]));
    // Takes no more than this packet lacks; what follows is the next length.
    const qsizetype n = std::min<qsizetype>(length - FFrame.size(), End - At);
    FFrame.append(At, n);
    At += n;
    if (FFrame.size() == length) {
      Packets.push_back(FFrame);
      FFrame.clear();
      FHead.clear();
    }
  }
}

QByteArray OSCFramed(TOSCFraming Framing, const QByteArray& Packet) {
  QByteArray out;
  if (Framing == TOSCFraming::Slip) {
    out.reserve(Packet.size() + 8);
    // The opening END closes off stray bytes before the packet.
    out += kEnd;
    for (const char c : Packet) {
      if (c == kEnd)
        out += kEsc, out += kEscEnd;
      else if (c == kEsc)
        out += kEsc, out += kEscEsc;
      else
        out += c;
    }
    out += kEnd;
    return out;
  }
  const auto n = uint32_t(Packet.size());
  out.reserve(Packet.size() + 4);
  out += char(n >> 24), out += char(n >> 16), out += char(n >> 8), out += char(n);
  out += Packet;
  return out;
}
