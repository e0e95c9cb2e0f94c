#pragma once
// OSC messages as liblo builds them: what a show controller would send.

#include <QByteArray>

#include <lo/lo.h>

#include <cstdlib>
#include <functional>

namespace lvtest {

inline QByteArray OSCBytes(lo_message M, const char* Address) {
  size_t size = 0;
  void* data = lo_message_serialise(M, Address, nullptr, &size);
  QByteArray out(static_cast<const char*>(data), qsizetype(size));
  free(data);
  return out;
}

// Add puts the message's arguments.
inline QByteArray OSCMessage(const char* Address, const std::function<void(lo_message)>& Add = {}) {
  lo_message m = lo_message_new();
  if (Add) Add(m);
  QByteArray out = OSCBytes(m, Address);
  lo_message_free(m);
  return out;
}

}  // namespace lvtest
