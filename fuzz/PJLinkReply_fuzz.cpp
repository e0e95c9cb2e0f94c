// libFuzzer target of the bytes a projector sends: cut into reads of the sizes the input's first
// byte picks, through the CR splitter, every line decoded with and without the "00" prefix and
// also taken as a ".PJLINK_" remote text. Nothing may crash, hang or keep an endless line.

#include "devices/PJLink_Protocol.h"
#include "remote/RemoteTextChannel.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size == 0) return 0;
  const qsizetype chunk = 1 + Data[0] % 64;
  const QByteArray bytes(reinterpret_cast<const char*>(Data + 1), qsizetype(Size - 1));
  TPJLinkLineSplitter splitter;
  for (qsizetype at = 0; at < bytes.size(); at += chunk) {
    for (const QByteArray& raw : splitter.Take(bytes.mid(at, chunk))) {
      if (raw.contains('\r') || raw.size() >= TPJLinkLineSplitter::MaxLineLength) __builtin_trap();
      const QString line = RemoteAnsiToText(raw);
      const TPJLinkDecoded a = DecodePJLinkReply(line, QString());
      const TPJLinkDecoded b = DecodePJLinkReply(line, QStringLiteral("00"));
      if (a.StatusLine >= PJLinkStatusLines || b.StatusLine >= PJLinkStatusLines) __builtin_trap();
      if (a.Kind == TPJLinkReplyKind::Authenticate) (void)PJLinkDigest(a.Random, "password");
      (void)RoutePJLinkRemoteText(line);
    }
    if (splitter.PendingSize() >= TPJLinkLineSplitter::MaxLineLength) __builtin_trap();
  }
  (void)splitter.TakeDroppedCount();
  return 0;
}
