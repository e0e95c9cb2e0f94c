#pragma once
// Reading one whole OSC packet (a message or a bundle, bundles nested) into its messages, each
// with the time it is due. liblo checks each message (type tags, padding, sizes); the bundle
// frames around them are checked here, so an element never reaches past its packet.

#include <QByteArray>
#include <QList>
#include <QString>

#include <lo/lo_lowlevel.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

struct TOSCMessageFree {
  void operator()(void* Message) const { lo_message_free(static_cast<lo_message>(Message)); }
};
using TOSCMessagePtr = std::unique_ptr<void, TOSCMessageFree>;

inline constexpr int32_t MaxOSCBundleDepth = 16;

// "Immediately": the time tag {0, 1}; a plain message is due at once too.
inline bool OSCTimeTagIsImmediate(const lo_timetag& Tag) { return Tag.sec == 0 && Tag.frac <= 1; }

struct TOSCTimedMessage {
  lo_timetag Due{0, 1};
  QByteArray Address;
  TOSCMessagePtr Message;
  lo_message Get() const { return static_cast<lo_message>(Message.get()); }
};

// A message's argument values sit on 4-byte boundaries in its data, so the 8-byte members of
// lo_arg are read by copy, never through the union.
template <class T>
T OSCArgValue(const lo_arg* Arg) {
  T v;
  std::memcpy(&v, static_cast<const void*>(Arg), sizeof v);
  return v;
}
inline const char* OSCArgText(const lo_arg* Arg) { return reinterpret_cast<const char*>(Arg); }

// All messages of the packet in the order sent, or false with Error and no message at all.
bool ReadOSCPacket(const char* Data, size_t Size, std::vector<TOSCTimedMessage>& Out, QString& Error);
// A message's bytes as sent: path and string arguments (UTF-8).
QByteArray OSCMessageBytes(const char* Address, const QList<QByteArray>& Strings);
